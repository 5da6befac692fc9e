// One database, one process: an open holds the database until its process ends.
#include <gmock/gmock.h>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "lifecycle/open.h"
#include "lifecycle/saving.h"
#include "search/bitmap_ids.h"
#include "store/errors.h"
#include "tests/support/database.h"

namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;

class Holding : public DatabaseTest {
 protected:
  Holding() { Create_Database(); }
};

std::string In_Use(const std::string& set, const std::string& directory) {
  return set + " Database in " + directory + "/ is in use by another process";
}

// As the log echoes an error on standard output.
std::string Shown(const std::string& error) { return "--ERROR--  " + error + "\n"; }

TEST_F(Holding, OfTwoProcessesThatOpenAtOnceOnlyOneAddsAndSaves) {
  constexpr int kRounds = 50, kStories = 3;
  const auto open_add_save = [] {
    if (Load_All_Db_Mem(0) != 0) {
      std::printf("refused with %d\n", db_errno);
      return;
    }
    for (int i = 0; i < kStories; ++i) Add_Story({.headline = "Q22"});
    std::printf("saved with %d\n", Save_DB(0));
  };
  const std::string refused = Shown(In_Use("Main", Path("data"))) + "refused with -8\n";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::vector<Outcome> outcomes = Run_Together({open_add_save, open_add_save});
    int saved = 0;
    for (const Outcome& outcome : outcomes) {
      EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
      if (outcome.output == refused) continue;
      EXPECT_THAT(outcome.output, EndsWith("saved with 0\n"));
      ++saved;
    }
    EXPECT_EQ(saved, 1) << outcomes[0].output << outcomes[1].output;
  }
  In_Child([] {
    Open_Database();
    const Addresses stored = Stories_Of(kAllStoriesId);
    EXPECT_EQ(stored.size(), size_t{kRounds * kStories});
    for (const STORYADDR at : stored) Expect_Stored(at, {.headline = "Q22"});
  });
}

TEST_F(Holding, ASecondOpenInTheSameProcessIsRefusedAndTakesNothing) {
  const std::string output = In_Child([] {
    Open_Database();
    const size_t in_use = mallinfo2().uordblks;
    EXPECT_EQ(Load_All_Db_Mem(0), -1);
    EXPECT_EQ(db_errno, kErrOpen);
    EXPECT_LT(mallinfo2().uordblks, in_use + 0x10000);
    Add_Story({.headline = "Q22"});
    EXPECT_EQ(Save_DB(0), 0);
  });
  EXPECT_THAT(output, HasSubstr("Finished!\n" + Shown("Database already opened by this process")));
  EXPECT_THAT(Read_File("DB.LOG"), HasSubstr(" --ERROR--  Database already opened by this process\r\n"));
  In_Child([] {
    Open_Database();
    EXPECT_EQ(Stories_Of(kAllStoriesId), (Addresses{{0, 0}}));
  });
}

TEST_F(Holding, EveryNameOfItsDirectoriesIsRefusedUntilItsProcessIsKilled) {
  fs::copy("data", "backup");
  setenv("BACKUP", Path("backup").c_str(), 1);
  fs::create_directory_symlink(Path("data"), "alias");
  fs::create_directory("empty");
  const Child holder = Start_Holder();
  Inventory before = Take_Inventory(true);
  before.erase("./DB.LOG");

  const struct {
    const char *npdir, *backup;
    std::string refusal;
  } cases[] = {
      {"data", nullptr, Shown(In_Use("Main", "data"))},   {"./data/", nullptr, Shown(In_Use("Main", "./data/"))},
      {"alias", nullptr, Shown(In_Use("Main", "alias"))}, {"backup", nullptr, Shown(In_Use("Main", "backup"))},
      {"empty", "data", Shown(In_Use("Backup", "data"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.npdir);
    setenv("NPDIR", c.npdir, 1);
    c.backup ? setenv("BACKUP", c.backup, 1) : unsetenv("BACKUP");
    EXPECT_EQ(In_Child([] {
                EXPECT_EQ(Load_All_Db_Mem(0), -1);
                EXPECT_EQ(db_errno, kErrOpen);
              }),
              c.refusal);
  }
  // Only the log, which says why, has changed.
  Inventory after = Take_Inventory();
  EXPECT_EQ(after.erase("./DB.LOG"), 1u);
  EXPECT_TRUE(after == before);
  EXPECT_THAT(Read_File("DB.LOG"), HasSubstr(" --ERROR--  " + In_Use("Backup", "data") + "\r\n"));

  EXPECT_EQ(Kill(holder).exit_code, 128 + SIGKILL);
  setenv("NPDIR", "alias", 1);
  In_Child(Open_Database);
}

}  // namespace
