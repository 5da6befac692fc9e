#include "services/registration.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "services/log.h"
#include "services/segments.h"
#include "services/semaphores.h"
#include "services/system_info.h"
#include "tests/support/child.h"
#include "tests/support/endings.h"
#include "tests/support/forks.h"
#include "tests/support/news_system.h"
#include "tests/support/scratch.h"
#include "tests/support/terminal.h"

namespace {

using testing::EndsWith;

constexpr uint32_t kOtherPid = 0x7FFFFFF0;
constexpr unsigned kPatienceSeconds = 20;

class Registration : public ScratchTest {
 protected:
  void Register(uint16_t proc_no = 4) {
    alarm(kPatienceSeconds);
    uint16_t table;
    ASSERT_EQ(Register_Process(proc_no, &table), 0);
    EXPECT_EQ(news_.Pid(proc_no), uint32_t(getpid()));
  }

  NewsSystem news_;
};

// Standard output becomes a pipe that nobody reads.
void Lose_The_Reader() {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[0]);
  close(ends[1]);
}

// True once the main thread of the process waits in a write to its standard output.
bool Awaits_Room_For_Output(pid_t process) {
  for (unsigned tries = 0; tries < kPatienceSeconds * 1000; ++tries) {
    std::string call;  // the number of the system call and its arguments
    std::getline(std::ifstream("/proc/" + std::to_string(process) + "/syscall"), call);
    if (call.starts_with("1 0x1 ")) return true;
    usleep(1000);
  }
  return false;
}

std::set<std::string> Shared_Files() {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("TALVERON_SHM"))) {
    files.insert(entry.path().filename());
  }
  return files;
}

// Returns once another thread runs, to repeat the work for ever.
void Keep_Busy(const std::function<void()>& work) {
  std::atomic<bool> started = false;
  std::thread([&started, work] {
    for (started = true;;) work();
  }).detach();
  while (!started) std::this_thread::yield();
}

TEST_F(Registration, TheSlotIsHeldUntilTheProcessEnds) {
  news_.Pid(3) = news_.Pid(5) = kOtherPid;
  const Outcome outcome = Run_Child([&] {
    news_.Pid(4) = getpid();  // its own id is no rival
    Register();
    EXPECT_TRUE(feed_tab && user_bmf && user_bmpid);
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(news_.Pid(4), 0u);
  EXPECT_EQ(news_.Pid(3), kOtherPid);
  EXPECT_EQ(news_.Pid(5), kOtherPid);
}

TEST_F(Registration, WithoutAProcessTableNothingIsDone) {
  os::Remove_Segment_Name(kProcessTableName);
  const Outcome outcome = Run_Child([] {
    uint16_t table = 1;
    EXPECT_EQ(Register_Process(4, &table), 2);
    EXPECT_EQ(table, 0);
    EXPECT_FALSE(feed_tab || user_bmf || user_bmpid);
    std::fflush(stdout);
    Await_End_By(SIGTERM);
  });
  EXPECT_EQ(outcome.exit_code, 128 + SIGTERM);
  EXPECT_EQ(outcome.output, "");
}

TEST_F(Registration, EachFailureHasItsMessageAndExitCode) {
  const std::string support = "Please Contact Talveron's support personnel\n";
  const std::string no_users = "Process Registration Error -- User Profile and Authorization Initialization(2)\n";
  const struct {
    const char* removed;  // and it stays so for the rows that follow
    uint16_t proc_no;
    int exit_code;
    std::string output;
  } cases[] = {
      {"", 0, 4, "Process Registration Error (87)\n" + support},
      {"", 17, 4, "Process Registration Error (87)\n" + support},
      {kUserProfileSegmentName, 4, 7, no_users},
      {kUserFeedSegmentName, 3, 7, no_users},
      {"", 16, 0, ""},
      {kFeedSegmentName, 4, 5, "Process Registration Error -- News Feeds Initializaton(2)\n" + support},
  };
  for (const auto& c : cases) {
    os::Remove_Segment_Name(c.removed);
    const Outcome outcome = Run_Child([&] { Register(c.proc_no); });
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.output, c.output);
    for (uint16_t proc_no = 1; proc_no <= 16; ++proc_no) EXPECT_EQ(news_.Pid(proc_no), 0u);
  }
}

TEST_F(Registration, OnlyF1LetsASecondInstanceRun) {
  const std::pair<const char*, int> cases[] = {{"\033OP", 0}, {"\033OQ", 6}, {"\033", 6}, {";", 6}, {"\003", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first));
    news_.Pid(4) = getpid();
    const Terminal terminal;
    const Outcome outcome = Run_Child([&] {
      terminal.Attach();
      terminal.Type_When_Asked(c.first);
      Register();
    });
    EXPECT_EQ(outcome.exit_code, c.second);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(terminal.Shown(), "This Program is Running in another Session\r\nHIT Any Key \r\n");
    EXPECT_EQ(news_.Pid(4), c.second == 0 ? 0u : getpid());
  }
}

