// The two real programs, end to end.
#include <gmock/gmock.h>

#include <filesystem>
#include <map>

#include "search/bitmap_ids.h"
#include "store/pack_header.h"
#include "store/ring.h"
#include "tests/support/database.h"
#include "tools/sample/old_database.h"
#include "tools/sample/wire.h"
#include "vocab/words.h"

namespace {

namespace fs = std::filesystem;
using sample::Story;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// Places in the old files, for pack 0.
constexpr uint64_t kStoryCountAt = 10, kSegmentCountAt = 1064, kHeadlinesAt = 8194, kTextAt = 1060866;
constexpr uint64_t kHeaderBytes = 1196, kHeadlineRecordBytes = 257;
constexpr sample::OldRing kFromPack0{.oldest_pack = 0};

std::string U16(uint16_t value) { return Bytes_Of(value); }

std::map<std::string, std::string> Files_In(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) files[entry.path()] = Read_File(entry.path());
  return files;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(part, at)) != text.npos; ++at) ++count;
  return count;
}

// The database must hold these and no others, in this order.
void Expect_Database(std::span<const Story> stories) {
  Open_Database();
  const std::vector<STORYADDR> stored = Stories_Of(kAllStoriesId);
  ASSERT_EQ(stored.size(), stories.size());
  for (size_t i = 0; i < stored.size() && !testing::Test::HasFailure(); ++i) {
    Expect_Stored(stored[i], stories[i]);
    EXPECT_EQ(Test_Bit(pack_hdr[stored[i].pack]->tmp_bm, stored[i].story), stories[i].temporary) << i;
  }
}

class Conversion : public DatabaseTest {
 protected:
  Conversion() { Create_Database(); }

  static std::string Convert(std::vector<std::string> switches = {}, int exit_code = 0) {
    switches.insert(switches.begin(), {CORVANE, "old"});
    const Outcome outcome = Run_Program(switches);
    EXPECT_EQ(outcome.exit_code, exit_code) << outcome.output;
    return outcome.output;
  }
};

TEST_F(Conversion, KeepsEveryStoryOfAWrappedRingAndLeavesItUnchanged) {
  const std::vector<Story> stories = sample::Wire_Stories(5600);
  ASSERT_EQ(sample::Write_Old_Database("old", stories, {.stories_per_pack = 700, .oldest_pack = 5}), 8);
  for (const auto& [path, bytes] : Files_In("old")) {
    std::string name = fs::path(path).filename();
    Upper_Case(name.data());
    fs::rename(path, "old/" + name);
  }
  const auto before = Files_In("old");

  const std::string output = Convert();

  EXPECT_TRUE(Files_In("old") == before);
  ASSERT_EQ(stories[49].feed, 5);  // whose trailer ends the indexing, and so earns the T
  EXPECT_THAT(output, AllOf(HasSubstr("(0/49) T>>" + stories[49].headline + "<<\n"), Not(HasSubstr("(0/48)")),
                            HasSubstr("COPY THE DATABASE NOW  ***\n\n")));
  const std::string log = Read_File("DB.LOG");
  EXPECT_THAT(log, AllOf(HasSubstr("Processing pack 6 (12% completed)"), HasSubstr("Processing pack 4 (87% completed)"),
                         HasSubstr("Quick Save of Current Pack (count=817)"), HasSubstr("Conversion Finished"),
                         HasSubstr("Total Number of stories = 5600")));
  EXPECT_EQ(Occurrences(log, "Processing pack"), 7);
  Expect_Database(stories);
  EXPECT_GE(cur_pack, 2);
  EXPECT_EQ(Occurrences(log, "PackRollover Begins"), cur_pack);
  EXPECT_EQ(Occurrences(Read_File("NP_STAT.DAT"), "Keyboard-Misc"), cur_pack);
}

