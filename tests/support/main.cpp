// The main of every test binary. A process opens one database once, so a binary that is run whole or with a filter
// starts itself anew for each test that the flags select, one after the other, and sums up. With the variable that
// TEST_IN_PROCESS names (NEWSDB_TEST_IN_PROCESS) set, as ctest sets it for each test, the binary runs what it selects
// in this one process, as plain gtest does; that is also the way to run a single test under a debugger.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/runner/order.h"
#include "tests/support/runner/report.h"
#include "tests/support/runner/test_process.h"

namespace {

// The value of TEST_IN_PROCESS in a test's own process: its output is only its test's lines.
constexpr char kPartOfARun[] = "part";

// Passes on only what concerns the test itself, since the header and summary of the run are its parent's.
class TestLines : public testing::EmptyTestEventListener {
 public:
  explicit TestLines(testing::TestEventListener* printer) : printer_(printer) {}

  // gtest here has read the name of the file that it removes when its run ends in order, which is how the parent
  // knows that it did. A program that the test starts must not remove it early.
  void OnTestProgramStart(const testing::UnitTest&) override { unsetenv("TEST_PREMATURE_EXIT_FILE"); }

  void OnTestStart(const testing::TestInfo& test) override { printer_->OnTestStart(test); }
  void OnTestPartResult(const testing::TestPartResult& result) override { printer_->OnTestPartResult(result); }
  void OnTestEnd(const testing::TestInfo& test) override { printer_->OnTestEnd(test); }

 private:
  std::unique_ptr<testing::TestEventListener> printer_;
};

void Print_Only_Test_Lines() {
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new TestLines(listeners.Release(listeners.default_result_printer())));
}

// Has gtest select the tests as the flags and the environment ask, as only it knows for sure: asked for a list, it
// selects as for a run, but runs nothing. Neither the list it prints nor the file of it that --gtest_output asks for is
// wanted here. Answers whether it could.
bool Select_Tests() {
  GTEST_FLAG_SET(list_tests, true);
  GTEST_FLAG_SET(output, "");
  std::fflush(stdout);
  const int shown = dup(STDOUT_FILENO), hidden = open("/dev/null", O_WRONLY);
  dup2(hidden, STDOUT_FILENO);
  const int listed = RUN_ALL_TESTS();
  std::fflush(stdout);
  dup2(shown, STDOUT_FILENO);
  close(hidden);
  close(shown);
  GTEST_FLAG_SET(list_tests, false);
  return listed == 0;
}

std::string Name_Of(const testing::TestInfo& test) { return std::string(test.test_suite_name()) + '.' + test.name(); }

std::string Count_Of(size_t tests) { return std::to_string(tests) + (tests == 1 ? " test" : " tests"); }

void Print_List(const char* mark, const std::vector<std::string>& tests) {
  if (tests.empty()) return;
  std::printf("[%s] %s, listed below:\n", mark, Count_Of(tests.size()).c_str());
  for (const std::string& test : tests) std::printf("[%s] %s\n", mark, test.c_str());
}

std::string Read_Whole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What the tests' processes share: the command line that this process was given, and where they leave what they tell
// it.
struct Run {
  std::vector<std::string> command;
  ReportPlace report;
  std::string scratch;  // a directory of this run's own

  // The file that gtest in a test's process removes when its run there comes to its end in order.
  std::string Premature_Exit_File() const { return scratch + "/running"; }
};

// Starts this program again for the one test, and sees how it ended. The test writes where this process does.
ReportedTest Run_Alone(const Run& run, const testing::TestInfo& test) {
  const std::string name = Name_Of(test);
  const std::string report = run.scratch + "/report";
  std::vector<std::string> words = run.command;
  // Later flags win. The order is this process's to make, and the report too.
  words.push_back("--gtest_filter=" + name);
  words.push_back("--gtest_repeat=1");
  words.push_back("--gtest_shuffle=0");
  words.push_back(Report_Flag(run.report, report));
  ReportedTest ran{&test, Run_Test_Process(words, run.Premature_Exit_File()), ""};
  if (!ran.end.unreported.empty()) std::printf("[  FAILED  ] %s: %s\n", name.c_str(), ran.end.unreported.c_str());
  if (run.report.format.empty()) return ran;
  // A process that ended otherwise than gtest in it said may have written a report that does not show the failure.
  if (ran.end.unreported.empty()) ran.entry = Entry_Of(run.report, Read_Whole(report));
  std::remove(report.c_str());
  return ran;
}