TEST_F(Registration, OnlyALiveHolderKeepsTheNextOutAndWithoutATerminalItSaysSo) {
  const Outcome killed = Run_Child([&] {
    Register();
    Await_End_By(SIGKILL);
  });
  ASSERT_EQ(killed.exit_code, 128 + SIGKILL);
  const uint32_t dead = news_.Pid(4), alive = getpid();
  ASSERT_NE(dead, 0u);
  const struct {
    uint32_t holder;
    int exit_code;
    const char* output;
    uint32_t after;
  } cases[] = {
      {dead, 0, "", 0},
      {alive, 6, "This Program is Running in another Session\r\nHIT Any Key \r\n", alive},
  };
  for (const auto& c : cases) {
    news_.Pid(4) = c.holder;
    const Outcome outcome = Run_Child(
        [&] {
          std::freopen("/dev/null", "w", stdout);  // so that only standard error is seen
          Register();
        },
        "\033OP");  // F1 counts only at a terminal
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(news_.Pid(4), c.after);
  }
}

TEST_F(Registration, ASignalEndsABusyProcessCleanly) {
  constexpr int kEndings[] = {SIGINT, SIGTERM, SIGHUP};
  for (int round = 0; round < 18; ++round) {
    const int first = kEndings[round % 3], second = kEndings[round / 3 % 3];
    const std::string output = In_Child([&] {
      std::signal(SIGHUP, SIG_DFL);  // as from a terminal, and not under nohup
      Register();
      hLogSem = CreateMutexSem(0, 1, nullptr);
      Keep_Busy([] { Log_Error("waits for the lock for ever"); });
      Keep_Busy([] { std::printf("%s", std::string(100'000, '\0').c_str()); });
      Keep_Busy([] {
        uint16_t handle;
        Get_Shr_Seg(kProcessTableName, &handle);
        Free_Seg(handle);
      });
      std::printf("still in the buffer");
      std::fputs("also in a buffer", std::fopen("report", "w"));
      kill(getpid(), first);
      Await_End_By(second);
    });
    EXPECT_EQ(output, "still in the buffer");
    EXPECT_EQ(Read_File("report"), "also in a buffer");
    EXPECT_EQ(news_.Pid(4), 0u);
  }
}

TEST_F(Registration, UnderNohupAHangUpChangesNothing) {
  const std::string output = In_Child([&] {
    std::signal(SIGHUP, SIG_IGN);
    Register();
    kill(getpid(), SIGHUP);
    usleep(100'000);  // time enough for a handler to end the process
    std::printf("still running");
  });
  EXPECT_EQ(output, "still running");
  EXPECT_EQ(news_.Pid(4), 0u);
}

TEST_F(Registration, ASignalEndsAProcessWhoseOutputNobodyTakes) {
  for (const bool reader_is_gone : {false, true}) {
    In_Child([&] {
      Register();
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      dup2(ends[1], STDOUT_FILENO);
      if (reader_is_gone) {
        close(ends[0]);
        std::printf("still in the buffer");
      } else {
        Keep_Busy([] { std::printf("%1000d", 0); });
        for (pollfd room{STDOUT_FILENO, POLLOUT, 0}; poll(&room, 1, 0) > 0;) usleep(1000);
      }
      Await_End_By(reader_is_gone ? SIGINT : SIGTERM);
    });
    EXPECT_EQ(news_.Pid(4), 0u);
  }
}

TEST_F(Registration, ASignalInTheMiddleOfItLeavesNoSlotTaken) {
  for (int round = 0; round < 100; ++round) {
    In_Child([&] {
      alarm(kPatienceSeconds);
      std::signal(SIGINT, SIG_IGN);
      Keep_Busy([] { kill(getpid(), SIGINT); });
      uint16_t table;
      Register_Process(4, &table);
      Await_End_By(SIGINT);
    });
    ASSERT_EQ(news_.Pid(4), 0u) << round;
  }
}

TEST_F(Registration, AReaderThatLeavesEndsNothing) {
  const Outcome outcome = Run_Child([&] {
    Register();
    Lose_The_Reader();
    std::printf("that nobody reads");
    EXPECT_NE(std::fflush(stdout), 0);
    Log_Msg("written all the same", "INFO");
  });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_THAT(Read_File("DB.LOG"), EndsWith("--INFO--  written all the same\r\n"));
  EXPECT_EQ(news_.Pid(4), 0u);
}

TEST_F(Registration, BothProgramsOutliveAReaderThatLeaves) {
  for (const bool registered : {true, false}) {
    if (!registered) os::Remove_Segment_Name(kProcessTableName);
    for (const char* program : {BRINDEL, CORVANE}) {
      SCOPED_TRACE(program);
      const Outcome outcome = Run_Child([&] {
        Lose_The_Reader();
        execl(program, program, nullptr);
      });
      EXPECT_EQ(outcome.exit_code, kExitFailed);  // after the usage line, which nobody reads
      EXPECT_EQ(news_.Pid(4), 0u);
    }
  }
}

TEST_F(Registration, ASuddenEndFreesTheSlotAndKeepsItsSignal) {
  const struct {
    const char* how;
    int signal;
    void (*end)();
  } cases[] = {
      {"quit", SIGQUIT, [] { Await_End_By(SIGQUIT); }},
      {"abort", SIGABRT, [] { std::abort(); }},
      {"illegal instruction", SIGILL, [] { __builtin_trap(); }},
      {"page fault", SIGSEGV, Touch_A_Forbidden_Page},
      {"page fault of another thread", SIGSEGV, [] { std::thread(Touch_A_Forbidden_Page).join(); }},
      {"bus error", SIGBUS, [] { Await_End_By(SIGBUS); }},
      {"arithmetic", SIGFPE, [] { Await_End_By(SIGFPE); }},
      {"user signal", SIGUSR1, [] { Await_End_By(SIGUSR1); }},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run_Child([&] {
      Usual_Actions({SIGQUIT, SIGABRT, SIGILL, SIGSEGV, SIGBUS, SIGFPE, SIGUSR1});
      Register();
      c.end();
    });
    EXPECT_EQ(outcome.exit_code, 128 + c.signal) << c.how << ": " << outcome.output;
    EXPECT_EQ(news_.Pid(4), 0u) << c.how;
  }
}

TEST_F(Registration, SuddenEndsThatComeTogetherFreeTheSlotFirst) {
  const struct {
    const char* how;
    std::vector<int> sent;
  } cases[] = {
      {"two user signals", {SIGUSR1, SIGUSR1}},
      {"three alarms", {SIGALRM, SIGALRM, SIGALRM}},
      {"different ones", {SIGUSR1, SIGUSR2, SIGALRM, SIGQUIT, SIGUSR1, SIGUSR2}},
      {"a page fault among them", {SIGUSR1, SIGUSR1, SIGSEGV, SIGUSR1}},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 20; ++round) {
      const Outcome outcome = Run_Child([&] {
        Usual_Actions({SIGQUIT, SIGSEGV, SIGUSR1, SIGUSR2, SIGALRM});
        Register();
        alarm(0);  // the patience of Register would be one more of them
        Signal_Together(c.sent);
      });
      EXPECT_THAT(c.sent, testing::Contains(outcome.exit_code - 128)) << c.how << ": " << outcome.output;
      ASSERT_EQ(news_.Pid(4), 0u) << c.how << ", round " << round;
    }
  }
}

// The output of brindel waits in its buffer until the exit, as that of both programs does.
TEST_F(Registration, ASignalWhileTheProgramEndsEndsItOnce) {
  const std::string filler(0x10000, '.');  // as much as the pipe holds
  In_Child([&] {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_GETPIPE_SZ), int(filler.size()));
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), ssize_t(filler.size()));
    const pid_t program = fork();
    if (program == 0) {
      dup2(ends[1], STDOUT_FILENO);
      execl(BRINDEL, BRINDEL, "4", "Server", "D", nullptr);
      _exit(kExitExpectationFailed);
    }
    close(ends[1]);
    ASSERT_TRUE(Awaits_Room_For_Output(program));
    kill(program, SIGTERM);
    usleep(100'000);
    std::string output;
    for (char buffer[4096]; const ssize_t got = read(ends[0], buffer, sizeof buffer);) output.append(buffer, got);
    EXPECT_EQ(
        output.substr(std::min(output.size(), filler.size())),
        "DB Creation Program Started\nCreating Server Files Only\nChecking Server Directory(s)\n"
        "Writing DB Config (7,4)\nCreating query files!\nCreating cviews files!\nDatabase Creation Completed!!\n");
    int status = -1;
    waitpid(program, &status, 0);
    EXPECT_EQ(status, 0);
  });
  EXPECT_EQ(news_.Pid(4), 0u);
}

// The exit's flush waits for room in a pipe that nobody reads.
TEST_F(Registration, AnExitThatASignalMeetsKeepsItsCode) {
  for (int round = 0; round < 3; ++round) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string filler(fcntl(ends[1], F_GETPIPE_SZ), '.');
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), ssize_t(filler.size()));
    const Child child = Start_Child([&] {
      Register();
      dup2(ends[1], STDOUT_FILENO);
      std::printf("in the buffer until the exit");
      std::exit(7);
    });
    close(ends[1]);
    ASSERT_TRUE(Awaits_Room_For_Output(child.pid));
    kill(child.pid, SIGTERM);
    EXPECT_EQ(Finish(child).exit_code, 7) << round;
    close(ends[0]);
    EXPECT_EQ(news_.Pid(4), 0u);
  }
}

