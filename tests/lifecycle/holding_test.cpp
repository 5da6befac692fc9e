// One database, one process: an open holds the database until its process ends.
#include <gmock/gmock.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <thread>

#include "lifecycle/open.h"
#include "lifecycle/saving.h"
#include "search/bitmap_ids.h"
#include "store/errors.h"
#include "tests/support/database.h"
#include "tests/support/forks.h"

namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

class Holding : public DatabaseTest {
 protected:
  Holding() { Create_Database(); }
};

// The slash is added to the name as given, so ./data/ is reported as ./data//.
std::string In_Use(const std::string& set, const std::string& directory) {
  return set + " Database in " + directory + "/ is in use by another process";
}

// As the log echoes an error on standard output.
std::string Shown(const std::string& error) { return "--ERROR--  " + error + "\n"; }

TEST_F(Holding, OfTwoProcessesThatOpenAtOnceOnlyOneAddsAndSaves) {
  constexpr int kRounds = 50, kStories = 3;
  // Runs in both children at once; what it prints tells the test which of them was refused and how
  // the save ended.
  const auto open_add_save = [] {
    if (Load_All_Db_Mem(0) != 0) {
      std::printf("refused with %d\n", db_errno);
      return;
    }
    for (int i = 0; i < kStories; ++i) Add_Story({.headline = "Q22"});
    std::printf("saved with %d\n", Save_DB(0));
  };
  // The whole output is compared with this, so a refused open must not have printed even its first
  // step.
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
    // Two would mean that both held the database, none that they shut each other out.
    EXPECT_EQ(saved, 1) << outcomes[0].output << outcomes[1].output;
  }
  In_Child([] {
    Open_Database();
    // Fifty rounds of three stories make 150; another count would show a story lost or one saved
    // by a refused process.
    const Addresses stored = Stories_Of(kAllStoriesId);
    EXPECT_EQ(stored.size(), size_t{kRounds * kStories});
    for (const STORYADDR at : stored) Expect_Stored(at, {.headline = "Q22"});
  });
}

