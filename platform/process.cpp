#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/thread.h"

namespace os {
namespace {

constexpr uint32_t kFlushPatienceMs = 1000;

// Those whose usual action ends the process, but for SIGKILL, which cannot be caught, SIGPIPE, which need not end it,
// and SIGINT, SIGTERM and SIGHUP, after which a program usually ends by itself.
constexpr int kSuddenEnds[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV,   SIGSYS, SIGXCPU,
                               SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR};

std::recursive_mutex exit_lock;
ExitRoutine exit_routines[16];
size_t exit_routine_count;
std::atomic<int> exit_code;
std::atomic<bool> ending;  // by the first of a normal exit and End_Process, which alone ends the process

int signal_pipe[2];
std::atomic<void (*)(int)> signal_handlers[NSIG];
std::atomic<void (*)()> last_words;
std::atomic<void (*)()> undo_before_end;

enum Progress { kNotBegun, kUnderWay, kDone };
std::atomic<Progress> words_said, undone;

// The first caller runs the routine that is set, if any; any other, on whatever thread and in a signal's context too,
// returns only once it has run to its end. No signal interrupts it, since a handler that came to wait for it would wait
// for ever.
void Run_Once(std::atomic<Progress>& progress, const std::atomic<void (*)()>& routine) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  if (Progress expected = kNotBegun; progress.compare_exchange_strong(expected, kUnderWay)) {
    if (void (*run)() = routine) run();
    progress = kDone;
  }
  for (constexpr timespec kMoment{0, 1'000'000}; progress != kDone;) nanosleep(&kMoment, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void Undo() { Run_Once(undone, undo_before_end); }

void Run_Exit_Routines() {
  std::lock_guard lock(exit_lock);
  while (exit_routine_count > 0) exit_routines[--exit_routine_count](0);
}

[[noreturn]] void Wait_For_The_End() {
  for (;;) pause();
}

void At_Normal_Exit() {
  if (ending.exchange(true)) Wait_For_The_End();
  Undo();
  Run_Exit_Routines();
}

// From the start, so that a normal exit always knows whether End_Process is under way.
bool Hook_Normal_Exit() {
  static const bool hooked = std::atexit(At_Normal_Exit) == 0;
  return hooked;
}
[[maybe_unused]] const bool hooked_at_start = Hook_Normal_Exit();

void Exit_When_Patience_Ends(void*) {
  Sleep_Ms(kFlushPatienceMs);
  _exit(exit_code);
}

void Pass_Signal_On(int signal) {
  const int interrupted_errno = errno;
  const uint8_t number = signal;
  [[maybe_unused]] const ssize_t sent = write(signal_pipe[1], &number, 1);
  errno = interrupted_errno;
}

void Dispatch_Signals(void*) {
  uint8_t number;
  while (TEMP_FAILURE_RETRY(read(signal_pipe[0], &number, 1)) == 1) signal_handlers[number].load()(number);
}

bool Start_Dispatcher() {
  return pipe2(signal_pipe, O_CLOEXEC) == 0 && fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK) == 0 &&
         Start_Thread(Dispatch_Signals, nullptr) > 0;
}

void Say_Last_Words(int signal) {
  Run_Once(words_said, last_words);
  Undo_And_End(signal);
}

void Do_Nothing(int) {}

}  // namespace

uint32_t Process_Id() { return getpid(); }

uint32_t Parent_Process_Id() { return getppid(); }

bool Is_Process_Alive(uint32_t pid) { return pid > 0 && pid <= INT32_MAX && (kill(pid, 0) == 0 || errno == EPERM); }

Status Scan_Environment(const char* name, char** value) {
  char* found = std::getenv(name);
  if (!found) return kNoSuchVariable;
  *value = found;
  return kOk;
}

std::string Environment_Block() {
  std::string block;
  for (char** entry = environ; entry && *entry; ++entry) block.append(*entry).push_back('\0');
  block.push_back('\0');
  return block;
}

Status Raise_File_Limit(unsigned handles) {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return Last_Failure();
  limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, handles);
  return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? kOk : Last_Failure();
}

Status Add_Exit_Routine(ExitRoutine routine) {
  const bool hooked = Hook_Normal_Exit();
  std::lock_guard lock(exit_lock);
  if (!hooked || exit_routine_count == std::size(exit_routines)) return kNoMemory;
  exit_routines[exit_routine_count++] = routine;
  return kOk;
}

void End_Process(int code) {
  if (ending.exchange(true)) {
    // The exit routines that run now are let finish; the flush after them gets the usual patience.
    { std::lock_guard lock(exit_lock); }
    Start_Thread(Exit_When_Patience_Ends, nullptr);
    Wait_For_The_End();
  }
  exit_code = code;
  Undo();
  Run_Exit_Routines();
  // A flush can block for ever: on a full pipe, or on a stream that another thread holds. And a reader that the same
  // Ctrl-C has ended must not turn our exit code into its signal.
  Start_Thread(Exit_When_Patience_Ends, nullptr);
  Ignore_Signal(SIGPIPE);
  std::fflush(stdout);
  std::fflush(nullptr);
  _exit(code);
}

bool Catch_Signal(int signal, void (*handler)(int)) {
  static const bool dispatching = Start_Dispatcher();
  if (!dispatching || signal <= 0 || signal >= NSIG) return false;
  signal_handlers[signal] = handler;
  struct sigaction action = {};
  action.sa_handler = Pass_Signal_On;
  action.sa_flags = SA_RESTART;
  return sigaction(signal, &action, nullptr) == 0;
}

void Ignore_Signal(int signal) { std::signal(signal, SIG_IGN); }

bool Has_Usual_Action(int signal) {
  struct sigaction present;
  return sigaction(signal, nullptr, &present) == 0 && !(present.sa_flags & SA_SIGINFO) && present.sa_handler == SIG_DFL;
}

void Survive_Broken_Pipes() {
  if (!Has_Usual_Action(SIGPIPE)) return;
  // A handler, unlike SIG_IGN, does not pass to the programs that are started.
  struct sigaction action = {};
  action.sa_handler = Do_Nothing;
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

void Before_Sudden_End(void (*words)()) {
  last_words = words;
  // Without SA_RESETHAND: a second signal that came while the words are said would find its usual action back.
  struct sigaction action = {};
  action.sa_handler = Say_Last_Words;
  sigfillset(&action.sa_mask);
  for (const int signal : kSuddenEnds) {
    if (Has_Usual_Action(signal)) sigaction(signal, &action, nullptr);
  }
}

void Undo_Before_End(void (*undo)()) { undo_before_end = undo; }

void Undo_And_End(int signal) {
  Undo();
  struct sigaction usual = {};
  usual.sa_handler = SIG_DFL;
  sigaction(signal, &usual, nullptr);
  raise(signal);  // held off by the handler's mask, and taken as soon as the handler returns
}

}  // namespace os