// However a child ends that the registered process forked, at whatever moment of a key being read, it ends alone.
TEST_F(Registration, AForkedChildIsNotTheRegisteredProcess) {
  const struct {
    const char* how;
    int (*end)();
    int exit_code;
  } endings[] = {
      {"exit",
       []() -> int {
         Leave_Leaks_Unchecked();
         std::exit(0);
       },
       0},
      {"End_Process", []() -> int { os::End_Process(5); }, 5},
      {"quick_exit", []() -> int { std::quick_exit(6); }, 6},
      {"SIGTERM", []() -> int { Await_End_By(SIGTERM); }, 128 + SIGTERM},
      {"SIGINT", []() -> int { Await_End_By(SIGINT); }, 128 + SIGINT},
      {"SIGQUIT", []() -> int { Await_End_By(SIGQUIT); }, 128 + SIGQUIT},
      {"SIGUSR1", []() -> int { Await_End_By(SIGUSR1); }, 128 + SIGUSR1},
  };
  const Terminal terminal;
  const auto fork_beside_keys = [&] {
    Usual_Actions({SIGQUIT, SIGUSR1});
    terminal.Attach();
    Register();
    alarm(0);
    terminal.Keep_Typing('k');
    for (const auto& ending : endings) {
      const ForkRace race = Fork_Beside(
          [] {
            KEYINFO key;
            Get_Key(&key, 0);
          },
          ending.end, 20);
      EXPECT_EQ(race.hung, 0) << ending.how;
      EXPECT_THAT(race.codes, testing::Each(ending.exit_code)) << ending.how;
      EXPECT_EQ(news_.Pid(4), uint32_t(getpid())) << ending.how;
    }
    std::printf("the forks are done");
  };
  // A child that undid the terminal's raw mode would leave the key that the process waits for untyped.
  const Outcome outcome = Finish_Within(Start_Child(fork_beside_keys), 60);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_EQ(outcome.output, "the forks are done");
  EXPECT_EQ(news_.Pid(4), 0u);
  EXPECT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes());
}