TEST_F(Holding, ASecondOpenInTheSameProcessIsRefusedAndTakesNothing) {
  const std::string output = In_Child([] {
    Open_Database();
    // Bytes in use on the heap. The refused open may add less than 64 KB to them, so it cannot
    // have kept large tables of its own.
    const size_t in_use = mallinfo2().uordblks;
    EXPECT_EQ(Load_All_Db_Mem(0), -1);
    EXPECT_EQ(db_errno, kErrOpen);
    EXPECT_LT(mallinfo2().uordblks, in_use + 0x10000);
    // The first open must still work after the second was refused.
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
  // The holder starts with this environment, so it holds data as the Main set, backup as the
  // Backup set and the working directory for the server files.
  const Child holder = Start_Holder();
  Inventory before = Take_Inventory(true);
  before.erase("./DB.LOG");

  // Names the held directories in other spellings, through a link and in the other role: the
  // Backup set as Main and the Main set as Backup.
  const struct {
    const char *npdir, *backup;
    std::string refusal;
  } cases[] = {
      {"data", nullptr, Shown(In_Use("Main", "data"))},
      {"./data/", nullptr, Shown(In_Use("Main", "./data/"))},
      {"alias", nullptr, Shown(In_Use("Main", "alias"))},
      {"backup", nullptr, Shown(In_Use("Main", "backup"))},
      {"empty", "data", Shown(In_Use("Backup", "data"))},
      // Another database would share its config.np and its server files.
      {"empty", nullptr, Shown(In_Use("Server", "."))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.npdir);
    setenv("NPDIR", c.npdir, 1);
    // Without this the children would inherit BACKUP as the holder had it, or from the case
    // before.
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

  // A killed process runs no more code of its own, so its holds must end without its help. The
  // alias then opens the directory that was refused before.
  EXPECT_EQ(Kill(holder).exit_code, 128 + SIGKILL);
  setenv("NPDIR", "alias", 1);
  unsetenv("BACKUP");
  In_Child(Open_Database);
}

TEST_F(Holding, NoChildForkedWhileTheDatabaseOpensHangsOrKeepsAHold) {
  constexpr int kProcesses = 10, kForks = 300;
  for (int process = 0; process < kProcesses; ++process) {
    // A process can open only once, so each race needs a new one.
    In_Child([&] {
      std::atomic<bool> started = false;
      int answer = -1;
      const std::string data = Path("data");
      const ForkRace race = Fork_Beside(
          [&] {
            // Only the first call opens; a second would be refused and would overwrite the answer
            // of the first.
            if (!started.exchange(true)) answer = Load_All_Db_Mem(0);
          },
          [&] { return Holds_Of(data.c_str()) + Holds_Of("."); }, kForks);
      EXPECT_EQ(answer, 0);
      // The opener has one hold on the data directory and one on the working directory, while a
      // forked child must have none.
      EXPECT_EQ(Holds_Of(data.c_str()) + Holds_Of("."), 2);
      EXPECT_EQ(race.hung, 0);
      EXPECT_EQ(std::count(race.codes.begin(), race.codes.end(), 0), kForks);
    });
  }
}

TEST_F(Holding, ABackupSetThatIsTheMainSetIsRefusedBeforeAnythingIsWritten) {
  constexpr int kStories = 5;
  In_Child([] {
    Open_Database();
    for (int i = 0; i < kStories; ++i) Add_Story({.headline = "Q22"});
    EXPECT_EQ(Save_DB(0), 0);
  });
  fs::create_directory_symlink(Path("data"), "alias");
  fs::create_directory("other");
  fs::copy("data", "backup");
  // Removed before the inventory is taken, so `before` has no log and the one written by the
  // refused opens is the only difference to strike out.
  std::filesystem::remove("DB.LOG");
  Inventory before = Take_Inventory(true);
  // A Backup set shares a directory with the Main set also through its data.dir.
  Write_File("other/data.dir", Path("backup") + "\r\n" + Path("data") + "\r\n");
  // The last case is no other name for the Main directory: its data.dir lists that directory
  // beside another one.
  const struct {
    const char* backup;
    std::string shared;
  } cases[] = {{"data", "data/"}, {"./data/", "./data//"}, {"alias", "alias/"}, {"other", Path("data") + "/"}};
  const std::string main = Path("data") + "/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backup);
    setenv("BACKUP", c.backup, 1);
    // Killed, as after an open that went on to its end, before any checkpoint.
    EXPECT_EQ(Run_Child([] {
                EXPECT_EQ(Load_All_Db_Mem(0), -1);
                EXPECT_EQ(db_errno, kErrDuplicateFile);
                // SIGKILL throws away what stdio still buffers, so the output compared below has
                // to be written out first.
                std::fflush(stdout);
                std::raise(SIGKILL);
              }).output,
              Shown("Backup Database in " + c.shared + " is the Main Database in " + main));
  }
  Inventory after = Take_Inventory();
  EXPECT_EQ(after.erase("./DB.LOG"), 1u);
  // Written after the first inventory, so it counts as new here.
  EXPECT_EQ(after.erase("./other/data.dir"), 1u);
  EXPECT_TRUE(after == before);
  unsetenv("BACKUP");
  In_Child([] {
    Open_Database();
    EXPECT_EQ(Stories_Of(kAllStoriesId).size(), size_t{kStories});
  });
}

TEST_F(Holding, OfThreadsThatOpenAtOnceOnlyOneOpensAndTheOthersAreToldWhy) {
  constexpr int kRounds = 50, kThreads = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string output = In_Child([] {
      std::latch start(kThreads);
      std::pair<int, int> answers[kThreads];
      const auto open = [&](std::pair<int, int>* answer) {
        // No thread goes on before all four have arrived, the child's main thread included, so the
        // opens start together.
        start.arrive_and_wait();
        answer->first = Load_All_Db_Mem(0);
        answer->second = db_errno;
      };
      std::vector<std::thread> others;
      for (int i = 1; i < kThreads; ++i) others.emplace_back(open, &answers[i]);
      open(&answers[0]);
      for (std::thread& other : others) other.join();
      EXPECT_EQ(std::ranges::count(answers, 0, &std::pair<int, int>::first), 1);
      EXPECT_EQ(std::ranges::count(answers, std::pair(-1, kErrOpen)), kThreads - 1);
      Add_Story({.headline = "Q22"});
      EXPECT_EQ(Save_DB(0), 0);
    });
    EXPECT_THAT(output, HasSubstr(Shown("Database already opened by this process")));
    // The process that holds the database is the losers' own, so they must not blame another one.
    EXPECT_THAT(output, Not(HasSubstr("another process")));
  }
  In_Child([] {
    Open_Database();
    EXPECT_EQ(Stories_Of(kAllStoriesId).size(), size_t{kRounds});
  });
}

TEST_F(Holding, AnOpenAfterAFailedOneIsRefusedAsSuch) {
  fs::create_directory("empty");
  // Before the hold and after it.
  for (const char* npdir : {"", "empty"}) {
    SCOPED_TRACE(npdir);
    setenv("NPDIR", npdir, 1);
    const std::string output = In_Child([] {
      EXPECT_EQ(Load_All_Db_Mem(0), -1);
      // The directory is a good one now, so this refusal can only come from the failure before.
      setenv("NPDIR", "data", 1);
      EXPECT_EQ(Load_All_Db_Mem(0), -1);
      EXPECT_EQ(db_errno, kErrOpen);
    });
    EXPECT_THAT(output, EndsWith(Shown("Database failed to open before in this process")));
  }
  EXPECT_THAT(Read_File("DB.LOG"), HasSubstr(" --ERROR--  Database failed to open before in this process\r\n"));
}

TEST_F(Holding, ADirectoryThatCannotBeHeldIsRefusedWithTheSystemsReason) {
  // A link that points to itself cannot be resolved, so the open fails with the system's own
  // message for too many links.
  fs::create_directory_symlink("loop", "loop");
  setenv("NPDIR", "loop", 1);
  const std::string output = In_Child([] {
    EXPECT_EQ(Load_All_Db_Mem(0), -1);
    EXPECT_EQ(db_errno, kErrOpen);
  });
  EXPECT_EQ(output, Shown("Cannot lock Main Database in loop/: Too many levels of symbolic links"));
}

}  // namespace
