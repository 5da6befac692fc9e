#include "services/registration.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

#include "services/log.h"
#include "services/segments.h"
#include "services/semaphores.h"
#include "tests/support/child.h"
#include "tests/support/news_system.h"
#include "tests/support/scratch.h"
#include "tests/support/terminal.h"

namespace {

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

[[noreturn]] void Await_End_By(int signal) {
  kill(getpid(), signal);
  for (;;) pause();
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

TEST_F(Registration, WithoutATerminalEvenAKilledInstanceKeepsTheNextOut) {
  const Outcome killed = Run_Child([&] {
    Register();
    Await_End_By(SIGKILL);
  });
  ASSERT_EQ(killed.exit_code, 128 + SIGKILL);
  const uint32_t left_behind = news_.Pid(4);
  EXPECT_EQ(Run_Child([&] { Register(); }, "\033OP").exit_code, 6);
  EXPECT_EQ(news_.Pid(4), left_behind);
}

TEST_F(Registration, ASignalEndsABusyProcessCleanly) {
  for (int round = 0; round < 10; ++round) {
    const std::string output = In_Child([&] {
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
      kill(getpid(), round % 2 ? SIGINT : SIGTERM);
      Await_End_By(round % 4 < 2 ? SIGINT : SIGTERM);
    });
    EXPECT_EQ(output, "still in the buffer");
    EXPECT_EQ(Read_File("report"), "also in a buffer");
    EXPECT_EQ(news_.Pid(4), 0u);
  }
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
