/*
 * Checks how the database finds its files: directories come from the environment and from
 * data.dir, each file is looked up in them, and the files are opened where they were found.
 * Get_Db_Dirs leaves its result in global tables that the later calls use, so the tests run it
 * before Check_Db_Files. Calls that print run in a child process, which captures their output and
 * keeps their opened files out of the test. The configuration file and the compression options are
 * tested on their own.
 */
#include "store/file_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "store/config.h"
#include "store/errors.h"
#include "store/file_slots.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Names = std::vector<std::string>;

// Each test starts in a scratch directory with "one" as the main directory. A test that needs the
// database files there must create them itself.
class FileSet : public ScratchTest {
 protected:
  FileSet() {
    for (const char* directory : {"one", "two"}) fs::create_directory(directory);
    setenv("NPDIR", "one", 1);
  }

  // The pack files go to a second directory.
  void Spread_Files() {
    for (int file = 0; file < 29; ++file) Write_File((file < 25 ? "one/"s : "two/"s) + db_file_names[file], "");
    Write_File("one/data.dir", "two\r\n");
    // The new data.dir takes effect only once the directories are read again.
    ASSERT_EQ(Get_Db_Dirs(), 0);
  }
};

// Set 0 is the main database and set 1 the backup. Only the first NumDataDir entries of a set
// count, since entries from an earlier reading may lie behind them.
Names Directories(uint16_t set) { return {DataDir[set], DataDir[set] + NumDataDir[set]}; }

