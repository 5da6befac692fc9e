/*
 * Checks that a hold on a directory shuts out every other one, whatever name is used and whichever
 * process asks, and that it ends with its holder. Children take holds and are killed or forked at
 * awkward moments, and a fresh child then tries the directory again through Hold_In_Child.
 */
#include "platform/hold.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/support/child.h"
#include "tests/support/forks.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Holds = ScratchTest;

// Tries the hold in a new process and brings the status back as its exit code. The child never
// lets go, so a hold it gets must end with it.
os::Status Hold_In_Child(const std::string& directory) {
  return os::Status(Run_Child([&] {
                      os::HoldId held;
                      std::_Exit(os::Hold_Directory(directory, &held));
                    }).exit_code);
}

TEST_F(Holds, KeepOutEveryOtherHoldOfTheDirectoryByAnyName) {
  fs::create_directory("d");
  fs::create_directory_symlink(Path("d"), "link");
  os::HoldId held, again;
  ASSERT_EQ(os::Hold_Directory("d", &held), os::kOk);
  for (const std::string& name : {"d"s, "d/"s, "./d/."s, Path("d"), "link"s}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(os::Hold_Directory(name, &again), os::kInUse);
    EXPECT_EQ(Hold_In_Child(name), os::kInUse);
  }
  EXPECT_EQ(os::Hold_Directory("nowhere", &again), os::kFileNotFound);
  os::Let_Go(held);
  EXPECT_EQ(Hold_In_Child("link"), os::kOk);
}

TEST_F(Holds, EndWithTheirProcessAndAreNotPassedOn) {
  fs::create_directory("d");
  // The holder's descendants read this until the test ends, and so outlive the holder.
  int keep[2];
  // Close-on-exec keeps the write end out of the started program, which would otherwise never see
  // the end of its own input.
  ASSERT_EQ(pipe2(keep, O_CLOEXEC), 0);
  const auto outlive = [&] {
    char byte;
    // With its own copy of the write end open, the read below could not end when the test closes
    // the last one.
    close(keep[1]);
    std::_Exit(read(keep[0], &byte, 1));
  };
  const struct {
    const char* what;
    std::function<void()> after_the_hold;
    bool is_killed = true;
  } cases[] = {
      {"its exit", [] {}, false},
      {"its death", [] {}},
      {"a child that it forked",
       [&] {
         if (fork() == 0) outlive();
       }},
      {"a program that it started",
       [&] {
         posix_spawn_file_actions_t actions;
         posix_spawn_file_actions_init(&actions);
         // The copy on standard input is not closed on exec, so cat blocks on it and outlives the
         // holder.
         posix_spawn_file_actions_adddup2(&actions, keep[0], STDIN_FILENO);
         char* argv[] = {const_cast<char*>("cat"), nullptr};
         pid_t program;
         EXPECT_EQ(posix_spawn(&program, "/bin/cat", &actions, nullptr, argv, environ), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const Child holder = Start_Child([&] {
      os::HoldId held;
      EXPECT_EQ(os::Hold_Directory("d", &held), os::kOk);
      c.after_the_hold();
      // Sent only after the hold is taken and the descendant started, so that the parent cannot
      // kill the holder too early.
      EXPECT_EQ(write(ready[1], "", 1), 1);
      if (c.is_killed) pause();
    });
    // Without this, the read below would wait for ever if the holder died before it wrote.
    close(ready[1]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // A killed holder gives 128 + 9 = 137, while the one that exits by itself gives 0.
    EXPECT_EQ((c.is_killed ? Kill(holder) : Finish(holder)).exit_code, c.is_killed ? 128 + SIGKILL : 0);
    EXPECT_EQ(Hold_In_Child("d"), os::kOk);
  }
  // Closes the last write end, at which the descendants reach the end of their input and finish.
  close(keep[1]);
}

// A child forked at any moment of a hold, the first one included, neither waits for the parent nor keeps its lock.
TEST_F(Holds, PassToNoChildForkedWhileTheyAreTaken) {
  fs::create_directory("d");
  const std::string directory = Path("d");
  const auto hold_and_let_go = [&] {
    os::HoldId held;
    if (os::Hold_Directory(directory, &held) == os::kOk) os::Let_Go(held);
  };
  // Each child counts the descriptors it has on the directory. All 400 must answer 0, since a
  // single inherited one could keep the lock after the parent has let go.
  const ForkRace race = Fork_Beside(
      hold_and_let_go, [&] { return Descriptors_Of(directory.c_str()); }, 400);
  EXPECT_EQ(race.hung, 0);
  EXPECT_EQ(std::count(race.codes.begin(), race.codes.end(), 0), 400);
}

}  // namespace