// Runs each test in a process of its own, one after the other, in the round's order, and sums up as gtest does.
// Answers whether none failed.
bool Run_Each_Alone(const Run& run, int seed) {
  const std::vector<const testing::TestInfo*> tests = Round_Order(seed);
  if (seed != 0) std::printf("Note: Randomizing tests' orders with a seed of %d .\n", seed);
  std::printf("[==========] Running %s, each in a process of its own.\n", Count_Of(tests.size()).c_str());
  const auto start = std::chrono::steady_clock::now();
  const auto start_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  std::vector<ReportedTest> ran;
  std::vector<std::string> skipped, failed;
  for (const testing::TestInfo* test : tests) {
    if (Ending_Signal() != 0) return false;
    ran.push_back(Run_Alone(run, *test));
    if (ran.back().end.result == TestEnd::kSkipped) skipped.push_back(Name_Of(*test));
    if (ran.back().end.result != TestEnd::kFailed) continue;
    failed.push_back(Name_Of(*test));
    if (GTEST_FLAG_GET(fail_fast)) break;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("[==========] %s ran.", Count_Of(ran.size()).c_str());
  if (GTEST_FLAG_GET(print_time)) std::printf(" (%lld ms total)", static_cast<long long>(took.count()));
  std::printf("\n[  PASSED  ] %s.\n", Count_Of(ran.size() - skipped.size() - failed.size()).c_str());
  Print_List("  SKIPPED ", skipped);
  Print_List("  FAILED  ", failed);
  std::fflush(stdout);
  const bool reported =
      run.report.format.empty() || Write_Report(run.report, ran, start_ms.count(), took.count(), seed);
  return failed.empty() && reported;
}

// In a test's process: runs its one test, and tells by the exit code whether it was skipped.
int Run_As_Part() {
  Print_Only_Test_Lines();
  if (RUN_ALL_TESTS() != 0) return EXIT_FAILURE;
  return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? kExitSkipped : EXIT_SUCCESS;
}

// Runs the rounds that --gtest_repeat asks, each test in a process of its own.
int Run_Each_Test_Alone(const std::vector<std::string>& command) {
  Run run{command, Asked_Report(command[0]), ""};
  if (!Select_Tests()) return EXIT_FAILURE;
  const std::string pattern = testing::TempDir() + "newsdb-run-XXXXXX";
  std::vector<char> scratch(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
  if (mkdtemp(scratch.data()) == nullptr) {
    std::printf("[  FAILED  ] cannot make a directory %s: %s\n", pattern.c_str(), std::strerror(errno));
    return EXIT_FAILURE;
  }
  run.scratch = scratch.data();
  // The selection is made, shards and all; a test's process is to run its test whatever its shard.
  unsetenv("GTEST_TOTAL_SHARDS");
  unsetenv("GTEST_SHARD_INDEX");
  setenv(TEST_IN_PROCESS, kPartOfARun, 1);
  setenv("TEST_PREMATURE_EXIT_FILE", run.Premature_Exit_File().c_str(), 1);
  Pass_On_Ending_Signals();
  const int repeat = GTEST_FLAG_GET(repeat);
  int seed = GTEST_FLAG_GET(shuffle) ? First_Seed() : 0;
  bool passed = true;
  for (int round = 1; round <= repeat || repeat < 0; ++round) {
    if (repeat != 1) std::printf("\nRepeating all tests (iteration %d) . . .\n\n", round);
    passed = Run_Each_Alone(run, seed) && passed;
    if (Ending_Signal() != 0 || (!passed && GTEST_FLAG_GET(fail_fast))) break;
    if (seed != 0) seed = Next_Seed(seed);
  }
  std::filesystem::remove_all(run.scratch);
  if (Ending_Signal() != 0) End_By_Ending_Signal();
  return passed ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> command(argv, argv + argc);
  testing::InitGoogleTest(&argc, argv);
  const char* in_process = std::getenv(TEST_IN_PROCESS);
  if (in_process && std::string_view(in_process) == kPartOfARun) return Run_As_Part();
  if (in_process || GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  return Run_Each_Test_Alone(command);
}
