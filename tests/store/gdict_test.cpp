/*
 * Checks how the global dictionary is sized, written and loaded again. It is kept in two files
 * that are used in turn from pack to pack, and the first byte of each tells whether its contents
 * are complete. The tests fill the tables with scribbled bytes, compare the files with them byte
 * by byte, and make single reads or writes fail to see which state is left on disk. The tables and
 * the header are shared globals that each test sets up through Open.
 */
#include "store/gdict.h"

#include <cstring>
#include <filesystem>

#include "store/errors.h"
#include "store/file_slots.h"
#include "tests/store/open_store.h"
#include "tests/support/faults.h"

namespace {

using os::FileOp;

// In the order of the file, for 9 packs: rows of 2 bytes, 8192 symbols, 38192 words and sections of 34372 bytes.
std::vector<std::pair<void*, size_t>> Arrays() {
  const GDICT& d = gdict;
  return {{d.gsym_npk, 16384},      {d.gsym_rows, 16384},     {d.gsym_key, 32768},      {d.gsym_links, 32768},
          {d.gsubj_npk, 131070},    {d.gsubj_rows, 131070},   {d.gword_npk, 76384},     {d.gword_rows, 76384},
          {d.gword_rec, 152768},    {d.gword_links, 152768},  {d.gword_sect[0], 34372}, {d.gword_sect[1], 34372},
          {d.gword_sect[2], 34372}, {d.gword_sect[3], 34372}, {d.gword_sect[4], 34372}, {d.core_npk, 17360},
          {d.core_rows, 17360}};
}
// The first four arrays, 2 * 16384 + 2 * 32768. They are the part that is not written while there
// are no symbols.
constexpr size_t kSymbolBytes = 98304;

// Fills the tables with new bytes and returns what the file must hold after its header.
std::string Scribble_Arrays() {
  std::string bytes;
  for (const auto& [table, size] : Arrays()) bytes += Scribble(table, size);
  return bytes;
}

std::string Arrays_In_Memory() {
  std::string bytes;
  for (const auto& [table, size] : Arrays()) bytes.append(static_cast<char*>(table), size);
  return bytes;
}

// The header as it lies in a finished file: only the state byte may differ from the one in memory,
// and 0 marks the file as complete.
std::string Complete_Header() { return '\0' + Bytes_Of(gdict_hdr).substr(1); }

// The tests meet 0 in a complete file, 1 after a write that broke off, and 2 in one that holds
// nothing to load. An empty file makes at() throw.
int State_Of(const char* path) { return Read_File(path, 0, 1).at(0); }

using Gdict = OpenStore;

TEST(GdictSizes, GrowEveryEightPacks) {
  // A section takes nine tenths of the words, rounded down: 38192 gives 34372.8 and so 34372. The
  // pairs 15 and 16, and 127 and 128, lie on either side of a step.
  const uint16_t cases[][4] = {{7, 30000, 6144, 27000},   {15, 38192, 8192, 34372},   {16, 41264, 8960, 37137},
                               {40, 47920, 10624, 43128}, {127, 61232, 13952, 55108}, {128, 62768, 14336, 56491}};
  for (const auto& [packs, words, symbols, section] : cases) {
    GDICT_HDR hdr;
    Init_Gdict_Sizes(&hdr, packs);
    EXPECT_TRUE(hdr.gwcap == words && hdr.symcap == symbols && hdr.sectsize == section) << packs;
  }
}

TEST_F(Gdict, GoesToTheNextPacksFileAndComesBack) {
  Open(9, 0);
  // Both counts must be nonzero for the whole dictionary to be written; an empty part is left out.
  gdict_hdr.nsyms = gdict_hdr.ngword = 1;
  const std::string arrays = Scribble_Arrays();
  const std::vector<Piece> whole = {{0, Complete_Header() + arrays}};
  Expect_Writes("glob1.dic", whole, whole, Write_Gdict);
  EXPECT_EQ(State_Of("main/glob0.dic"), 2);

  // Destroys the tables in memory, so that the comparison below can only succeed with what was
  // read from the file.
  Scribble_Arrays();
  ASSERT_EQ(Read_Gdict(file_slot[14].stream, &gdict_hdr, &gdict), 0);
  EXPECT_TRUE(Arrays_In_Memory() == arrays);

  cur_pack = 1;
  gdict_hdr.nsyms = 0;
  // Without symbols their place in the file is skipped, not closed up: the other arrays still
  // begin at 18 + 98304 = 98322.
  const std::vector<Piece> no_symbols = {{0, Complete_Header()}, {18 + kSymbolBytes, arrays.substr(kSymbolBytes)}};
  Expect_Writes("glob0.dic", no_symbols, no_symbols, Write_Gdict);

  // One byte less than the header and arrays need is enough for the file to be refused.
  std::filesystem::resize_file("main/glob0.dic", 18 + arrays.size() - 1);
  EXPECT_EQ(Read_Gdict(file_slot[13].stream, &gdict_hdr, &gdict), -1);
  EXPECT_EQ(db_errno, -4);
}

TEST_F(Gdict, StartsEmptyWithoutReadingAFreshFile) {
  Open(9, 0);
  // A read would fail from here on, so success means that the tables were filled without the file.
  Arm_Fault({{FileOp::kRead}});
  ASSERT_EQ(Read_Gdict(file_slot[13].stream, &gdict_hdr, &gdict), 0);
  for (const auto& [table, size] : Arrays()) {
    // In the link tables an empty entry is all ones, because 0 would be a valid index.
    const std::string expected(size, table == gdict.gsym_links || table == gdict.gword_links ? '\xFF' : '\0');
    EXPECT_EQ(std::memcmp(table, expected.data(), size), 0);
  }
}

TEST_F(Gdict, GoesToBothFilesAtTheEndOfAnOddRing) {
  // With nine packs, pack 8 is followed by pack 0, and both have even numbers. The files can
  // therefore not simply alternate at this point, and both are written.
  Open(9, 8);
  gdict_hdr.nsyms = 1;
  const std::string file = Complete_Header() + Scribble_Arrays() + '\4';
  ASSERT_EQ(Write_Gdict(), 0);
  for (const char* path : {"main/glob0.dic", "main/glob1.dic", "backup/glob0.dic", "backup/glob1.dic"}) {
    EXPECT_TRUE(Read_File(path) == file) << path;
  }

  // The file that the last pack was loaded from is touched only once the other is whole.
  Arm_Fault({{FileOp::kWrite}, "main/glob1", 2});
  EXPECT_EQ(Write_Gdict(), -5);
  // The write to glob1 broke off, and glob0 is still complete. In the second round glob1 is
  // finished before glob0 is begun, so one loadable file remains in either case.
  EXPECT_EQ(State_Of("main/glob0.dic"), 0);
  Arm_Fault({{FileOp::kWrite}, "main/glob0", 2});
  EXPECT_EQ(Write_Gdict(), -5);
  EXPECT_EQ(State_Of("main/glob1.dic"), 0);
}

TEST_F(Gdict, NeverLooksCompleteAfterAFailedWrite) {
  Open();
  Arm_Fault({{FileOp::kOpen}, "backup/"});
  // When the backup cannot be opened, nothing at all is written, neither to the main file nor to
  // the backup.
  Expect_Writes("glob0.dic", {}, {}, [] { return Write_Gdict() != -108; });
  EXPECT_EQ(gdict_hdr.gdstate, 2);
  for (const auto& [set, code] : {std::pair{"main/", -5}, {"backup/", -105}}) {
    Arm_Fault({{FileOp::kWrite}, set, 0});
    ASSERT_EQ(Write_Gdict(), 0);
    // The first run only counts the writes. The last one sets the state to complete, so the one
    // before it is the last that carries an array.
    const int last_array_write = Disarm_Fault() - 1;
    Arm_Fault({{FileOp::kWrite}, set, last_array_write});
    EXPECT_EQ(Write_Gdict(), code);
    // Whichever set fails, neither file may claim to be complete: the state is written only after
    // the arrays of both.
    EXPECT_EQ(State_Of("main/glob0.dic"), 1);
    EXPECT_EQ(State_Of("backup/glob0.dic"), 1);
  }
  EXPECT_EQ(State_Of("main/glob1.dic"), 2);
}

}  // namespace