constexpr char kPopupShown[] = "This Program is Running in another Session\r\nHIT Any Key ";

TEST_F(Registration, HoweverTheProcessEndsWhileThePopUpWaitsTheTerminalIsLeftAsItWas) {
  for (const Ending& ending : Every_Ending()) {
    news_.Pid(4) = getpid();
    const Terminal terminal;
    const Outcome outcome = Run_Child([&] {
      Usual_Actions(Ending_Signals());
      terminal.Attach();
      std::thread([&] {
        while (terminal.Reads_Whole_Lines()) usleep(1000);
        ending.end();
      }).detach();
      Register();
    });
    EXPECT_EQ(outcome.exit_code, ending.exit_code) << ending.how << ": " << outcome.output;
    EXPECT_EQ(terminal.Shown(), kPopupShown) << ending.how;
    EXPECT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes()) << ending.how;
    EXPECT_EQ(news_.Pid(4), uint32_t(getpid())) << ending.how;
  }
}

// A registered process ends with 0 on Ctrl-C, termination and hang-up, and survives a broken pipe.
std::vector<Ending> Endings_Of_A_Registered_Process() {
  std::vector<Ending> endings;
  for (Ending& ending : Every_Ending()) {
    if (ending.exit_code == 128 + SIGPIPE) continue;
    if (ending.exit_code == 128 + SIGINT || ending.exit_code == 128 + SIGTERM || ending.exit_code == 128 + SIGHUP) {
      ending.exit_code = 0;
    }
    endings.push_back(ending);
  }
  return endings;
}

