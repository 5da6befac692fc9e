// The main of every test binary. A process opens one database once, so a binary that is run whole or with a filter
// starts itself anew for each test that the flags select, one after the other, and sums up. With the variable that
// TEST_IN_PROCESS names (NEWSDB_TEST_IN_PROCESS) set, as ctest sets it for each test, the binary runs what it selects
// in this one process, as plain gtest does; that is also the way to run a single test under a debugger.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/runner/order.h"
#include "tests/support/runner/report.h"
#include "tests/support/runner/result.h"
#include "tests/support/runner/test_process.h"

namespace {

// The value of TEST_IN_PROCESS in a test's own process begins with this, and goes on with the file for its result. Its
// output is only its test's lines.
constexpr std::string_view kPartOfARun = "part:";

constexpr char kPrematureExitFile[] = "TEST_PREMATURE_EXIT_FILE";

// Passes on only what concerns the test itself, since the header and summary of the run are its parent's.
class TestLines : public testing::EmptyTestEventListener {
 public:
  explicit TestLines(testing::TestEventListener* printer) : printer_(printer) {}

  // gtest here has read the name of the file that it removes when its run ends in order, which is how the parent
  // knows that it did. A program that the test starts must not remove it early.
  void OnTestProgramStart(const testing::UnitTest&) override { unsetenv(kPrematureExitFile); }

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

// While gtest selects the tests: what it prints, and where this process's output went before.
FILE* selection_output = nullptr;
int shown_output = -1;

// When gtest exits while it selects, having said why, shows what it said.
void Show_What_Gtest_Said() {
  if (selection_output == nullptr) return;
  std::fflush(stdout);
  dup2(shown_output, STDOUT_FILENO);
  std::rewind(selection_output);
  for (int c; (c = std::fgetc(selection_output)) != EOF;) std::putchar(c);
  std::fflush(stdout);
}

// Has gtest select the tests as the flags and the environment ask, as only it knows for sure: asked for a list, it
// selects as for a run, but runs nothing. Neither the list it prints nor the file of it that --gtest_output asks for is
// wanted here. Answers whether it could.
bool Select_Tests() {
  GTEST_FLAG_SET(list_tests, true);
  GTEST_FLAG_SET(output, "");
  std::fflush(stdout);
  selection_output = std::tmpfile();
  if (selection_output != nullptr) {
    shown_output = dup(STDOUT_FILENO);
    dup2(fileno(selection_output), STDOUT_FILENO);
    std::atexit(Show_What_Gtest_Said);
  }
  const int listed = RUN_ALL_TESTS();
  std::fflush(stdout);
  if (selection_output != nullptr) {
    dup2(shown_output, STDOUT_FILENO);
    close(shown_output);
    std::fclose(selection_output);
    selection_output = nullptr;
  }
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

template <typename Clock>
int64_t Now_Ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// What the tests' processes share: the command line that this process was given, and where they leave what they tell
// it.
struct Run {
  std::vector<std::string> command;
  std::string program;  // this program's file
  ReportPlace report;
  std::string scratch;  // a directory of this run's own

  // The file that gtest in a test's process removes when its run there comes to its end in order.
  std::string Premature_Exit_File() const { return scratch + "/running"; }
  std::string Result_File() const { return scratch + "/result"; }
};

// Says why the test failed, when gtest in its process did not, and how to run it in this program's own process, as a
// debugger or a tool that does not follow a started program needs.
void Print_Failure(const Run& run, const testing::TestInfo& test, const TestEnd& end) {
  const std::string name = Name_Of(test);
  const std::string why = end.unreported.empty() ? end.told.outside : end.unreported;
  const bool disabled = name.find("DISABLED_") != name.npos;
  std::printf("[  FAILED  ] %s: %s%sto debug it in one process: %s=1 %s --gtest_filter=%s%s\n", name.c_str(),
              why.c_str(), why.empty() ? "" : "; ", TEST_IN_PROCESS, run.command[0].c_str(), name.c_str(),
              disabled ? " --gtest_also_run_disabled_tests" : "");
}

// Starts this program again for the one test, and sees how it ended. The test writes where this process does.
ReportedTest Run_Alone(const Run& run, const testing::TestInfo& test) {
  std::vector<std::string> words = run.command;
  // Later flags win. The order is this process's to make, and the report too.
  words.push_back("--gtest_filter=" + Name_Of(test));
  words.push_back("--gtest_repeat=1");
  words.push_back("--gtest_shuffle=0");
  words.push_back("--gtest_output=");
  ReportedTest ran{&test, Run_Test_Process(run.program, words, run.Premature_Exit_File(), run.Result_File())};
  if (ran.end.result == TestEnd::kFailed) Print_Failure(run, test, ran.end);
  return ran;
}

// A test that --gtest_fail_fast keeps from running after a failure, shown and reported as gtest skips it.
ReportedTest Skip(const testing::TestInfo& test) {
  const std::string name = Name_Of(test);
  std::printf("[ RUN      ] %s\n%s Skipped\n\n[  SKIPPED ] %s%s\n", name.c_str(),
              testing::internal::FormatFileLocation(test.file(), test.line()).c_str(), name.c_str(),
              GTEST_FLAG_GET(print_time) ? " (0 ms)" : "");
  const ToldPart skip{false, testing::internal::FormatCompilerIndependentFileLocation(test.file(), test.line()), "",
                      ""};
  return {&test, {TestEnd::kSkipped, "", {false, true, "", {skip}, {}}, Now_Ms<std::chrono::system_clock>(), 0}};
}

// Runs each test in a process of its own, one after the other, in the round's order, and sums up as gtest does.
// Answers whether none failed.
bool Run_Each_Alone(const Run& run, int seed) {
  const std::vector<const testing::TestInfo*> tests = Round_Order(seed);
  if (seed != 0) std::printf("Note: Randomizing tests' orders with a seed of %d .\n", seed);
  std::printf("[==========] Running %s, each in a process of its own.\n", Count_Of(tests.size()).c_str());
  const auto start = std::chrono::steady_clock::now();
  const int64_t start_ms = Now_Ms<std::chrono::system_clock>();
  std::vector<ReportedTest> ran;
  std::vector<std::string> skipped, failed;
  for (const testing::TestInfo* test : tests) {
    if (Ending_Signal() != 0) return false;
    ran.push_back(!failed.empty() && GTEST_FLAG_GET(fail_fast) ? Skip(*test) : Run_Alone(run, *test));
    if (ran.back().end.result == TestEnd::kSkipped) skipped.push_back(Name_Of(*test));
    if (ran.back().end.result == TestEnd::kFailed) failed.push_back(Name_Of(*test));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("[==========] %s ran.", Count_Of(ran.size()).c_str());
  if (GTEST_FLAG_GET(print_time)) std::printf(" (%lld ms total)", static_cast<long long>(took.count()));
  std::printf("\n[  PASSED  ] %s.\n", Count_Of(ran.size() - skipped.size() - failed.size()).c_str());
  Print_List("  SKIPPED ", skipped);
  Print_List("  FAILED  ", failed);
  std::fflush(stdout);
  const bool reported = run.report.format.empty() || Write_Report(run.report, ran, start_ms, took.count(), seed);
  return failed.empty() && reported;
}

// In a test's process: runs its one test, and tells its result at `result`.
int Run_As_Part(const std::string& result) {
  Print_Only_Test_Lines();
  Tell_At_End(result);
  return RUN_ALL_TESTS();
}

// Runs the rounds that --gtest_repeat asks, each test in a process of its own, in the directory of the run. Answers
// whether all passed.
bool Run_Rounds(const Run& run) {
  setenv(TEST_IN_PROCESS, (std::string(kPartOfARun) + run.Result_File()).c_str(), 1);
  setenv(kPrematureExitFile, run.Premature_Exit_File().c_str(), 1);
  const int repeat = GTEST_FLAG_GET(repeat);
  int seed = GTEST_FLAG_GET(shuffle) ? First_Seed() : 0;
  bool passed = true;
  for (int round = 1; round <= repeat || repeat < 0; ++round) {
    if (repeat != 1) std::printf("\nRepeating all tests (iteration %d) . . .\n\n", round);
    passed = Run_Each_Alone(run, seed) && passed;
    if (Ending_Signal() != 0) break;
    if (seed != 0) seed = Next_Seed(seed);
  }
  return passed;
}

int Run_Each_Test_Alone(const std::vector<std::string>& command) {
  // gtest makes the caller's file at once and removes it only when its run ends in order; its selection here must not.
  const char* const caller = std::getenv(kPrematureExitFile);
  const std::string premature = caller ? caller : "";
  unsetenv(kPrematureExitFile);
  if (!premature.empty()) std::ofstream(premature) << '0';
  Run run{command, This_Program(), Asked_Report(command[0]), ""};
  if (!Select_Tests()) return EXIT_FAILURE;
  const std::string pattern = testing::TempDir() + "newsdb-run-XXXXXX";
  std::vector<char> scratch(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
  bool passed = false;
  if (mkdtemp(scratch.data()) == nullptr) {
    std::printf("[  FAILED  ] cannot make a directory %s: %s\n", pattern.c_str(), std::strerror(errno));
  } else {
    run.scratch = scratch.data();
    // The selection is made, shards and all; a test's process is to run its test whatever its shard.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    Pass_On_Ending_Signals();
    passed = Run_Rounds(run);
    std::filesystem::remove_all(run.scratch);
    if (Ending_Signal() != 0) End_By_Ending_Signal();
  }
  if (!premature.empty()) std::remove(premature.c_str());
  return passed ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> command(argv, argv + argc);
  testing::InitGoogleTest(&argc, argv);
  const char* in_process = std::getenv(TEST_IN_PROCESS);
  if (in_process && std::string_view(in_process).starts_with(kPartOfARun)) {
    return Run_As_Part(in_process + kPartOfARun.size());
  }
  if (in_process || GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  return Run_Each_Test_Alone(command);
}
