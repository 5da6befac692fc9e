// The end of the process: exit routines, End_Process, caught signals, last words and the undo.
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/fork_handlers.h"
#include "platform/own_descriptors.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace os {
namespace {

constexpr uint32_t kFlushPatienceMs = 1000;
constexpr timespec kMoment{0, 1'000'000};

// The first of a normal exit, a quick_exit and End_Process claims the end, which it alone brings about, with its code.
constexpr int64_t kNoEnd = INT64_MIN;
constexpr int64_t kQuickExit = INT64_MIN + 1;  // which tells no code, and flushes nothing that could block
std::atomic<int64_t> end_code = kNoEnd;

// Recursive, since an exit routine may call End_Process.
constexpr pthread_mutex_t kFreeExitLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
pthread_mutex_t exit_lock = kFreeExitLock;
ExitRoutine exit_routines[16];
size_t exit_routine_count;

class ExitLock {
 public:
  ExitLock() { pthread_mutex_lock(&exit_lock); }
  ~ExitLock() { pthread_mutex_unlock(&exit_lock); }
  ExitLock(const ExitLock&) = delete;
};

enum Progress { kNotBegun, kUnderWay, kDone };
struct Once {
  std::atomic<Progress> progress;
  std::atomic<pid_t> runner;  // the thread that runs it
};
Once words_said, undone;

std::atomic<void (*)()> last_words;
std::atomic<void (*)()> undo_before_end;
std::atomic<int> changes;  // under way, which the undo waits for

// The signal pipe of the process whose dispatcher reads it, and the process that caught each signal.
std::atomic<pid_t> dispatching_for;
std::atomic<int> signal_writer = -1;
std::atomic<void (*)(int)> signal_handlers[NSIG];
std::atomic<pid_t> catchers[NSIG];

class SignalsHeldOff {
 public:
  SignalsHeldOff() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before_);
  }
  ~SignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldOff(const SignalsHeldOff&) = delete;

 private:
  sigset_t before_;
};

// The first caller runs the routine; any other, on whatever thread and in a signal's context too, returns only once it
// has run to its end. No signal interrupts it, since a handler would wait for it for ever; one that the routine brings
// about itself (abort) finds it under way on its own thread, and goes on at once.
template <typename Routine>
void Run_Once(Once& once, Routine routine) {
  const SignalsHeldOff held;
  const pid_t self = gettid();
  if (Progress expected = kNotBegun; once.progress.compare_exchange_strong(expected, kUnderWay)) {
    once.runner = self;
    routine();
    once.progress = kDone;
  }
  while (once.progress != kDone && once.runner != self) nanosleep(&kMoment, nullptr);
}

void Undo() {
  Run_Once(undone, [] {
    while (changes != 0) nanosleep(&kMoment, nullptr);
    if (void (*undo)() = undo_before_end) undo();
  });
}

// The thread that undid goes on to end the process.
bool Is_Ending_Here() { return undone.progress != kNotBegun && undone.runner == gettid(); }

[[noreturn]] void Wait_For_The_End() {
  for (;;) pause();
}

// SIGKILL, which nothing catches, is left out.
bool Ends_The_Process(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return true;
  constexpr int kOtherActions[] = {SIGKILL, SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH};
  return signal >= 1 && signal <= SIGSYS && std::ranges::find(kOtherActions, signal) == std::end(kOtherActions);
}

// Not SIGINT, SIGTERM and SIGHUP, after which a program usually ends by itself, nor SIGPIPE, which need not end it.
bool Ends_Suddenly(int signal) {
  return Ends_The_Process(signal) && signal != SIGINT && signal != SIGTERM && signal != SIGHUP && signal != SIGPIPE;
}

// With the handler's mask full: the signal, raised again, is held off until the handler returns.
void Take_Usual_Action(int signal) {
  if (Ends_The_Process(signal)) Undo();
  struct sigaction usual = {};
  usual.sa_handler = SIG_DFL;
  sigaction(signal, &usual, nullptr);
  raise(signal);
}

// Every signal that would end the process past the undo. The guards stay once set: a signal taken at its usual action
// ends the process only a moment later, and a change made in that moment would outlive it.
void Guard_Ending_Signals() {
  struct sigaction guard = {};
  guard.sa_handler = Take_Usual_Action;
  sigfillset(&guard.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (Ends_The_Process(signal) && Has_Usual_Action(signal)) sigaction(signal, &guard, nullptr);
  }
}

// Runs the step, unless the end has begun, and holds off the undo of an end that begins meanwhile.
bool Before_The_End(const std::function<void()>& step) {
  bool in_time;
  {
    const SignalsHeldOff held;  // a handler on this thread would wait for the step
    ++changes;
    in_time = undone.progress == kNotBegun;
    if (in_time) step();
    --changes;
  }
  if (!in_time && !Is_Ending_Here()) Wait_For_The_End();
  return in_time;
}

void Run_Exit_Routines() {
  const ExitLock lock;
  while (exit_routine_count > 0) exit_routines[--exit_routine_count](0);
}

bool Claim_The_End(int64_t code) {
  int64_t none = kNoEnd;
  return end_code.compare_exchange_strong(none, code);
}

void End_Here(int64_t code) {
  if (!Claim_The_End(code)) Wait_For_The_End();
  Undo();
  Run_Exit_Routines();
}

void At_Normal_Exit(int code, void*) { End_Here(code); }

