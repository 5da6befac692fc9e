#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/fork_handlers.h"
#include "tests/support/child.h"
#include "tests/support/endings.h"
#include "tests/support/forks.h"

namespace {

TEST(Process, ExitRoutinesRunOnceAndBeforeTheFlush) {
  for (const bool abruptly : {false, true}) {
    const Outcome outcome = Run_Child([&] {
      os::Add_Exit_Routine([](uint32_t) { std::printf("first"); });
      os::Add_Exit_Routine([](uint32_t) { std::printf("second "); });
      if (abruptly) os::End_Process(-1);
    });
    EXPECT_EQ(outcome.exit_code, abruptly ? 255 : 0);
    EXPECT_EQ(outcome.output, "second first");
  }
}

// The child's exit finds the end of its parent under way, and the lock of the exit routines taken.
TEST(Process, AChildForkedWhileTheProcessEndsEndsByItself) {
  for (const bool abruptly : {false, true}) {
    const Outcome outcome = Run_Child([&] {
      os::Add_Exit_Routine([](uint32_t) {
        const pid_t child = fork();
        if (child == 0) std::exit(3);
        int status = 0;
        for (int ms = 0; waitpid(child, &status, WNOHANG) == 0; ++ms) {
          if (ms == 5000) kill(child, SIGKILL);
          usleep(1000);
        }
        std::printf("%d", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      });
      if (abruptly) os::End_Process(0);
    });
    EXPECT_EQ(outcome.output, "3");
  }
}

// The words, or the undo, end the process by another signal while they run.
TEST(Process, AnEndInTheLastWordsOrTheUndoTakesItsCourse) {
  const struct {
    const char* how;
    std::function<void()> end;
  } cases[] = {
      {"words that abort",
       [] {
         os::Before_Sudden_End(std::abort);
         Await_End_By(SIGQUIT);
       }},
      {"words that abort, with signals together",
       [] {
         os::Before_Sudden_End(std::abort);
         Signal_Together({SIGQUIT, SIGUSR1, SIGQUIT, SIGUSR2});
       }},
      {"an undo that aborts, at End_Process",
       [] {
         os::Change_Until_End(std::abort, [] {});
         os::End_Process(0);
       }},
      {"an undo that aborts, at a signal",
       [] {
         os::Before_Sudden_End([] {});
         os::Change_Until_End(std::abort, [] {});
         Await_End_By(SIGQUIT);
       }},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 5; ++round) {
      const Outcome outcome = Finish_Within(Start_Child([&] {
                                              Usual_Actions({SIGQUIT, SIGUSR1, SIGUSR2, SIGABRT});
                                              c.end();
                                            }),
                                            10);
      ASSERT_EQ(outcome.exit_code, 128 + SIGABRT) << c.how << ", round " << round << ": " << outcome.output;
    }
  }
}

// A signal sent to the process group reaches a child at any moment of its fork, also before it has begun anew, while
// its parent is in the middle of a change.
TEST(Process, AChildSignalledDuringItsForkDoesNotWaitForItsParent) {
  constexpr int kForks = 500;
  const Outcome outcome = Run_Child([] {
    os::Catch_Signal(SIGUSR2, [](int) {});
    std::thread([] {
      os::Change_Until_End([] {}, [] { std::this_thread::sleep_for(std::chrono::seconds(30)); });
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const ForkRace race = Fork_Beside([] { kill(0, SIGUSR2); }, [] { return 0; }, kForks);
    EXPECT_EQ(race.hung, 0);
    EXPECT_EQ(int(race.codes.size()), kForks - race.hung);
    std::_Exit(testing::Test::HasFailure() ? kExitExpectationFailed : 0);
  });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
}

// The exit lets go of the fork handlers that a program added, while another thread is in the middle of a fork. A slow
// handler of the test's own, which stays, holds that fork there.
TEST(Process, AnExitBesideAForkEndsAsAnyExit) {
  for (int round = 0; round < 150; ++round) {
    const Outcome outcome = Run_Child([&] {
      os::Add_Fork_Handlers([] { usleep(2000); }, nullptr, nullptr);
      std::thread([] {
        for (;;) {
          if (fork() == 0) _exit(0);
          while (wait(nullptr) > 0) {
          }
        }
      }).detach();
      usleep(round % 5 * 500);
      Leave_Leaks_Unchecked();
      std::exit(0);
    });
    ASSERT_EQ(outcome.exit_code, 0) << "round " << round << ": " << outcome.output;
  }
}

TEST(Process, TheFileLimitIsRaisedButNeverLowered) {
  rlimit limit{50, 200};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(os::Raise_File_Limit(150), os::kOk);
  EXPECT_EQ(os::Raise_File_Limit(60), os::kOk);
  EXPECT_NE(os::Raise_File_Limit(201), os::kOk);
  getrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_EQ(limit.rlim_cur, 150u);
}

}  // namespace
