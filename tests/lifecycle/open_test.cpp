/*
 * Checks what an open accepts, what it refuses and with which error code. The fixture leaves a
 * ring with one rolled and one current pack; the tests then damage a file or make an operation on
 * it fail, and expect a certain db_errno. Each refusal runs in a child process, because a process
 * whose open failed cannot open again. The later tests cover marked packs, packs in an older
 * subject coding and opens that are not a server's.
 */
#include "lifecycle/open.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "lifecycle/saving.h"
#include "search/bitmap_ids.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/file_set.h"
#include "store/pack_header.h"
#include "tests/lifecycle/small_ring.h"
#include "tests/support/faults.h"

namespace {

using testing::EndsWith;

// Pack 0 is rolled and pack 1 is the current one, each with a story.
class Opening : public SmallRingTest {
 protected:
  Opening() {
    Create_Small_Ring();
    In_Child([] {
      Open_Database();
      Roll_Pack({{.headline = "Z1 K5 747", .tickers = {"M", "T"}}});
      Add_Story({.headline = "X0001 X0001 Z1 Q22 Q22", .tickers = {"M", "F"}, .subjects = {"AERO", "AIR"}});
      EXPECT_EQ(Save_DB(0), 0);
    });
  }
};

// Answers the output.
std::string Expect_Refusal(int reason, const Fault& fault = {}) {
  return In_Child([&] {
    // Armed in the child alone, so the fault cannot disturb a later open by the test itself.
    Arm_Fault(fault);
    EXPECT_EQ(Load_All_Db_Mem(0), -1);
    EXPECT_EQ(db_errno, reason);
  });
}

TEST_F(Opening, ReportsItsStepsAsFarAsItGets) {
  const std::string start =
      "Loading Config!\nLoading Subject Translation Table 000 Complete!\nLoading Core Dictionary!\n"
      "Opening Server files\nOpening Data files\nLoad_Skip_Headline() Finished!\nLoad_Skip_Subj() Finished!\n";
  EXPECT_EQ(In_Child(Open_Database), start +
                                         "Load_Perm_Mem() Finished!\nLoad_Cur_Mem() Finished!\n"
                                         "Load_Glob_Mem() Finished!\nLoad_All_Db_Mem() Finished!\n");
  EXPECT_EQ(Expect_Refusal(-4, {{os::FileOp::kRead}, "header.np"}), start);

  std::string subjects = Read_File("SUBJX000.LST");
  // Both versions have six characters, so nothing behind them moves and only the version is wrong.
  Write_File("SUBJX000.LST", subjects.replace(subjects.find("3.00.0"), 6, "2.00.1"));
  EXPECT_THAT(Expect_Refusal(-3), EndsWith("Complete!\n-- ERROR --  Wrong version of Subjects Files!\n"));
}

TEST_F(Opening, SaysWhyAFileIsOfNoUse) {
  for (const char* file : {"config.np", "core.dic", "time.idx", "np3", "query.dat"}) {
    SCOPED_TRACE(file);
    Expect_Refusal(-8, {{os::FileOp::kOpen}, file});
  }
  // The list must exist before a read of it can fail.
  Write_File("skiptext.hdl", "A\r\n");
  for (const char* file : {"core.dic", "skiptext.hdl", "curperm.np", "glob1.dic", "prfinfo.dat", "date.idx",
                           "lgdict.np", "fldbms.knt", "user0.bms", "np1", "alert1.np", "linkhdr.np"}) {
    SCOPED_TRACE(file);
    Expect_Refusal(-4, {{os::FileOp::kRead}, file});
  }
  // The file has 6 bytes and 8681 offsets of 2 bytes, 17368 in all, then 5 * 8680 bytes of text,
  // of which the last is cut off here.
  std::filesystem::resize_file("core.dic", 17368 + 5 * 8680 - 1);
  Expect_Refusal(-4);
  std::filesystem::remove("data/name.idx");
  Expect_Refusal(-1);
}

TEST_F(Opening, RefusesValuesOutsideTheirLimits) {
  // Where the header of pack 1, the current one, begins; header offsets without it belong to the
  // rolled pack 0.
  constexpr int kCurrent = 4404;
  // Many values lie one step past a limit, such as 8193 stories where 8192 fit. The loop among the
  // global symbols makes the root, slot 0, a child of slot 1, which is itself a child of the root.
  const struct {
    const char* what;
    const char* file;
    uint64_t offset;
    // Written as two bytes, low one first, even where the field has only one. So 0x3001 sets the
    // state byte of glob1.dic to 1 and leaves 0x30, the low byte of the word capacity 30000, as it
    // was.
    uint16_t value;
    int reason = -10;
  } cases[] = {
      {"core version", "core.dic", 0, 3, -3},
      {"core words", "core.dic", 2, 8679, -3},
      {"core offset going back", "core.dic", 6 + 2 * 100, 0},
      {"core offset behind the text", "core.dic", 6 + 2 * 8680, 5 * 8680 + 1},
      {"current pack", "data/curperm.np", 0, 4},
      {"oldest pack", "data/curperm.np", 2, 4},
      {"header offset", "data/header.np", 0x2, 0},
      {"text offset", "data/header.np", kCurrent + 0x8, 0x7FFF},
      {"stories", "data/header.np", 0xA, 8193},
      {"core blocks", "data/header.np", kCurrent + 0x12, 0xCC01},
      {"local words", "data/header.np", 0x14, 0x2601},
      {"local bytes", "data/header.np", 0x16, 0xB000},
      {"global heads", "data/header.np", 0x18, 0x5A01},
      {"other blocks", "data/header.np", 0x1A, 0xC001},
      {"dates", "data/header.np", 0x1E, 11},
      {"times", "data/header.np", kCurrent + 0x20, 0x1001},
      {"subjects", "data/header.np", 0x22, 0x3801},
      {"symbols", "data/header.np", 0x24, 0x2801},
      {"local symbols", "data/header.np", 0x26, 0x401},
      {"segments", "data/header.np", 0xC28, 97},
      {"text size", "data/header.np", kCurrent + 0xCEE, 0x60},
      {"days", "data/header.np", 0xD32, 257},
      {"dictionary being written", "data/glob1.dic", 0, 0x3001, 0},
      {"word capacity", "data/glob1.dic", 1, 0},
      {"symbol count", "data/glob1.dic", 7, 6145},
      {"symbol root", "data/glob1.dic", 9, 6144},
      {"word root", "data/glob1.dic", 13, 30000},
      {"sections", "data/glob1.dic", 15, 0x0406},
      {"bytes of the last section", "data/glob1.dic", 16, 27001},
      {"loop among the global symbols", "data/glob1.dic", 43026 + 4, 0},
      {"global word outside its section", "data/glob1.dic", 354207 + 2, 26999},
      {"loop among the subject postings", "data/curperm.np", 45060 + 4, 1},
      {"block of a core word", "data/cdict.np", 3411776 + 8 + 4, 0xCC00},
      {"end of a rolled local word", "data/lgdict.np", 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sound = Read_File(c.file, c.offset, 2);
    Patch_File(c.file, c.offset, Bytes_Of(c.value));
    Expect_Refusal(c.reason);
    // Each case must meet only its own damage. The open after the loop shows that the refused ones
    // changed nothing else that matters to it.
    Patch_File(c.file, c.offset, sound);
  }
  Open_Database();
}

TEST_F(Opening, RefusesADayTableThatTheCurrentStoriesDoNotFillOnce) {
  In_Child([] {
    Open_Database();
    sample::Story next_day{.headline = "Q22"};
    ++next_day.time.day;
    Add_Story(next_day);
    EXPECT_EQ(Save_DB(0), 0);
  });
  constexpr uint64_t kDays = sizeof(PACKHDR) + offsetof(PACKHDR, ndays);
  // The count and three entries, as many bytes as the longest case below overwrites.
  const std::string sound = Read_File("data/header.np", kDays, 2 + 3 * sizeof(DayEntry));
  uint16_t count, first, second;
  std::memcpy(&count, &sound[0], 2);
  std::memcpy(&first, &sound[2], 2);
  std::memcpy(&second, &sound[6], 2);
  ASSERT_EQ(count, 2);
  ASSERT_NE(first, second);
  const struct {
    const char* what;
    std::vector<uint16_t> days;  // the count, then a day and its last name for each entry
  } cases[] = {
      {"a day without a story", {3, first, 0, second, 0, uint16_t(second + 1), 0}},
      {"one day twice", {2, first, 0, first, 0}},
      {"a story without its day", {1, first, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Patch_File("data/header.np", kDays, Bytes_Of_Numbers(c.days));
    Expect_Refusal(-10);
    Patch_File("data/header.np", kDays, sound);
  }
  Open_Database();
}

TEST_F(Opening, EmptiesAMarkedPackWhateverItsHeaderHolds) {
  Patch_File("data/header.np", 0, std::string(2 * 4404, '\x7F'));
  Patch_File("data/header.np", 2 * 4404 + 0xC, std::string(1000, '\x7F'));  // no mark, but no stories either
  Open_Database();
  EXPECT_EQ(Stories_Of(kAllStoriesId), Addresses{});
  EXPECT_EQ(Count_Of(src_knt[0], 0) + Count_Of(src_knt[0], 1) + Count_Of(user_knt[1], 0), 0);
  Roll_Pack({{.headline = "Z1"}});
  // Pack 0 had Z1 as well, and the global dictionary file was not patched, so an entry left there
  // must not bring back the old address.
  EXPECT_EQ(Find("KEY=(Z1)"), (Addresses{{1, 0}}));
}

TEST_F(Opening, KnowsThePacksOfTheOlderSubjectCodingUntilTheyAreReused) {
  for (const int pack : {0, 1, 2}) Patch_File("data/header.np", pack * 4404 + 1, "\7");
  Open_Database();
  // Pack 2 carries the older coding in its header too, but it has no stories and is not counted.
  EXPECT_EQ(v7_packs[0], 0b011);
  for (int i = 0; i < 3; ++i) Roll_Pack({{}});
  // The three rolls finish packs 1, 2 and 3 and bring pack 0 into use again, while pack 1 still
  // holds its old story.
  EXPECT_EQ(v7_packs[0], 0b010);
}

TEST_F(Opening, OnlyAServerNeedsItsFilesAndMirrors) {
  Add_Backup_Set();
  Expect_Refusal(-108, {{os::FileOp::kOpen}, "backup/np1"});
  Expect_Refusal(-108, {{os::FileOp::kOpen}, "backup/header.np"});
  Expect_Refusal(-105, {{os::FileOp::kWrite}, "backup/header.np"});

  for (const char* file : {"query0.bms", "query1.bms", "query.dat", "cview0.bms", "cview1.bms"}) {
    std::filesystem::remove(file);
  }
  Arm_Fault({{os::FileOp::kWrite}, "backup/", 0});
  // Opened with 1 instead of 0, the database needs neither the files just removed nor the Backup
  // set, to which the roll below must write nothing.
  ASSERT_EQ(Load_All_Db_Mem(1), 0);
  EXPECT_EQ(backup_db, 0);
  Roll_Pack({});
  EXPECT_EQ(Disarm_Fault(), 0);
}

}  // namespace
