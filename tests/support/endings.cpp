/*
 * Pairs ways of ending a process with the exit code that a parent sees for each, so that a test
 * can run every one in a child of its own. Usual_Actions comes first in such a child: a signal
 * that is still ignored would leave Await_End_By waiting for ever.
 */
#include "tests/support/endings.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "platform/process.h"

namespace {

bool leaks_unchecked = false;

}  // namespace

// Asked by the leak checker at the exit.
extern "C" int __lsan_is_turned_off() { return leaks_unchecked; }

void Leave_Leaks_Unchecked() { leaks_unchecked = true; }

std::vector<int> Ending_Signals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                              SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  // The C library settles the range of real-time signals at run time and keeps some for itself, so
  // they cannot stand in the list above.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

std::vector<Ending> Every_Ending() {
  std::vector<Ending> endings = {
      {"a normal exit",
       [] {
         Leave_Leaks_Unchecked();
         std::exit(7);
       },
       7},
      {"End_Process", [] { os::End_Process(3); }, 3},
      {"quick_exit", [] { std::quick_exit(5); }, 5},
      {"abort", [] { std::abort(); }, 128 + SIGABRT},
      {"a page fault", Touch_A_Forbidden_Page, 128 + SIGSEGV},
      {"an exception that nobody catches", [] { throw std::runtime_error("nobody catches it"); }, 128 + SIGABRT},
  };
  for (const int signal : Ending_Signals()) {
    // The signal is captured by value, as the function runs after this loop is over. SIGTERM, 15,
    // is expected as 143.
    endings.push_back({"signal " + std::to_string(signal), [signal] { Await_End_By(signal); }, 128 + signal});
  }
  return endings;
}

void Usual_Actions(const std::vector<int>& signals) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (const int signal : signals) std::signal(signal, SIG_DFL);
}

void Usual_Actions(std::initializer_list<int> signals) { Usual_Actions(std::vector<int>(signals)); }

// The page allows no access, so the write faults, and volatile keeps the compiler from dropping
// it.
void Touch_A_Forbidden_Page() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
  for (;;) pause();
}

void Await_End_By(int signal) {
  kill(getpid(), signal);
  // The signal may be handled on another thread, and pause returns after a handler, so only a loop
  // keeps this from returning.
  for (;;) pause();
}

// Only SIGTERM's code depends on the caller; SIGQUIT, 3, is expected to kill with 131.
std::vector<Ending> Endings_Beside_Keys(int after_sigterm) {
  return {{"exit",
           [] {
             Leave_Leaks_Unchecked();
             std::exit(0);
           },
           0},
          {"End_Process", [] { os::End_Process(3); }, 3},
          {"SIGTERM", [] { Await_End_By(SIGTERM); }, after_sigterm},
          {"SIGQUIT", [] { Await_End_By(SIGQUIT); }, 128 + SIGQUIT},
          {"SIGUSR1", [] { Await_End_By(SIGUSR1); }, 128 + SIGUSR1}};
}