TEST_F(Conversion, ARingThatIsTooSmallKeepsTheNewestStories) {
  std::vector<Story> stories = sample::Wire_Stories(65);
  for (size_t i = 0; i < stories.size(); ++i) stories[i].time = {12, 0, 0, uint16_t(1995 + i), 1, 1};
  sample::Write_Old_Database("old", stories);
  Convert();
  Expect_Database(std::span(stories).subspan(30));  // a pack takes ten dates
}

TEST_F(Conversion, SkipsWhatCannotBeReadAndCountsIt) {
  std::vector<Story> stories;
  for (uint16_t i = 0; i < 21; ++i) stories.push_back({.seq = i, .headline = "Story", .body = "Text\r\n"});
  constexpr uint64_t kRecordBytes = 20;
  stories[1].feed = 0;
  stories[2].feed = 77;
  sample::Write_Old_Database("old", stories, {.stories_per_pack = 7, .oldest_pack = 0});
  Patch_File("old/np0", kTextAt + 3 * kRecordBytes + 2, U16(19));  // the stored size
  Patch_File("old/np0", kTextAt + 4 * kRecordBytes + 9, "....");   // the empty line
  Patch_File("old/np0", 7 * 2, U16(6 * kRecordBytes + 3));         // the end of the last record
  Patch_File("old/header.np", kHeaderBytes, "\1");
  Patch_File("old/header.np", 2 * kHeaderBytes + kSegmentCountAt + 2, U16(6));

  Convert();

  const std::string log = Read_File("DB.LOG");
  for (const char* entry : {"Invalid feedId (0,1,0)", "Invalid feedId (0,2,77)", "Cannot read story (0,3) <rc=-4>",
                            "Cannot Make_Stybuf <rc=-1>", "Cannot read story (0,6) <rc=-4>",
                            "Cannot read story (2,5) <rc=-10>", "Total Number of stories = 14"}) {
    EXPECT_THAT(log, HasSubstr(entry));
  }
  Expect_Database(std::vector{stories[0], stories[5], stories[20]});
}

TEST_F(Conversion, TakesTheHeaderFromTheOldRecords) {
  std::vector<Story> stories{{.seq = 123, .profiles = {1, 2, 3}}, {.seq = 7}, {.seq = 9}};
  sample::Write_Old_Database("old", stories, {.stories_per_pack = 2, .oldest_pack = 0});
  const uint32_t now = ((((1995 - 1992) * 12 + 3) * 31 + 1) * 24 + 9) * 3600 + 30 * 60;
  Patch_File("old/prfinfo.dat", 4, Bytes_Of(now) + Bytes_Of(now + 1) + Bytes_Of(0xFFFFFFFF));
  Patch_File("old/np0", kHeadlinesAt + kHeadlineRecordBytes + 7, std::string(121, 'x'));
  Patch_File("old/name.idx", 4, U16(4096));  // the first entry is that of the second story

  Convert();

  Open_Database();
  stories[0].profiles = {1};
  Expect_Stored({0, 0}, stories[0]);
  Expect_Stored({0, 2}, stories[2]);
  const STORYHDR second = Stored_Header({0, 1});
  EXPECT_EQ(Field_Text(second.headline, kHeadlineBytes), std::string(120, 'x'));
  EXPECT_EQ(uint32_t{second.story_key}, 1);
}

TEST_F(Conversion, TheLastOfEachSwitchHolds) {
  sample::Write_Old_Database("old", std::vector<Story>{{.headline = "Flight 747 lands"}});
  EXPECT_THAT(Convert({"+n", "-N", "-V", "+v"}), HasSubstr("(0/0)A >>Flight 747 lands<<\n"));
  EXPECT_THAT(Convert({"-N", "+N", "+V", "-V"}), Not(HasSubstr(">>")));
  EXPECT_THAT(Convert({"+V"}), HasSubstr("(0/2)  >>Flight 747 lands<<\n"));
  keep_numbers = 1;
  Open_Database();
  EXPECT_EQ(Find("KEY=(747)"), (std::vector<STORYADDR>{{0, 1}, {0, 2}}));
}

