/*
 * Checks the reports that Write_DB_Stats appends to NP_STAT.DAT or prints on the screen. The tests
 * open a small ring, add stories and pass an occasion number, which together with detail_stats and
 * db_mode selects the sections. Reports pass through Without_Times where they are compared whole,
 * and the expected text is put together from a fixed heading, feed list or table, and dictionary.
 */
#include "lifecycle/statistics.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "store/config.h"
#include "tests/lifecycle/small_ring.h"
#include "tests/support/faults.h"
#include "users/maps.h"

namespace {

using testing::HasSubstr;

class Statistics : public SmallRingTest {
 protected:
  Statistics() { Create_Small_Ring(); }

  // The stored records of pack 1 have 4 + 52 + 1, 4 + 23 + 1 and 4 + 28 + 1 bytes.
  static void Fill() {
    Open_Database();
    // The roll comes first so that the three stories below are counted in pack 1: 57 + 28 + 33 =
    // 118 bytes, the txtsize in Heading. Feed 31 is listed as 1F with 28 of them, feed 01 with the
    // other 90.
    Roll_Pack({{.headline = "Z1 Z22 Z333", .tickers = {"M"}}});
    Add_Story({.headline = "Q22 Q22 Q22 Z1", .tickers = {"M", "T"}, .subjects = {"AERO", "AIR"}});
    Add_Story({.feed = 31, .headline = "Q22 X0001 for for 3"});
    Add_Story({.time = {9, 31, 0, 1995, 3, 1}, .headline = "Q22 1990", .subjects = {"AERO"}});
  }
};

// Cuts the clock time out of each heading, so that whole reports can be compared: "DB
// STATISTICS/Startup    9:05:00 -- 3/01/1995" keeps what stands before the four spaces. The form
// of the time is checked before it goes.
std::string Without_Times(std::string reports) {
  for (size_t at = 0; (at = reports.find("DB STATISTICS/", at)) != reports.npos;) {
    // The occasion names contain single spaces only, so the first run of four is where the time
    // begins.
    at = reports.find("    ", at);
    const size_t length = reports.find('\n', at) - at;
    EXPECT_THAT(reports.substr(at, length),
                testing::MatchesRegex("    (0|[1-9][0-9]?):[0-9]{2}:[0-9]{2} -- [1-9][0-9]?/[0-9]{2}/[0-9]{4}"));
    reports.erase(at, length);
  }
  return reports;
}

std::string Heading(const std::string& occasion) {
  return "\n\n\tDB STATISTICS/" + occasion +
         "\n"
         "pk# txtsize stor dt time subj syms lsym lwrd lbyte gwrd lgdbf cwrd cdbuf stptb\n"
         "=== ======= ==== == ==== ==== ==== ==== ==== ===== ==== ===== ==== ===== =====\n"
         "  1     118    3  1    2    3    2    1    2     7    1     2    2     1     1\n";
}

const std::string kFeedList = "[01,   2]  [1F,   1]  \n";
const std::string kFeedTable =
    "\n"
    "Fd  Nsty  TextSize  Nsubj  Nlgwrd\n"
    "==  ====  ========  =====  ======\n"
    "01     2        90      3      4(3,6)\n"
    "1F     1        28      0      1(1,1)\n"
    "\n";
const std::string kDictionary =
    "\tGDICT STATISTICS\n"
    "nsyms  sroot  ngword  groot ngsect  ngwbyte\n"
    "=====  =====  ======  ===== ======  =======\n"
    "    1      0       3      0       1        9\n";

TEST_F(Statistics, EachOccasionAppendsItsSections) {
  Fill();
  // Occasions 1, 3 and 5 add the dictionary. The feed table takes the place of the list in two
  // rows: 3 with detail 1, and 4 with detail and mode both 1.
  const struct {
    int occasion, detail, mode;
    const char* name;
    std::string feeds, dictionary;
  } cases[] = {
      {1, 1, 1, "Save on Exit", kFeedList, kDictionary},   {2, 1, 1, "On Line Save", kFeedList, ""},
      {3, 0, 0, "Pack Roll Over", kFeedList, kDictionary}, {3, 1, 0, "Pack Roll Over", kFeedTable, kDictionary},
      {4, 1, 0, "Keyboard-Misc", kFeedList, ""},           {4, 1, 1, "Keyboard-Misc", kFeedTable, ""},
      {5, 1, 1, "Startup", kFeedList, kDictionary},
  };
  // Reports pile up in one file, so this grows with each row, and a mismatch ends the test because
  // the later rows would fail with it.
  std::string expected;
  for (const auto& c : cases) {
    detail_stats = c.detail;
    db_mode = c.mode;
    Write_DB_Stats(c.occasion);
    expected += Heading(c.name) + c.feeds + '\n' + c.dictionary + '\n';
    ASSERT_EQ(Without_Times(Read_File("NP_STAT.DAT")), expected) << c.name;
  }
}

TEST_F(Statistics, TheScreenGetsItsReportInPlaceOfTheFile) {
  const std::string output = In_Child([] {
    Fill();
    Write_DB_Stats(0);
  });
  EXPECT_THAT(Without_Times(output), testing::EndsWith(Heading("Screen Output") + kFeedList + "\n\n"));
  EXPECT_FALSE(std::filesystem::exists("NP_STAT.DAT"));
}

TEST_F(Statistics, ListsSevenFeedsToALineAndASlotWithoutFeedAsBlanks) {
  Open_Database();
  Map_Feed(6, 0x40);
  Map_Feed(31, 0xAB);
  for (const uint8_t feed : {1, 5, 8, 11, 28, 31, 0x40, 0xAB}) Add_Story({.feed = feed});
  // The story of feed 5 is already counted, so its slot stays in the list with a count of 1 but no
  // number.
  Unmap_Feed(1, 5);
  Write_DB_Stats(2);
  EXPECT_THAT(
      Read_File("NP_STAT.DAT"),
      HasSubstr("\n[01,   1]  [  ,   1]  [08,   1]  [0B,   1]  [1C,   1]  [1F,   1]  [40,   1]  \n[AB,   1]  \n"));
}

TEST_F(Statistics, TheRolloverOfPack0StartsANewFile) {
  Open_Database();
  Write_File("NP_STAT.ODT", "two laps ago");
  Write_DB_Stats(3);
  EXPECT_FALSE(std::filesystem::exists("NP_STAT.ODT"));

  // Replaces the report that the call above has just written, to make the moved file recognizable.
  Write_File("NP_STAT.DAT", "last lap");
  Write_DB_Stats(3);
  EXPECT_EQ(Read_File("NP_STAT.ODT"), "last lap");
  EXPECT_THAT(Read_File("NP_STAT.DAT"), testing::StartsWith("\n\n\tDB STATISTICS/Pack Roll Over"));
}

TEST_F(Statistics, AFileThatCannotBeOpenedIsLogged) {
  Open_Database();
  Arm_Fault({{os::FileOp::kOpen}, "NP_STAT.DAT"});
  Write_DB_Stats(2);
  EXPECT_THAT(Log_Entries(), testing::ElementsAre("--ERROR--  Failed to Open/Create NP_STAT.DAT\n"));
}

}  // namespace
