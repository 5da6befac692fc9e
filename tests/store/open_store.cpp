/*
 * Builds a database by running the creation program, opens it in this process and lets tests fill
 * it. Open comes first, since the other members use the files and tables that it sets up.
 * Add_Story sends the text through the text saver and then does by hand the bookkeeping in the
 * pack header, the slot table and the header ring. Save passes a mode in and takes the result back
 * through one int. Expect_Writes compares whole files, so a stray write in them shows up too.
 */
#include "tests/store/open_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "services/text.h"
#include "store/config.h"
#include "store/cur_tables.h"
#include "store/file_set.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/memory.h"
#include "store/savers.h"
#include "store/text_buffer.h"
#include "store/text_codec.h"
#include "tests/support/child.h"

namespace {

std::string Patched(const std::string& path, const std::vector<Piece>& pieces) {
  std::string bytes = Read_File(path);
  for (const Piece& piece : pieces) bytes.replace(piece.offset, piece.bytes.size(), piece.bytes);
  return bytes;
}

void Expect_Content(const std::string& path, const std::string& expected) {
  const std::string found = Read_File(path);
  EXPECT_TRUE(found == expected) << path << " differs at "
                                 << std::ranges::mismatch(found, expected).in1 - found.begin();
}

}  // namespace

void OpenStore::Open(uint16_t packs, uint16_t current) {
  for (const char* set : {"main", "backup"}) {
    std::filesystem::create_directory(set);
    const Outcome created = Run_Program({BRINDEL, std::to_string(packs), Path(set), "D"}, "Y\n");
    ASSERT_EQ(created.exit_code, 0) << created.output;
  }
  setenv("NPDIR", "main", 1);
  setenv("BACKUP", "backup", 1);
  // The chain stops at the first call that answers nonzero; Create_Mutex is negated because it
  // answers nonzero on success.
  ASSERT_FALSE(Get_Db_Dirs() || Check_Db_Files(kMainSet) || Check_Db_Files(kBackupSet) || Read_Config() ||
               dbINitVar() || Open_Db_Files("rb+", 0) || !Create_Mutex(&bkup_mtx));
  for (uint16_t index = 0; index < 4; ++index) ASSERT_EQ(Open_Pack_File(index, "rb+"), 0);
  // The sizes in gdict_hdr must be there before the tables are allocated, and pack_hdr[0] must be
  // allocated before it is read into.
  ASSERT_FALSE(Read_Region(Gdict_Header_Region(0), &gdict_hdr) || Alloc_Db_Mem() || Init_Compress() ||
               Read_Region(Pack_Header_Region(0, packs), pack_hdr[0]));
  Start_Pack(current);
}

void OpenStore::TearDown() {
  for (const FILESLOT& slot : file_slot) EXPECT_FALSE(Is_Held(slot.mutex)) << db_file_names[&slot - file_slot];
  for (const HMTX mutex : {bkup_mtx, cur_pack_mtx, hLinkSem}) EXPECT_FALSE(Is_Held(mutex));
}

void OpenStore::Start_Pack(uint16_t pack) {
  cur_pack = pack;
  Init_Pack_Hdr(cur_pack_hdr = pack_hdr[pack]);
  Reset_Text_Buffer();
  ASSERT_EQ(Open_Bkup_Pack(), 0);
}

void OpenStore::Move_On() {
  // Pending text must be written first, because Start_Pack resets the buffer and moves cur_pack.
  ASSERT_EQ(Flush_Text_Buffer(0), 0);
  ASSERT_EQ(Save(Fwrite_Pack, 0), 0);
  Start_Pack((cur_pack + 1) % num_packs);
}

int OpenStore::Append(const std::string& text, int mode) {
  // Text without a NUL is counted with the one that c_str() adds, so "text" gives 5 bytes.
  db_len_btext = text.size() + (text.find('\0') == text.npos);
  std::memcpy(story_buf, text.c_str(), db_len_btext);
  return Save(Append_Story_Text, mode);
}

STORYADDR OpenStore::Add_Story(const std::string& headline, const std::string& text) {
  const int length = Append(text);
  EXPECT_GT(length, 0);
  PACKHDR& pack = *cur_pack_hdr;
  const uint16_t story = pack.stor++;
  pack.txtsize += length;
  // The slot behind the story holds its end within a segment of 65536 bytes. With 63488 bytes
  // stored and 2048 more, slot 2 becomes 0, and 65536 / 65536 = 1 makes story 2 the first of
  // segment 1 if nseg was 1.
  slot_tab[story + 1] = pack.txtsize % 65536;
  if (pack.txtsize / 65536 == pack.nseg) pack.seg_first[pack.nseg++] = story + 1;
  Set_Bit(pack.story_bm, story);

  STORYHDR& hdr = hdr_ring[story % HDR_RING] = {};
  hdr.dbtime = {16, 5, 0, 1996, 6, 14};
  headline.copy(hdr.headline, sizeof hdr.headline);
  hdr.feed = 'F';  // not 0, so that it cannot pass for the end of a full headline
  hdr.ext = kNoTakes;
  hdr.link = {kNoStory, kNoStory};
  // The ring is full here, and the next story would overwrite slot 0.
  if (pack.stor % HDR_RING == 0) {
    EXPECT_EQ(Save(Fwrite_Pack, 0), 0);
  }
  return {cur_pack, story};
}

int Save(void (*saver)(int*), int mode) {
  saver(&mode);
  return mode;
}

// The release succeeds for the holder alone, and the request then restores the hold; a mutex that
// is not held is not requested.
bool Is_Held(uint32_t mutex) { return os::Release_Mutex(mutex) == os::kOk && os::Request_Mutex(mutex) == os::kOk; }

std::string Scribble(void* table, size_t size) {
  static std::minstd_rand random;
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = 1 + random() % 255;
  if (table) std::memcpy(table, bytes.data(), size);
  return bytes;
}

void Expect_Writes(const std::string& file, const std::vector<Piece>& in_main, const std::vector<Piece>& in_backup,
                   const std::function<int()>& action) {
  const std::string main = Patched("main/" + file, in_main), backup = Patched("backup/" + file, in_backup);
  EXPECT_EQ(action(), 0) << file;
  Expect_Content("main/" + file, main);
  Expect_Content("backup/" + file, backup);
}

std::string Text_Of(const ExtArea& ext) {
  std::string text;
  for (const STORYADDR at : {ext.ext_first, ext.ext_last, ext.ext_next, ext.ext_prev}) {
    text += at == kNoStory ? " -" : Format(" %u:%u", at.pack, at.story);
  }
  return text.substr(1);
}