TEST_F(Conversion, NeedsAFeedMapOnlyForAStory) {
  fs::remove("userdat.db");
  sample::Write_Old_Database("old", {});
  EXPECT_THAT(Convert(), AllOf(HasSubstr("Quick Save at Exit (count=0)"), HasSubstr("Total Number of stories = 0")));
  sample::Write_Old_Database("old", sample::Wire_Stories(1));
  EXPECT_THAT(Convert({}, kExitFailed),
              AllOf(HasSubstr("No feed map: userdat.db is missing or empty"), Not(HasSubstr("Conversion Finished"))));
}

TEST_F(Conversion, EndsOnOldFilesThatCannotBeUsed) {
  constexpr uint64_t kRemove = -1;
  const struct {
    const char* file;
    uint64_t offset;
    std::string bytes;  // empty: the file is cut there
    const char* message;
  } cases[] = {
      {"config.np", kRemove, "", "Cannot open old configuration file"},
      {"config.np", 2, "", "Cannot read old configuration file"},
      {"config.np", 0, "\7", "Wrong Version of old database"},
      {"config.np", 1, U16(0), "Invalid old pack count (0)"},
      {"prfinfo.dat", kRemove, "", "Cannot open old prfinfo"},
      {"prfinfo.dat", 4095, "", "Cannot read old prfinfo"},
      {"curperm.np", kRemove, "", "Cannot open old curperm"},
      {"curperm.np", 1, "", "Cannot read old curperm"},
      {"curperm.np", 0, U16(1), "Invalid old current pack (1)"},
      {"name.idx", kRemove, "", "Cannot open Old Nameindx file"},
      {"name.idx", 16383, "", "Cannot read old Nameindx"},
      {"header.np", kRemove, "", "Cannot open Old Header file"},
      {"header.np", kHeaderBytes - 1, "", "Cannot read old Pack Header"},
      {"header.np", kStoryCountAt, U16(4097), "Invalid story count (4097)"},
      {"header.np", kSegmentCountAt, U16(66), "Invalid segment count (66)"},
      {"np0", kRemove, "", "Cannot open Old Newspack"},
      {"np0", kHeadlinesAt - 1, "", "Cannot read old Mapoffset"},
      {"np0", kHeadlinesAt + 502 * kHeadlineRecordBytes - 1, "", "Cannot read hdlbuf"},
  };
  for (const auto& [file, offset, bytes, message] : cases) {
    sample::Write_Old_Database("old", sample::Wire_Stories(3), kFromPack0);
    const fs::path path = fs::path("old") / file;
    if (offset == kRemove) {
      fs::remove(path);
    } else {
      bytes.empty() ? fs::resize_file(path, offset) : Patch_File(path, offset, bytes);
    }
    Convert({}, kExitFailed);
    EXPECT_THAT(Read_File("DB.LOG"), HasSubstr(message));
  }
}

TEST_F(Conversion, EndsOnABadCommandLineOrANewDatabaseThatDoesNotOpen) {
  const auto expect = [](const std::vector<std::string>& command, int exit_code, const char* message) {
    const Outcome outcome = Run_Program(command);
    EXPECT_EQ(outcome.exit_code, exit_code);
    EXPECT_THAT(outcome.output, HasSubstr(message));
  };
  expect({CORVANE}, kExitFailed, " <old database directory> [+/- N] [+/- V]!\n");
  expect({CORVANE, std::string(66, 'd')}, kExitFailed, "Cannot open old configuration file");
  expect({CORVANE, std::string(67, 'd')}, kExitFailed, "Input directory Too long");
  const Child holder = Start_Holder();
  expect({CORVANE, "old"}, 1, "is in use by another process\n");
  EXPECT_THAT(Read_File("DB.LOG"), HasSubstr("Setup Failed(-8)"));
  Kill(holder);
  fs::remove("core.dic");
  expect({CORVANE, "old"}, 1, "Setup Failed(-8)");
}

}  // namespace
