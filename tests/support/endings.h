// The ways in which a process ends, for tests of what must outlive none of them.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct Ending {
  std::string how;
  std::function<void()> end;  // on a thread of its own beside the others; it does not return
  int exit_code;              // 128 + the signal for one that kills
};

// Each signal whose usual action ends a process, but SIGKILL.
std::vector<int> Ending_Signals();

// A normal exit, End_Process, quick_exit, abort, a page fault, an exception that nobody catches, and each of the
// ending signals, sent to the process.
std::vector<Ending> Every_Ending();

// A normal exit with 0, End_Process(3), SIGTERM, SIGQUIT and SIGUSR1: the endings met beside keys that are asked for.
// `after_sigterm` is the exit code of SIGTERM, which a registered process takes as a request to end with 0.
std::vector<Ending> Endings_Beside_Keys(int after_sigterm);

// In a child: the signals get their usual action, as in a program started from a terminal (a test may have met them
// ignored, under nohup, or handled, by a sanitizer), and no crash writes a core file.
void Usual_Actions(const std::vector<int>& signals);
void Usual_Actions(std::initializer_list<int> signals);

[[noreturn]] void Touch_A_Forbidden_Page();

// In a child that exits while other threads are in the middle of their work, where a sanitizer build's leak checker
// would take what they hold for leaks.
void Leave_Leaks_Unchecked();

// Sends the signal to this process and waits for the end that it brings.
[[noreturn]] void Await_End_By(int signal);
