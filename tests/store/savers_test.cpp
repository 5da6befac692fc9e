/*
 * Runs the savers that write the tables in memory to the Main and Backup files, and some loaders
 * that read them back. A case names a file, its saver and the tables with their offsets; the
 * tables get fresh bytes, the saver runs, and both files are compared with what those bytes should
 * make of them. Mode 0 writes the current form to Main, a negative mode mirrors it to Backup
 * without holding the file's mutex, and mode 1 completes the Backup copy or writes the rolled form
 * to both sets. Fwrite_Pack mirrors in mode 0 as well.
 */
#include "store/savers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/thread.h"
#include "store/config.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/file_set.h"
#include "store/link_table.h"
#include "store/loaders.h"
#include "store/perm_tables.h"
#include "store/text_buffer.h"
#include "store/word_lists.h"
#include "store/write_threads.h"
#include "tests/store/open_store.h"
#include "tests/support/faults.h"

namespace {

using os::FileOp;
using Pieces = std::vector<Piece>;

// A table in memory, and its place in the file when pack 5 of 6 is saved.
struct Table {
  uint32_t offset;
  void* bytes;
  uint32_t size;
};

Pieces Scribble_Tables(const std::vector<Table>& tables) {
  Pieces pieces;
  for (const Table& table : tables) pieces.push_back({table.offset, Scribble(table.bytes, table.size)});
  return pieces;
}

std::vector<Table> Curperm_Layout() {
  // The tables lie end to end behind the first four bytes: 4 + 4096 = 4100, and the last ends at
  // 487476 + 8192 = 495668. A changed size therefore moves the tables behind it.
  return {{4, cur_lsym_links, 4096},    {4100, cur_sym_links, 40960}, {45060, cur_subj_links, 57344},
          {102404, gwref, 60000},       {162404, lwref, 19456},       {181860, lword_links, 38912},
          {220772, lg_chain, 98304},    {319076, core_chain, 104448}, {423524, core_last, 63952},
          {487476, cur_story_day, 8192}};
}

// Pack 5's region starts behind five others. The common heads form an area of their own behind all
// six regions, with 2048 bytes a pack.
constexpr uint32_t kLgdictAt = 5 * 688130, kCdictAt = 5 * 3411776, kCommonHeadsAt = 6 * 3411776 + 5 * 2048;

// Both counts are more than one write takes.
constexpr uint32_t kLgBlocksUsed = 46081, kCoreBlocksUsed = 4033;

struct SaverCase {
  const char* file;
  void (*save)(int*);
  std::vector<Table> tables;
};

// In the order of the write threads, and then the one without a thread.
std::vector<SaverCase> Current_Forms() {
  // Other tests pick cases by position, so a new one must not shift these. Sizes follow from the
  // counts in SetUp: with 130 stories the last block of headers starts at 128 and holds two, so
  // 630 bytes go to 128 * 315 in the header area.
  return {
      {"curperm.np", Fwrite_Curperm, Curperm_Layout()},
      {"np1",
       Fwrite_Pack,
       {{kSecondPackAt, slot_tab, 16386}, {kSecondPackAt + kHeadersAt + 128 * 315, hdr_ring, 2 * 315}}},
      {"src1.idx", Fwrite_Srcidx, {{65536, cur_src_bms, 32768}}},
      {"alert1.np", Fwrite_Palerts, {{2 * 1048576, cur_alert_bms, 1048576}}},
      {"name.idx", Fwrite_Nameidx, {{5 * 49152, cur_name_idx, 32768}}},
      {"time.idx", Fwrite_Timeidx, {{5 * 16384, cur_time_idx, 16384}}},
      {"date.idx", Fwrite_Dateidx, {{5 * 40960, cur_sym_refs, 40960}, {6 * 40960 + 5 * 4096, cur_lsym_keys, 4096}}},
      {"subj.idx", Fwrite_Subjidx, {{5 * 57344, cur_subj_refs, 57344}}},
      {"lgdict.np",
       Fwrite_Lgdict,
       {{kLgdictAt, lword_off, 19458},
        {kLgdictAt + 19458, lword_text, 45056},
        {kLgdictAt + 64514, lg_refs, 7 * 8},
        {kLgdictAt + 248834, lg_stories, kLgBlocksUsed * 4},
        {kLgdictAt + 445442, lg_positions, kLgBlocksUsed * 4}}},
      {"cdict.np",
       Fwrite_Cdict,
       {{kCdictAt, core_refs, 69440},
        {kCdictAt + 69440, core_stories, kCoreBlocksUsed * 32},
        {kCdictAt + 1740608, core_positions, kCoreBlocksUsed * 32},
        {kCommonHeadsAt, core_refs + 8680, 2048}}},
      {"srcbms.knt", [](int* rc) { *rc = Fwrite_Srcknt(*rc); }, {{0, src_knt[0], 32 * 60}}},
  };
}

// The blocks of an area in the order that the chain table gives, which is made a rotation by three.
Piece Rotated_Blocks(uint32_t offset, uint16_t* blocks, uint16_t* chain, uint32_t count, uint32_t block_bytes) {
  // Place p in the file receives block chain[p]. With five blocks the chain would be 3, 4, 0, 1,
  // 2, so the file holds the bytes from block 3 on and then the first three blocks.
  for (uint32_t block = 0; block < count; ++block) chain[block] = (block + 3) % count;
  const std::string bytes = Scribble(blocks, count * block_bytes);
  return {offset, bytes.substr(3 * block_bytes) + bytes.substr(0, 3 * block_bytes)};
}

class Savers : public OpenStore {
 protected:
  void SetUp() override {
    Open();
    cur_pack_hdr->stor = 130;
    cur_pack_hdr->lwrd = 3;
    cur_pack_hdr->lbyte = 11;
    cur_pack_hdr->lgref = 7;
    cur_pack_hdr->lgdbf = kLgBlocksUsed;
    cur_pack_hdr->cdbuf = kCoreBlocksUsed;
    // The spare buffer, at the index behind the last pack, must exist before pack 5 can take it
    // for its word list.
    ASSERT_FALSE(Alloc_Max_Pack_Buf(&pack_lword_off[6], &pack_lword_text[6]) || Take_Spare_Buf(5));
  }

