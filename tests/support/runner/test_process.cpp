#include "tests/support/runner/test_process.h"

#include <linux/limits.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Those whose default ends the process, but for the faults of the process itself, which it cannot outlive.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGPIPE,   SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGPWR,  SIGVTALRM, SIGPROF};

volatile sig_atomic_t ending_signal = 0;
// The test's process while it has not been waited for, else 0. Read by the handler.
volatile sig_atomic_t running = 0;
// The ending signals that the handler takes.
sigset_t passed_on;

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

// In the child of vfork, with the ending signals held: becomes the test's process, which is killed as soon as its
// parent ends. Until it starts the program, the child runs in its parent's memory, so it calls only what changes none.
[[noreturn]] void Become_Test_Process(pid_t parent, const char* program, char* const* argv, const sigset_t& mask) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before it could be watched.
  if (getppid() != parent) _exit(EXIT_FAILURE);
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  for (const int signal : kEndingSignals) {
    if (sigismember(&passed_on, signal)) sigaction(signal, &fallback, nullptr);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  execv(program, argv);
  constexpr char kCannot[] = "cannot start ";
  [[maybe_unused]] const bool written = write(STDERR_FILENO, kCannot, sizeof kCannot - 1) > 0 &&
                                        write(STDERR_FILENO, program, std::strlen(program)) > 0 &&
                                        write(STDERR_FILENO, "\n", 1) > 0;
  _exit(EXIT_FAILURE);
}

// Answers the test's process, or -1 with errno set. Unlike fork, vfork copies nothing of this process, which a run of
// many short tests would feel. Nothing else may live in this function's frame, which the child shares until it starts.
[[gnu::noinline]] pid_t Start_Test_Process(pid_t parent, const char* program, char* const* argv, const sigset_t& mask) {
  const pid_t child = vfork();
  if (child == 0) Become_Test_Process(parent, program, argv, mask);
  return child;
}

// Answers the status, or -1 with the reason when the process was not started.
int Start_And_Wait(const std::string& program, std::vector<std::string>& command, std::string& reason) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t parent = getpid();
  pid_t child = 0;
  {
    const HeldSignals held;
    if (ending_signal != 0) {
      reason = "not started, since the run is ending";
      return -1;
    }
    child = Start_Test_Process(parent, program.c_str(), argv.data(), held.before());
    if (child < 0) {
      reason = std::string("cannot start it: ") + std::strerror(errno);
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

std::string This_Program() {
  const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  char path[PATH_MAX];
  if (started != nullptr && realpath(started, path) != nullptr) return path;
  return "/proc/self/exe";
}

void Pass_On_Ending_Signals() {
  sigemptyset(&passed_on);
  for (const int signal : kEndingSignals) {
    struct sigaction action = {};
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) continue;
    action.sa_handler = Pass_On;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(signal, &action, nullptr) == 0) sigaddset(&passed_on, signal);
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

TestEnd Run_Test_Process(const std::string& program, std::vector<std::string> command, const std::string& premature,
                         const std::string& result) {
  // Stays when the process ends before gtest in it has come to the end of its run, even before it began.
  std::ofstream(premature).flush();
  std::remove(result.c_str());
  const int64_t start = Now_Ms<std::chrono::steady_clock>();
  TestEnd end{TestEnd::kFailed, "", {}, Now_Ms<std::chrono::system_clock>(), 0};
  const int status = Start_And_Wait(program, command, end.unreported);
  end.took_ms = Now_Ms<std::chrono::steady_clock>() - start;
  const bool in_order = std::remove(premature.c_str()) != 0;
  if (status < 0) return end;
  if (!in_order) {
    end.unreported = "ended before its result, " + How_It_Ended(status);
  } else if (!Read_Told(result, end.told)) {
    end.unreported = "ended without telling its result, " + How_It_Ended(status);
  } else if (WIFSIGNALED(status) || WEXITSTATUS(status) != (end.told.failed ? EXIT_FAILURE : EXIT_SUCCESS)) {
    // gtest answers 1 for a run in which anything failed, else 0.
    end.unreported = "ended after its result, " + How_It_Ended(status);
  } else {
    end.result = end.told.failed ? TestEnd::kFailed : end.told.skipped ? TestEnd::kSkipped : TestEnd::kPassed;
  }
  std::remove(result.c_str());
  return end;
}
