// The main of every test binary. A process opens one database once, so a binary that is run whole or with a filter
// starts itself anew for each test that the flags select, one after the other, and sums up. With the variable that
// TEST_IN_PROCESS names (NEWSDB_TEST_IN_PROCESS) set, as ctest sets it for each test, the binary runs what it selects
// in this one process, as plain gtest does; that is also the way to run a single test under a debugger.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The value of TEST_IN_PROCESS in a test's own process: its output is only its test's lines.
constexpr char kPartOfARun[] = "part";

// Passes on only what concerns the test itself, since the header and summary of the run are its parent's.
class TestLines : public testing::EmptyTestEventListener {
 public:
  explicit TestLines(testing::TestEventListener* printer) : printer_(printer) {}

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

// The full names of the tests that the flags and the environment select, in their order. Only gtest knows them for
// sure: asked for a list, it selects as for a run, but runs nothing. Neither the list it prints nor the file of it that
// --gtest_output asks for is wanted here.
std::vector<std::string> Selected_Tests() {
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

  std::vector<std::string> names;
  const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
  for (int i = 0; listed == 0 && i < tests.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *tests.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      if (test.should_run()) names.push_back(std::string(suite.name()) + '.' + test.name());
    }
  }
  return names;
}

std::string Count_Of(size_t tests) { return std::to_string(tests) + (tests == 1 ? " test" : " tests"); }

// How a test's process ended, when gtest in it could not say so: it says so with its exit codes 0 and 1.
std::string Unreported_End(int status) {
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  if (WEXITSTATUS(status) > 1) return "ended with exit code " + std::to_string(WEXITSTATUS(status));
  return "";
}

// Starts this program again for the one test, with the command line that it was given, and answers whether the test
// passed. The test writes where this process does.
bool Run_Alone(const std::vector<std::string>& command, const std::string& test) {
  std::vector<std::string> words = command;
  // Later flags win.
  words.push_back("--gtest_filter=" + test);
  words.push_back("--gtest_repeat=1");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t child;
  // The program's name need not be a path.
  if (const int error = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ); error != 0) {
    std::printf("[  FAILED  ] %s: cannot start it: %s\n", test.c_str(), std::strerror(error));
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (const std::string end = Unreported_End(status); !end.empty()) {
    std::printf("[  FAILED  ] %s: %s\n", test.c_str(), end.c_str());
  }
  return status == 0;
}

// Runs each test in a process of its own, one after the other, and sums up as gtest does. Answers whether all passed.
bool Run_Each_Alone(const std::vector<std::string>& command, const std::vector<std::string>& tests) {
  std::printf("[==========] Running %s, each in a process of its own.\n", Count_Of(tests.size()).c_str());
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> failed;
  size_t ran = 0;
  for (const std::string& test : tests) {
    ++ran;
    if (Run_Alone(command, test)) continue;
    failed.push_back(test);
    if (GTEST_FLAG_GET(fail_fast)) break;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("[==========] %s ran.", Count_Of(ran).c_str());
  if (GTEST_FLAG_GET(print_time)) std::printf(" (%lld ms total)", static_cast<long long>(took.count()));
  std::printf("\n[  PASSED  ] %s.\n", Count_Of(ran - failed.size()).c_str());
  if (!failed.empty()) {
    std::printf("[  FAILED  ] %s, listed below:\n", Count_Of(failed.size()).c_str());
    for (const std::string& test : failed) std::printf("[  FAILED  ] %s\n", test.c_str());
  }
  std::fflush(stdout);
  return failed.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> command(argv, argv + argc);
  testing::InitGoogleTest(&argc, argv);
  const char* in_process = std::getenv(TEST_IN_PROCESS);
  if (in_process || GTEST_FLAG_GET(list_tests)) {
    if (in_process && std::string_view(in_process) == kPartOfARun) Print_Only_Test_Lines();
    return RUN_ALL_TESTS();
  }

  const std::vector<std::string> tests = Selected_Tests();
  // The selection is made, shards and all; a test's process is to run its test whatever its shard.
  unsetenv("GTEST_TOTAL_SHARDS");
  unsetenv("GTEST_SHARD_INDEX");
  setenv(TEST_IN_PROCESS, kPartOfARun, 1);
  const int repeat = GTEST_FLAG_GET(repeat);
  bool passed = true;
  for (int round = 1; round <= repeat || repeat < 0; ++round) {
    if (repeat != 1) std::printf("\nRepeating all tests (iteration %d) . . .\n\n", round);
    passed = Run_Each_Alone(command, tests) && passed;
    if (!passed && GTEST_FLAG_GET(fail_fast)) break;
  }
  return passed ? EXIT_SUCCESS : EXIT_FAILURE;
}