TEST_F(Registration, HoweverARegisteredProcessEndsWhileAKeyIsAwaitedTheTerminalIsLeftAsItWasAndTheSlotFree) {
  const struct {
    const char* how;
    void (*wait)();
    const char* shown;
  } waits[] = {
      {"pop-up", [] { Popup_Running_Elsewhere(4); }, kPopupShown},
      {"Get_Key",
       [] {
         KEYINFO key;
         Get_Key(&key, 0);
       },
       ""},
  };
  for (const auto& w : waits) {
    for (const Ending& ending : Endings_Of_A_Registered_Process()) {
      SCOPED_TRACE(std::string(w.how) + ", " + ending.how);
      const Terminal terminal;
      const Outcome outcome = Run_Child([&] {
        Usual_Actions(Ending_Signals());
        terminal.Attach();
        Register();
        alarm(0);  // the patience of Register would be one more ending
        std::thread([&] {
          while (terminal.Reads_Whole_Lines()) usleep(1000);
          ending.end();
        }).detach();
        w.wait();
        ADD_FAILURE() << "a key arrived";
      });
      EXPECT_EQ(outcome.exit_code, ending.exit_code) << outcome.output;
      EXPECT_EQ(terminal.Shown(), w.shown);
      EXPECT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes());
      EXPECT_EQ(news_.Pid(4), 0u);
    }
  }
}

// Keys are asked for, and typed, over and over on several threads, while children are forked beside them.
TEST_F(Registration, KeysAskedForAsARegisteredProcessEndsLeaveTheTerminalAsItWasAndTheSlotFree) {
  const std::vector<Ending> endings = Endings_Beside_Keys(0);
  for (const Ending& ending : endings) {
    for (int round = 0; round < 20; ++round) {
      const Terminal terminal;
      const Outcome outcome = Run_Child([&] {
        Usual_Actions({SIGQUIT, SIGUSR1});
        terminal.Attach();
        Register();
        terminal.Keep_Typing('k');
        for (int i = 0; i < 3; ++i) {
          Keep_Busy([] {
            KEYINFO key;
            Get_Key(&key, 0);
          });
        }
        Keep_Busy([] {
          if (fork() == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            Leave_Leaks_Unchecked();
            std::exit(0);
          }
          wait(nullptr);
        });
        usleep(round % 5 * 1000);
        std::thread(ending.end).detach();
        for (;;) pause();
      });
      EXPECT_EQ(outcome.exit_code, ending.exit_code) << outcome.output;
      EXPECT_EQ(news_.Pid(4), 0u);
      ASSERT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes()) << ending.how << ", round " << round;
    }
  }
}

