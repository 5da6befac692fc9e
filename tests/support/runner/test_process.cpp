#include "tests/support/runner/test_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t ending_signal = 0;
// The test's process while it has not been waited for, else 0. Read by the handler.
volatile sig_atomic_t running = 0;

void Pass_On(int signal) {
  ending_signal = signal;
  if (running > 0) kill(static_cast<pid_t>(running), signal);
}

sigset_t Ending_Set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Holds the ending signals back for its lifetime, so that the handler never sees a process half started or waited for.
class HeldSignals {
 public:
  HeldSignals() {
    const sigset_t set = Ending_Set();
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  HeldSignals(const HeldSignals&) = delete;
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

template <typename Clock>
int64_t Now_Ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

std::string How_It_Ended(int status) {
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "with exit code " + std::to_string(WEXITSTATUS(status));
}

// For a process that gtest ended in order.
TestEnd::Result Result_Told(int status) {
  if (WEXITSTATUS(status) == 0) return TestEnd::kPassed;
  return WEXITSTATUS(status) == kExitSkipped ? TestEnd::kSkipped : TestEnd::kFailed;
}

// Answers the status, or -1 with the reason when the process was not started.
int Start_And_Wait(std::vector<std::string>& command, std::string& reason) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t child = 0;
  {
    const HeldSignals held;
    if (ending_signal != 0) {
      reason = "not started, since the run is ending";
      return -1;
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigmask(&attributes, &held.before());
    // The program's name need not be a path.
    const int error = posix_spawn(&child, "/proc/self/exe", nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
      reason = std::string("cannot start it: ") + std::strerror(error);
      return -1;
    }
    running = child;
  }
  // Waits without reaping, so that the handler cannot signal another process that took the number.
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    const HeldSignals held;
    running = 0;
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

}  // namespace

void Pass_On_Ending_Signals() {
  for (const int signal : kEndingSignals) {
    struct sigaction action = {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    action.sa_handler = Pass_On;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  }
}

int Ending_Signal() { return ending_signal; }

void End_By_Ending_Signal() {
  const int signal = ending_signal;
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  const sigset_t set = Ending_Set();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  std::_Exit(128 + signal);
}

TestEnd Run_Test_Process(std::vector<std::string> command, const std::string& premature) {
  // Stays when the process ends before gtest in it has come to the end of its run, even before it began.
  std::ofstream(premature).flush();
  const int64_t start = Now_Ms<std::chrono::steady_clock>();
  TestEnd end{TestEnd::kFailed, "", Now_Ms<std::chrono::system_clock>(), 0};
  const int status = Start_And_Wait(command, end.unreported);
  end.took_ms = Now_Ms<std::chrono::steady_clock>() - start;
  const bool in_order = std::remove(premature.c_str()) != 0;
  if (status < 0) return end;
  if (!in_order) {
    end.unreported = "ended before its result, " + How_It_Ended(status);
  } else if (WIFSIGNALED(status) || (WEXITSTATUS(status) > 1 && WEXITSTATUS(status) != kExitSkipped)) {
    end.unreported = "ended after its result, " + How_It_Ended(status);
  } else {
    end.result = Result_Told(status);
  }
  return end;
}