void At_Quick_Exit() { End_Here(kQuickExit); }

// From the start, so that a normal exit always knows whether End_Process is under way.
bool Hook_The_Ends() {
  static const bool hooked = on_exit(At_Normal_Exit, nullptr) == 0 && at_quick_exit(At_Quick_Exit) == 0;
  return hooked;
}
[[maybe_unused]] const bool hooked_at_start = Hook_The_Ends();

// A forked child is a process of its own: no end of it has begun, none of its threads is in an exit routine, an undo
// or a change, and what a thread of its parent set to be undone is the parent's.
void Begin_Anew() {
  end_code = kNoEnd;
  exit_lock = kFreeExitLock;
  for (Once* once : {&words_said, &undone}) {
    once->progress = kNotBegun;
    once->runner = 0;
  }
  changes = 0;
  undo_before_end = nullptr;
}

// A signal that reaches the child before it has begun anew would find its parent's end, undo or change under way, and
// wait for it for ever. So the forking thread holds every signal off from before the fork until then.
thread_local sigset_t before_the_fork;

void Hold_Signals_Off() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before_the_fork);
}

void Let_Signals_In() { pthread_sigmask(SIG_SETMASK, &before_the_fork, nullptr); }

void Begin_Anew_And_Let_Signals_In() {
  Begin_Anew();
  Let_Signals_In();
}

// Whatever the order of the handlers of a fork, the child has begun anew before any signal comes in.
[[maybe_unused]] const bool anew_in_children =
    Add_Fork_Handlers(Hold_Signals_Off, Let_Signals_In, Begin_Anew_And_Let_Signals_In);

void Exit_When_Patience_Ends(void*) {
  Sleep_Ms(kFlushPatienceMs);
  _exit(end_code);
}

void Pass_Signal_On(int signal) {
  const int interrupted_errno = errno;
  const uint8_t number = signal;
  if (catchers[signal] == getpid()) {
    [[maybe_unused]] const ssize_t sent = write(signal_writer, &number, 1);
  } else {
    Take_Usual_Action(signal);  // in a forked child, for which its parent caught it
  }
  errno = interrupted_errno;
}

void Dispatch_Signals(void* reader) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(reader));
  uint8_t number;
  while (TEMP_FAILURE_RETRY(read(fd, &number, 1)) == 1) signal_handlers[number].load()(number);
}

// A forked child has no dispatcher, and no copy of its parent's pipe.
bool Dispatch_For_This_Process() {
  const pid_t self = getpid();
  if (dispatching_for == self) return true;
  OwnDescriptor reader, writer;
  {
    const ForkGate gate;  // no child finds a dispatcher half started, and no other thread starts a second one
    if (dispatching_for == self) return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    reader = Keep_Own(ends[0]);
    writer = Keep_Own(ends[1]);
    if (fcntl(writer.fd, F_SETFL, O_NONBLOCK) == 0 &&
        Start_Thread(Dispatch_Signals, reinterpret_cast<void*>(intptr_t{reader.fd})) > 0) {
      signal_writer = writer.fd;
      dispatching_for = self;
      return true;
    }
  }
  Close_Own(&reader);
  Close_Own(&writer);
  return false;
}

void Say_Last_Words(int signal) {
  Run_Once(words_said, [] {
    if (void (*words)() = last_words) words();
  });
  Take_Usual_Action(signal);
}

void Do_Nothing(int) {}

}  // namespace

Status Add_Exit_Routine(ExitRoutine routine) {
  const bool hooked = Hook_The_Ends();
  const ExitLock lock;
  if (!hooked || exit_routine_count == std::size(exit_routines)) return kNoMemory;
  exit_routines[exit_routine_count++] = routine;
  return kOk;
}

void End_Process(int code) {
  if (!Claim_The_End(code)) {
    // The exit routines that run now are let finish; the flush after them gets the usual patience.
    { const ExitLock lock; }
    if (end_code != kQuickExit) Start_Thread(Exit_When_Patience_Ends, nullptr);
    Wait_For_The_End();
  }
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
  if (signal <= 0 || signal >= NSIG || !Dispatch_For_This_Process()) return false;
  signal_handlers[signal] = handler;
  catchers[signal] = getpid();
  struct sigaction action = {};
  action.sa_handler = Pass_Signal_On;
  action.sa_flags = SA_RESTART;
  return sigaction(signal, &action, nullptr) == 0;
}

void Ignore_Signal(int signal) { std::signal(signal, SIG_IGN); }

bool Has_Usual_Action(int signal) {
  struct sigaction present;
  return sigaction(signal, nullptr, &present) == 0 && !(present.sa_flags & SA_SIGINFO) &&
         (present.sa_handler == SIG_DFL || present.sa_handler == Take_Usual_Action);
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
  for (int signal = 1; signal < NSIG; ++signal) {
    if (Ends_Suddenly(signal) && Has_Usual_Action(signal)) sigaction(signal, &action, nullptr);
  }
}

bool Change_Until_End(void (*undo)(), const std::function<void()>& change) {
  return Before_The_End([&] {
    Guard_Ending_Signals();  // first: a signal that came before the undo is set would end the process past it
    undo_before_end = undo;
    change();
  });
}

void Undo_Now() {
  Before_The_End([] {
    if (void (*undo)() = undo_before_end.exchange(nullptr)) undo();
  });
}

}  // namespace os
