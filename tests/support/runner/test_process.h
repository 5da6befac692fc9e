// The process in which a run by hand runs one test, and how it came to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The exit code with which a test's process says that its test was skipped. gtest has none of its own.
constexpr int kExitSkipped = 3;

struct TestEnd {
  enum Result { kPassed, kFailed, kSkipped };
  Result result;
  std::string unreported;  // how the process ended, when not as gtest in it said; the test then failed
  int64_t start_ms;        // since the epoch
  int64_t took_ms;
};

// From here on, SIGTERM, SIGINT and SIGHUP, unless ignored, go on to the test's process that is running, and the run
// ends after it.
void Pass_On_Ending_Signals();

// The signal that came to end the run, or 0.
int Ending_Signal();

// Ends this process by the signal that came, as it would have ended had it not waited for its test.
[[noreturn]] void End_By_Ending_Signal();

// Starts this program again with the command line `command`, and waits for it to end. Its output goes where this
// process writes. `premature` is the file that gtest in the process removes when it ends in order (the variable
// TEST_PREMATURE_EXIT_FILE names it), which this creates for it.
TestEnd Run_Test_Process(std::vector<std::string> command, const std::string& premature);