TEST_F(FileSet, TakesItsDirectoriesFromTheSettings) {
  // 66 characters are the most a directory may have; one more gives -10. A slash is added without
  // a look at the end, so "two/" becomes "two//". In the last row the main set is already filled
  // when the backup fails.
  const std::string longest(66, 'x');
  const struct {
    std::string npdir, backup;
    uint16_t mode;
    int rc;
    Names main_set, backup_set;
  } cases[] = {
      {longest, "two/", 0, 0, {longest + "/"}, {"two//"}},
      {"one", "", 0, 0, {"one/"}, {}},
      {"one", "two", 2, 0, {"one/"}, {}},
      {"", "two", 0, -1, {}, {}},
      {longest + "x", "", 0, -1, {}, {}},
      {"one", longest + "x", 0, -1, {"one/"}, {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.npdir + " and " + row.backup);
    setenv("NPDIR", row.npdir.c_str(), 1);
    setenv("BACKUP", row.backup.c_str(), 1);
    db_mode = row.mode;
    // These globals outlive a row, so without the reset a row could pass on the result of the one
    // before.
    backup_db = db_errno = 0;
    EXPECT_EQ(Get_Db_Dirs(), row.rc);
    EXPECT_EQ(db_errno, row.rc ? -10 : 0);
    EXPECT_EQ(Directories(0), row.main_set);
    EXPECT_EQ(Directories(1), row.backup_set);
    EXPECT_EQ(backup_db, !row.backup_set.empty());
  }
}

TEST_F(FileSet, ReadsFurtherDirectoriesFromTheList) {
  // With "one/" these seven fill the set of eight, and an eighth line is an error. After any error
  // only "one/" is left, even if earlier lines such as "/first" were good. Empty lines and a bare
  // drive are passed over.
  const std::string longest(66, 'x'), seven = "/d1\r\n/d2\r\n/d3\r\n/d4\r\n/d5\r\n/d6\r\n/d7\r\n";
  const struct {
    std::string list;
    int rc;
    Names set;
  } cases[] = {
      {"\r\nD:\r\n/ab\r\n\n" + longest + "\r\n", 0, {"one/", "/ab/", longest + "/"}},
      {seven, 0, {"one/", "/d1/", "/d2/", "/d3/", "/d4/", "/d5/", "/d6/", "/d7/"}},
      {seven + "/d8\r\n", -1, {"one/"}},
      {longest + "x\r\n", -1, {"one/"}},
      {"/first\r\n/unended", -1, {"one/"}},
      {"/bare/line/feed\n", -1, {"one/"}},
  };
  for (const auto& row : cases) {
    Write_File("one/data.dir", row.list);
    EXPECT_EQ(Get_Db_Dirs(), row.rc) << row.list;
    EXPECT_EQ(Directories(0), row.set);
  }
}

TEST_F(FileSet, NamesTheFirstMissingOrDoubledFile) {
  Spread_Files();
  const auto complaint = [](int reason) {
    return In_Child([=] {
      EXPECT_EQ(Check_Db_Files(0), -1);
      EXPECT_EQ(db_errno, reason);
    });
  };
  // Two files are missing, but the check stops at the first, np2.
  fs::remove("two/np2");
  fs::remove("two/np3");
  EXPECT_EQ(complaint(-1), "-- ERROR -- Missing np2 file in Main Database!\n");
  // Mode 4 silences the message about a missing file, while the result and the error code stay the
  // same.
  db_mode = 4;
  EXPECT_EQ(complaint(-1), "");
  Write_File("two/time.idx", "");
  // np2 is still missing, yet the duplicate is reported: time.idx comes before the pack files in
  // the list, and mode 4 does not silence this message.
  EXPECT_EQ(complaint(-21), "-- ERROR -- duplicate time.idx file in Main Database!\n");
}

TEST_F(FileSet, FindsEveryFileTwiceInADirectoryThatTheListNamesAgain) {
  for (int file = 0; file < 29; ++file) Write_File("one/"s + db_file_names[file], "");
  fs::create_directory_symlink("one", "alias");
  // Directories are not compared, so a repeated one yields every file twice, whether it is spelled
  // alike, differently, as a full path or through a symbolic link.
  for (const std::string& again : {"one/"s, "./one"s, Path("one"), Path("alias")}) {
    Write_File("one/data.dir", again + "\r\n");
    ASSERT_EQ(Get_Db_Dirs(), 0);
    const std::string output = In_Child([] {
      EXPECT_EQ(Check_Db_Files(0), -1);
      EXPECT_EQ(db_errno, -21);
    });
    EXPECT_EQ(output, "-- ERROR -- duplicate curperm.np file in Main Database!\n") << again;
  }
}

TEST_F(FileSet, OpensEachFileWhereItLies) {
  Spread_Files();
  ASSERT_EQ(Check_Db_Files(0), 0);
  const auto open_without_server_files = [] {
    // The 1 leaves out the server files, whose slots then have no stream, but their mutexes are
    // created all the same. With 0 the call fails here because those files do not exist.
    EXPECT_EQ(Open_Db_Files("rb+", 1), 0);
    EXPECT_EQ(query_dat_slot->stream, nullptr);
    EXPECT_TRUE(query_dat_slot->mutex && userfeed_mtx && userprf_mtx);
    EXPECT_EQ(Open_Pack_File(2, "rb+"), 0);
    EXPECT_EQ(file_slot[3].stream->path, "one/header.np");
    EXPECT_EQ(pack_slot[2].stream->path, "two/np2");
    Close_All_Files();
  };
  EXPECT_EQ(In_Child(open_without_server_files), "Opening Data files\n");
  const auto miss_server_files = [] {
    EXPECT_EQ(Open_Db_Files("rb+", 0), -1);
    EXPECT_EQ(db_errno, -8);
  };
  EXPECT_EQ(In_Child(miss_server_files), "Opening Server files\n");
}

TEST_F(FileSet, RefusesABadConfiguration) {
  EXPECT_EQ(Read_Config(), -1);
  EXPECT_EQ(db_errno, -8);
  // The first byte must be 7, the second between 4 and 0x80, and the third 0 in these cases. The s
  // suffix keeps the zero bytes, which a plain literal would end at, so "\7\4"s really is a byte
  // too short.
  const std::pair<std::string, int> cases[] = {{"\7\4\0"s, 0},   {"\7\x80\0"s, 0},   {"\7\4"s, -4},   {"\5\4\0"s, -3},
                                               {"\7\3\0"s, -10}, {"\7\x81\0"s, -10}, {"\7\4\1"s, -10}};
  for (const auto& [bytes, reason] : cases) {
    Write_File("config.np", bytes);
    db_errno = 0;
    EXPECT_EQ(Read_Config(), reason ? -1 : 0);
    EXPECT_EQ(db_errno, reason) << testing::PrintToString(bytes);
  }
  Arm_Fault({{os::FileOp::kWrite}});
  EXPECT_EQ(Write_Config(), -1);
  EXPECT_EQ(db_errno, -5);
}

TEST_F(FileSet, ReadsCompressionLettersFromTheSixthCharacterOn) {
  // P is the fifth character and is ignored; T is the sixth and counts. The number is read from
  // the front.
  setenv("COMPOPTIONS", "12  PT", 1);
  Read_Compoptions();
  EXPECT_TRUE(comp_options_given && comp_opt_t && !comp_opt_p);
  EXPECT_EQ(comp_value, 12);
}

}  // namespace
