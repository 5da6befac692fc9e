#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using Names = std::vector<std::string>;

using Runner = ScratchTest;

// As somebody would at the command line, without times. `in_process` is the setting, null for none.
Outcome Run_Sample(std::vector<std::string> flags, const char* in_process = nullptr) {
  in_process ? setenv(TEST_IN_PROCESS, in_process, 1) : unsetenv(TEST_IN_PROCESS);
  flags.insert(flags.begin(), {RUNNER_SAMPLE, "--gtest_print_time=0"});
  return Run_Program(flags);
}

// For a failure message. ctest would take a skip mark of the sample's tests for one of this test's own.
std::string Shown(std::string output) {
  constexpr std::string_view kMark = "[  SKIPPED ]";
  for (size_t at; (at = output.find(kMark)) != output.npos;) output.replace(at, kMark.size(), "[  skipped ]");
  return output;
}

// The tests that passed, in the order of their lines.
Names Passed(const std::string& output) {
  constexpr std::string_view kMark = "[       OK ] ";
  Names passed;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kMark)) passed.push_back(line.substr(kMark.size()));
  }
  return passed;
}

const Names kAlone = {"Alone.First", "Alone.Second"};
const Names kNumbered = {"Three/Numbered.Alone/0", "Three/Numbered.Alone/1", "Three/Numbered.Alone/2"};
const Names kLeaves = {"Leaves.SettingsAndAFault", "AfterLeaves.NeitherSettingsNorAFault"};

Names operator+(Names names, const Names& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

TEST_F(Runner, StartsEachSelectedTestInAProcessOfItsOwnAndSumsUp) {
  const struct {
    Names flags;
    std::vector<std::pair<std::string, std::string>> environment;
    int exit_code;
    Names passed;
    std::string summary;
  } runs[] = {
      {{},
       {},
       1,
       kAlone + kLeaves + kNumbered,
       "[==========] 10 tests ran.\n[  PASSED  ] 7 tests.\n[  FAILED  ] 3 tests, listed below:\n"
       "[  FAILED  ] Ends.WithAFailure\n[  FAILED  ] Ends.WithAnExitCode\n[  FAILED  ] Ends.ByASignal\n"},
      {{"--gtest_filter=Alone.*:Three/*"},
       {},
       0,
       kAlone + kNumbered,
       "[==========] 5 tests ran.\n[  PASSED  ] 5 tests.\n"},
      {{"--gtest_filter=Alone.*-*Second", "--gtest_also_run_disabled_tests"},
       {},
       0,
       {"Alone.First", "Alone.DISABLED_Unless_Asked"},
       "[==========] 2 tests ran.\n[  PASSED  ] 2 tests.\n"},
      {{}, {{"GTEST_FILTER", "*Second"}}, 0, {"Alone.Second"}, "[==========] 1 test ran.\n[  PASSED  ] 1 test.\n"},
      {{"--gtest_filter=Alone.Second:Three/*"},
       {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "1"}},
       0,
       {"Three/Numbered.Alone/0", "Three/Numbered.Alone/2"},
       "[==========] 2 tests ran.\n[  PASSED  ] 2 tests.\n"},
      {{"--gtest_filter=Alone.First", "--gtest_repeat=3"},
       {},
       0,
       {"Alone.First", "Alone.First", "Alone.First"},
       "[==========] 1 test ran.\n[  PASSED  ] 1 test.\n"},
      {{"--gtest_filter=Alone.First:Ends.*", "--gtest_fail_fast"},
       {},
       1,
       {},
       "[==========] 1 test ran.\n[  PASSED  ] 0 tests.\n[  FAILED  ] 1 test, listed below:\n"
       "[  FAILED  ] Ends.WithAFailure\n"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(testing::PrintToString(run.flags) + testing::PrintToString(run.environment));
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    const Outcome outcome = Run_Sample(run.flags);
    for (const auto& [name, value] : run.environment) unsetenv(name.c_str());
    EXPECT_EQ(outcome.exit_code, run.exit_code) << Shown(outcome.output);
    EXPECT_EQ(Passed(outcome.output), run.passed) << Shown(outcome.output);
    EXPECT_THAT(Shown(outcome.output), EndsWith(run.summary));
  }
}

TEST_F(Runner, SaysHowATestEndedThatGtestCouldNotReport) {
  const std::string output = Shown(Run_Sample({"--gtest_filter=Ends.*"}).output);
  EXPECT_THAT(output, Not(HasSubstr("Ends.WithAFailure:")));
  EXPECT_THAT(output, HasSubstr("\n[  FAILED  ] Ends.WithAnExitCode: ended with exit code 99\n"));
  EXPECT_THAT(output, HasSubstr("\n[  FAILED  ] Ends.ByASignal: killed by signal 6 (Aborted)\n"));
}

TEST_F(Runner, RunsInOneProcessWhenTheSettingSaysSoAndListsAsGtestDoes) {
  const Outcome shared = Run_Sample({"--gtest_filter=Alone.*"}, "1");
  EXPECT_EQ(shared.exit_code, 1);
  EXPECT_THAT(Passed(shared.output), ElementsAre("Alone.First"));
  EXPECT_THAT(Shown(shared.output), HasSubstr("another test ran in this process"));

  const Outcome listed = Run_Sample({"--gtest_filter=Alone.*", "--gtest_list_tests"});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(Shown(listed.output), "Alone.\n  First\n  Second\n  DISABLED_Unless_Asked\n");
}

TEST_F(Runner, ATestLeavesTheNextNeitherSettingsNorAFault) {
  const Outcome outcome = Run_Sample({"--gtest_filter=*Leaves*"}, "1");
  EXPECT_EQ(outcome.exit_code, 0) << Shown(outcome.output);
  EXPECT_EQ(Passed(outcome.output), kLeaves);
}

}  // namespace