  void Expect_Save(const char* file, void (*save)(int*), int mode, const Pieces& in_main, const Pieces& in_backup) {
    SCOPED_TRACE(mode);
    Expect_Writes(file, in_main, in_backup, [&] { return Save(save, mode); });
  }
};

TEST_F(Savers, WriteTheCurrentFormAndMirrorItInANegativeMode) {
  for (const auto& [file, save, tables] : Current_Forms()) {
    for (const int mode : {0, -1}) {
      // The bytes are new in each mode, so that what the mode before has written cannot pass.
      const Pieces pieces = Scribble_Tables(tables);
      Expect_Save(file, save, mode, pieces, mode < 0 || save == Fwrite_Pack ? pieces : Pieces{});
    }
  }
}

TEST_F(Savers, OweOnlyTheBackupCopyOfAFileWithoutARolledForm) {
  // The other positions, 4 and 6 to 9, have a rolled form and are tested below. Main must not
  // receive the new bytes here, except in curperm.np.
  for (const int saver : {0, 1, 2, 3, 5, 10}) {
    const auto [file, save, tables] = Current_Forms()[saver];
    const Pieces pieces = Scribble_Tables(tables);
    Expect_Save(file, save, 1, save == Fwrite_Curperm ? pieces : Pieces{}, pieces);
  }
}

TEST_F(Savers, WriteTheRolledFormsToBothSets) {
  const auto expect = [&](const char* file, void (*save)(int*), const std::vector<Table>& tables, Pieces pieces = {}) {
    std::ranges::copy(Scribble_Tables(tables), std::back_inserter(pieces));
    Expect_Save(file, save, 1, pieces, pieces);
  };
  expect("name.idx", Fwrite_Nameidx, {{5 * 49152, name_rec_buf, 49152}});
  expect("date.idx", Fwrite_Dateidx, {{5 * 40960, sym_ref_buf, 40960}, {6 * 40960 + 5 * 4096, pack_lsym[5], 4096}});
  expect("subj.idx", Fwrite_Subjidx, {{5 * 57344, subj_ref_buf, 57344}});
  // Nonzero bytes go beyond the 19 and 56 that are due, so that a saver which writes too much
  // changes the file and is caught. The 19 are four 16-bit offsets and 11 bytes of text.
  Scribble(pack_lword_off[5], 100);
  Scribble(lg_ref_buf, 100);
  expect("lgdict.np", Fwrite_Lgdict,
         {{kLgdictAt, pack_lword_off[5], 4 * 2 + 11},
          {kLgdictAt + 64514, lg_ref_buf, 7 * 8},
          {kLgdictAt + 642050, lg_gword_buf, 46080}},
         {Rotated_Blocks(kLgdictAt + 248834, lg_stories, lg_chain, kLgBlocksUsed, 4),
          Rotated_Blocks(kLgdictAt + 445442, lg_positions, lg_chain, kLgBlocksUsed, 4)});
  expect("cdict.np", Fwrite_Cdict, {{kCdictAt, core_refs, 69440}, {kCommonHeadsAt, core_refs + 8680, 2048}},
         {Rotated_Blocks(kCdictAt + 69440, core_stories, core_chain, kCoreBlocksUsed, 32),
          Rotated_Blocks(kCdictAt + 1740608, core_positions, core_chain, kCoreBlocksUsed, 32)});
}

TEST_F(Savers, LeaveTheBackupSetAloneWhenThereIsNone) {
  backup_db = 0;
  // The first open or write in the Backup set would now fail, so a result of 0 means that none was
  // tried.
  Arm_Fault({{FileOp::kOpen, FileOp::kWrite}, "backup/"});
  for (const SaverCase& saver : Current_Forms()) {
    for (const int mode : {-1, 0, 1}) EXPECT_EQ(Save(saver.save, mode), 0) << saver.file << mode;
  }
}

TEST_F(Savers, HoldTheFilesMutexUnlessTheModeIsNegative) {
  // Static, so that the hook can read it without a capture; the loop below counts in the same
  // variable.
  static int mode;
  os::Set_File_Hook([](FileOp op, const std::string& path) {
    for (const FILESLOT& slot : file_slot) {
      if (op != FileOp::kWrite || slot.stream->path != path) continue;
      EXPECT_EQ(Is_Held(slot.mutex), mode >= 0) << path << " in mode " << mode;
    }
    return false;
  });
  for (mode = -1; mode <= 1; ++mode) {
    for (const SaverCase& saver : Current_Forms()) EXPECT_EQ(Save(saver.save, mode), 0);
  }
}

TEST_F(Savers, StopAtWhicheverWriteFails) {
  std::vector<SaverCase> savers = Current_Forms();
  savers.push_back({"srcbms.knt", Fwrite_Kntsbms, {}});
  savers.push_back({"prfinfo.dat", [](int* rc) { *rc = Fwrite_Prfinfo(); }, {}});
  savers.push_back({"linkhdr.np", [](int* rc) { *rc = Save_Link_Table(5); }, {}});
  const std::tuple<FileOp, const char*, int> failures[] = {
      {FileOp::kWrite, "main/", -5}, {FileOp::kWrite, "backup/", -105}, {FileOp::kOpen, "backup/", -108}};
  for (const SaverCase& saver : savers) {
    for (const auto& [op, set, code] : failures) {
      for (const int mode : {-1, 0, 1}) {
        // With 0 as the number nothing fails, and Disarm_Fault answers how many such calls the
        // save makes.
        Arm_Fault({{op}, set, 0});
        ASSERT_EQ(Save(saver.save, mode), 0);
        for (int nth = Disarm_Fault(); nth > 0; --nth) {
          Arm_Fault({{op}, set, nth});
          EXPECT_EQ(Save(saver.save, mode), code) << set << saver.file << " in mode " << mode;
          // A count equal to nth shows that no such call followed the failed one.
          EXPECT_EQ(Disarm_Fault(), nth) << set << saver.file << " in mode " << mode;
        }
      }
    }
  }
}

TEST_F(Savers, CompleteTheMainFileBeforeABackupCopyCanFail) {
  Arm_Fault({{FileOp::kWrite}, "backup/", 1, Fault::kFailFromThenOn});
  for (const int saver : {0, 1}) {
    const auto [file, save, tables] = Current_Forms()[saver];
    // The expected -105 is turned into the 0 that Expect_Writes asks for; Main must then hold all
    // of the tables and Backup none.
    Expect_Writes(file, Scribble_Tables(tables), {}, [&] { return Save(save, -1) != -105; });
  }
}

TEST_F(Savers, WriteTheNewestBlockOfTheHeaderRing) {
  // The block starts at the last multiple of 128 below the story count, or at 0 for no stories:
  // 128 stories still rewrite block 0, and 129 write one header at 128.
  for (const auto& [stories, first] : {std::pair{0u, 0u}, {128u, 0u}, {129u, 128u}, {256u, 128u}}) {
    cur_pack_hdr->stor = stories;
    const std::string ring = Scribble(hdr_ring, 128 * 315);
    const Pieces block = {{kSecondPackAt + kHeadersAt + first * 315, ring.substr(0, (stories - first) * 315)}};
    Expect_Save("np1", Fwrite_Pack, 0, block, block);
  }
}

TEST_F(Savers, MirrorTheCountRowsInEveryMode) {
  // A row takes 60 bytes. In srcbms.knt the users follow the 32 feeds, and in prfbms.knt the 1024
  // profiles, which puts user 5 at row 1029.
  const Table feeds{0, src_knt[0], 32 * 60}, users{32 * 60, user_knt[0], 256 * 60};
  const SaverCase cases[] = {
      {"srcbms.knt", Fwrite_Kntsbms, {feeds, users}},
      {"srcbms.knt", [](int* rc) { *rc = Fwrite_Kntsbms_Users(); }, {users}},
      {"prfbms.knt", Fwrite_Kntpbms, {{0, prf_knt[0], 1024 * 60}, {1024 * 60, ualert_knt[0], 256 * 60}}},
      {"prfbms.knt", [](int* rc) { *rc = Fwrite_Aprfknt(5); }, {{1029 * 60, ualert_knt[5], 60}}},
      {"fldbms.knt", [](int* rc) { *rc = Fwrite_Kntfbms(*rc); }, {{0, fold_knt[0], 256 * 60}}},
      {"fldbms.knt", [](int* rc) { *rc = Fwrite_Afldknt(255); }, {{255 * 60, fold_knt[255], 60}}},
      {"prfinfo.dat", [](int* rc) { *rc = Fwrite_Prfinfo(); }, {{0, prfinfo, 4096}}},
  };
  for (const auto& [file, save, tables] : cases) {
    for (const int mode : {0, 1}) {
      // The count rows of all pairs change first, so that a saver which writes a row too many
      // alters the file.
      for (const uint16_t pair : kBitmapPairs) Scribble(Count_Rows(pair)[0], Count_Rows(pair).size() * 60);
      const Pieces pieces = Scribble_Tables(tables);
      Expect_Save(file, save, mode, pieces, pieces);
    }
  }
}

TEST_F(Savers, MarkTheWordListsAfterAGoodSaveOnly) {
  dump_words = 1;
  ASSERT_EQ(Open_Word_Lists(0), 0);
  std::filesystem::remove("backup/curperm.np");
  // Mode 0 does not need the Backup set, so the missing file goes unnoticed; mode 1 fails on it.
  // The single line of dashes in the lists therefore stands for the first save.
  EXPECT_EQ(Save(Fwrite_Curperm, 0), 0);
  EXPECT_EQ(Save(Fwrite_Curperm, 1), -108);
  for (const char* list : {"lwords.dat", "gwords.dat"}) EXPECT_EQ(Read_File(list), "----------------\r\n");
}

TEST_F(Savers, RunSideBySideOnTheirThreads) {
  ASSERT_EQ(Start_Write_Threads(), 0);
  const std::vector<SaverCase> savers = Current_Forms();
  for (int round = 0; round < 2; ++round) {
    std::vector<Pieces> pieces;
    for (int saver = 0; saver < 10; ++saver) pieces.push_back(Scribble_Tables(savers[saver].tables));
    // In round 0 the fault merely counts; in round 1 it hits the first write to that file, and the
    // failure must stay with saver 11.
    Arm_Fault({{FileOp::kWrite}, "backup/prfbms.knt", round});
    for (int saver = 0; saver < 12; ++saver) Post_Saver(saver, -1);
    EXPECT_EQ(Await_Saver(11), round ? -105 : 0);
    EXPECT_EQ(Await_Saver(10), 0);
    for (int saver = 9; saver >= 0; --saver) {
      EXPECT_EQ(write_thread[saver].save, savers[saver].save);
      EXPECT_EQ(Await_Saver(saver), 0);
      for (const auto& [offset, bytes] : pieces[saver]) {
        EXPECT_TRUE(Read_File(std::string("backup/") + savers[saver].file, offset, bytes.size()) == bytes) << saver;
      }
    }
  }
  std::strcpy(story_buf, "abc");
  Post_Saver(12, 0);
  // Four bytes in front, "abc" and its NUL make 8.
  EXPECT_EQ(Await_Saver(12), 8);
}

TEST(WriteThread, DoesAJobThatWasPostedBeforeItFirstRan) {
  // Static, because the thread is given a pointer to it and nothing here waits for the thread's
  // end. go is created as already posted, and the job turns 41 into 42.
  static WRITE_THREAD entry{.done = CreateEventSem(0, 0, 0, nullptr),
                            .go = CreateEventSem(0, 0, 1, nullptr),
                            .tid = 0,
                            .save = [](int* rc) { ++*rc; },
                            .rc = 41};
  ASSERT_GE(os::Start_Thread(Write_Thread, &entry), 0);
  ASSERT_EQ(os::Wait_Event(entry.done, 20000), os::kOk);
  EXPECT_EQ(entry.rc, 42);
}

using Loaders = OpenStore;

TEST_F(Loaders, ReadTheCurrentPacksStateButOnlyTheSubjectLinksInUse) {
  Open();
  const std::string file = std::string("\1\0\3\0", 4) + Scribble(nullptr, 495664);
  Write_File("main/curperm.np", file);
  cur_pack_hdr->subj = 9;
  ASSERT_EQ(Read_Curperm(), 0);
  // The file says 1 here, yet cur_pack must stay 5; oldest_pack does come from the file.
  EXPECT_EQ(cur_pack, 5);
  EXPECT_EQ(oldest_pack, 3);
  for (const auto& [offset, table, size] : Curperm_Layout()) {
    // Nine links of 4 bytes are read, and the resize pads with the zeros that the rest of the
    // table must still hold.
    std::string expected = file.substr(offset, table == cur_subj_links ? 9 * 4 : size);
    expected.resize(size);
    EXPECT_EQ(std::memcmp(table, expected.data(), size), 0) << offset;
  }
  std::filesystem::resize_file("main/curperm.np", 495667);
  EXPECT_EQ(Read_Curperm(), -4);
}

TEST_F(Loaders, ReadNameRecordsStoryKeysAndTimeMarks) {
  Open();
  const std::string bytes = Scribble(nullptr, 49152);
  Patch_File("main/name.idx", 3 * 49152, bytes);
  // A record takes 6 bytes, so records 100 to 149 are the 300 bytes at 600. The 301st byte of the
  // buffer must still be 0.
  ASSERT_EQ(Read_Name_Idx(3, 100, 50), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name_rec_buf), 301), bytes.substr(600, 300) + '\0');
  ASSERT_EQ(Read_Name_Refs(cur_name_idx, 3), 0);
  EXPECT_EQ(std::memcmp(cur_name_idx, bytes.data(), 32768), 0);
  Write_File("main/prfinfo.dat", bytes.substr(0, 4096));
  ASSERT_EQ(Read_Prfinfo(), 0);
  EXPECT_EQ(std::memcmp(prfinfo, bytes.data(), 4096), 0);
  std::filesystem::resize_file("main/prfinfo.dat", 4095);
  EXPECT_EQ(Read_Prfinfo(), -4);
}

}  // namespace
