// Child processes. Start them only from a process that has no other threads, so not from one that opened a database.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Outcome {
  int exit_code;       // 128 + the signal for a process that was killed
  std::string output;  // standard output and standard error
};

// What a program's exit with -1 comes to.
constexpr int kExitFailed = 255;

// The exit code of a child in which an expectation failed.
constexpr int kExitExpectationFailed = 99;

// The child has no terminal, reads `input` on standard input, and exits with 0 when the body returns.
Outcome Run_Child(const std::function<void()>& body, const std::string& input = "");

// A child that runs beside the test, as Run_Child's does, until Finish waits for its end.
struct Child {
  int pid, out;
};
Child Start_Child(const std::function<void()>& body, const std::string& input = "");
Outcome Finish(const Child& child);
Outcome Kill(const Child& child);  // with SIGKILL

// As Finish, but a child that has not ended `seconds` after the call is killed with SIGKILL.
Outcome Finish_Within(const Child& child, unsigned seconds);

// Starts a child for each body and lets them all begin at once. Each stays alive until every body has returned, so that
// what one holds, the others meet. The outcomes are in the order of the bodies.
std::vector<Outcome> Run_Together(const std::vector<std::function<void()>>& bodies);
Outcome Run_Program(const std::vector<std::string>& command, const std::string& input = "");

// Fails the test, showing the child's output, unless the child exits with 0. Answers that output.
std::string In_Child(const std::function<void()>& body);

// In a child: one thread for each signal sends it to this process, all at the same moment, and again for as long as the
// process lives. For SIGSEGV the thread touches a forbidden page instead.
[[noreturn]] void Signal_Together(const std::vector<int>& signals);