TEST_F(Registration, ANumberOutsideItsRangeOrAMissingSegmentIsAnsweredAndChangesNothing) {
  news_.Pid(16) = kOtherPid;
  news_.Assign_Feed(0, 7);  // which a slot past the last would find, in the table behind
  ASSERT_EQ(Init_News_Feeds(), 0);
  uint16_t table;
  ASSERT_EQ(Get_Shr_Seg(kProcessTableName, &table), 0);
  uint32_t pid = 1;
  uint16_t own = 1, given = 1, handle = 1;
  struct Case {
    const char* call;
    std::function<uint16_t()> make;
    uint16_t answer;
  };
  const auto expect_nothing_changed = [&](const std::vector<Case>& cases) {
    const std::set<std::string> shared = Shared_Files();
    for (const Case& c : cases) EXPECT_EQ(c.make(), c.answer) << c.call;
    EXPECT_EQ(pid, 1u);
    EXPECT_EQ(given, 1);
    for (uint16_t proc_no = 1; proc_no <= 16; ++proc_no) EXPECT_EQ(news_.Pid(proc_no), proc_no == 16 ? kOtherPid : 0);
    EXPECT_FALSE(user_bmf || user_bmpid);
    EXPECT_EQ(Shared_Files(), shared);
  };

  expect_nothing_changed({
      {"Get_Proc_Pid(0)", [&] { return Get_Proc_Pid(0, table, &pid); }, 87},
      {"Get_Proc_Pid(17)", [&] { return Get_Proc_Pid(17, table, &pid); }, 87},
      {"Set_Proc_Pid(0)", [&] { return Set_Proc_Pid(0, table, 5); }, 87},
      {"Set_Proc_Pid(17)", [&] { return Set_Proc_Pid(17, table, 5); }, 87},
      {"Query_Proc_Pid(0)", [&] { return Query_Proc_Pid(0, &pid); }, 87},
      {"Query_Proc_Pid(17)", [&] { return Query_Proc_Pid(17, &pid); }, 87},
      {"Alloc_Give_Seg(10, 0)", [&] { return Alloc_Give_Seg(10, 0, &own, &given); }, 87},
      {"Alloc_Give_Seg(10, 17)", [&] { return Alloc_Give_Seg(10, 17, &own, &given); }, 87},
      {"Alloc_Give_Seg(0, 16)", [&] { return Alloc_Give_Seg(0, 16, &own, &given); }, 87},
      {"Attach_User_Bms(0)", [] { return Attach_User_Bms(0); }, 0},
      {"Attach_User_Bms(17)", [] { return Attach_User_Bms(17); }, 0},
      {"Feed_Code(32)", [] { return uint16_t{Feed_Code(32)}; }, 0},
  });

  for (const char* name : {kProcessTableName, kFeedSegmentName, kUserFeedSegmentName, kUserProfileSegmentName}) {
    os::Remove_Segment_Name(name);
  }
  expect_nothing_changed({
      {"Get_Proc_Pid", [&] { return Get_Proc_Pid(4, 0, &pid); }, 487},
      {"Set_Proc_Pid", [&] { return Set_Proc_Pid(4, 0, 5); }, 487},
      {"Query_Proc_Pid", [&] { return Query_Proc_Pid(4, &pid); }, 2},
      {"Alloc_Give_Seg", [&] { return Alloc_Give_Seg(10, 16, &own, &given) + own; }, 2},  // and no handle is left
      {"Get_Feed_Seg", [&] { return Get_Feed_Seg(&handle) + handle; }, 2},
      {"Init_News_Feeds", [] { return Init_News_Feeds(); }, 2},
      {"Attach_User_Bms", [] { return Attach_User_Bms(3); }, 2},
      {"Attach_User_Bms(0)", [] { return Attach_User_Bms(0); }, 0},  // which attaches nothing
      {"Attach_User_Bms(17)", [] { return Attach_User_Bms(17); }, 0},
      {"Attach_User_Bms2", [] { return Attach_User_Bms2(0, 0, 0); }, 2},
      {"Get_Db_Parent", [] { return uint16_t(Get_Db_Parent()); }, 0},
      {"Unregister_Process",
       [] {
         Unregister_Process(0);
         return uint16_t{0};
       },
       0},
  });
}

TEST_F(Registration, SlotsAreQueriedByNumber) {
  news_.Pid(16) = kOtherPid;
  uint32_t pid = 1;
  EXPECT_EQ(Query_Proc_Pid(1, &pid), 303);
  EXPECT_EQ(pid, 0u);
  EXPECT_EQ(Query_Proc_Pid(0, &pid), 87);
  EXPECT_EQ(Query_Proc_Pid(16, &pid), 0);
  EXPECT_EQ(Query_Proc_Pid(17, &pid), 87);
  EXPECT_EQ(pid, kOtherPid);
  os::Remove_Segment_Name(kProcessTableName);
  EXPECT_EQ(Query_Proc_Pid(16, &pid), 2);
}

TEST_F(Registration, ASegmentIsGivenToTheHolderOfASlot) {
  news_.Pid(2) = getpid();
  news_.Pid(3) = kOtherPid;
  const uint16_t handle = std::stoi(In_Child([] {
    uint16_t own = 1, given = 1;
    EXPECT_EQ(Alloc_Give_Seg(10, 1, &own, &given), 303);
    EXPECT_EQ(own, 0);
    EXPECT_EQ(Alloc_Give_Seg(10, 3, &own, &given), 303);
    EXPECT_EQ(own, 0);
    uint32_t size;
    EXPECT_EQ(Check_Seg(given, &size), 487);
    ASSERT_EQ(Alloc_Give_Seg(10, 2, &own, &given), 0);
    *Seg_Array<char>(own, 9, 1) = 'x';
    std::printf("%u", given);
  }));
  ASSERT_EQ(os::Segment_Bytes(handle).size(), 10u);
  EXPECT_EQ(os::Segment_Bytes(handle)[9], 'x');
}

}  // namespace
