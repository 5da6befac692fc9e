// The process in which a run by hand runs one test, and how it came to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/runner/result.h"

struct TestEnd {
  enum Result { kPassed, kFailed, kSkipped };
  Result result;
  std::string unreported;  // how the process ended, when not as gtest in it said; the test then failed
  Told told;               // what gtest in it said, if it did
  int64_t start_ms;        // since the epoch
  int64_t took_ms;
};

// The path of this program's file, found by the name that it was started by. /proc/self/exe is not that file when a
// loader such as valgrind runs the program.
std::string This_Program();

// From here on, the signals that end a process without a fault of its own (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE,
// SIGALRM and the like), those that are at their default action, go on to the test's process that is running, and the
// run ends after it.
void Pass_On_Ending_Signals();

// The signal that came to end the run, or 0.
int Ending_Signal();

// Ends this process by the signal that came, as it would have ended had it not waited for its test.
[[noreturn]] void End_By_Ending_Signal();

// Starts `program` with the command line `command`, and waits for it to end. The process ends with this one, however
// this one ends, and its output goes where this one writes. `premature` is the file that gtest in it removes when its
// run comes to its end in order (the variable TEST_PREMATURE_EXIT_FILE names it), which this creates for it; `result`
// is where gtest in it tells its result (see Tell_At_End).
TestEnd Run_Test_Process(const std::string& program, std::vector<std::string> command, const std::string& premature,
                         const std::string& result);
