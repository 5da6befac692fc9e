/*
 * Checks the runner from outside: the tests start the sample program as a child and read its exit
 * code, its output and the files it leaves. Several compare a run with a process for each test
 * against a run of the same tests in one process, which the variable TEST_IN_PROCESS asks for, so
 * that gtest's own behaviour is the measure. Settings reach the child through the environment of
 * this process, so a test takes back what the next run must not see. The child writes under
 * relative names and the tests read through Path, so the current directory has to be the scratch
 * directory.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <link.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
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

// As somebody would at the command line, without times. `in_process` is the setting, null for none; `in_front` is a
// program that starts the sample, with its own flags.
Outcome Run_Sample(std::vector<std::string> flags, const char* in_process = nullptr,
                   std::vector<std::string> in_front = {}) {
  // The child inherits this process's environment. Without a setting the variable is removed, as
  // an earlier run or the caller may have left it set.
  in_process ? setenv(TEST_IN_PROCESS, in_process, 1) : unsetenv(TEST_IN_PROCESS);
  // Both inserts go to the front, so the later one ends up first. With "valgrind" in front and one
  // filter flag the command is valgrind, the sample, --gtest_print_time=0, the filter.
  flags.insert(flags.begin(), {RUNNER_SAMPLE, "--gtest_print_time=0"});
  flags.insert(flags.begin(), in_front.begin(), in_front.end());
  return Run_Program(flags);
}

// The line that says how to run a failed test in one process.
std::string Debugging(const std::string& test, const std::string& more = "") {
  return "to debug it in one process: " TEST_IN_PROCESS "=1 " RUNNER_SAMPLE " --gtest_filter=" + test + more;
}

// For a failure message. ctest would take a skip mark of the sample's tests for one of this test's own.
std::string Shown(std::string output) {
  constexpr std::string_view kMark = "[  SKIPPED ]";
  // The new mark is as long as the old one and differs in case, so the rest of the text keeps its
  // place and the search does not find its own replacement again.
  for (size_t at; (at = output.find(kMark)) != output.npos;) output.replace(at, kMark.size(), "[  skipped ]");
  return output;
}

// The lines that begin with one of the marks, without the mark, in their order.
Names Lines_Of(const std::string& output, std::vector<std::string_view> marks) {
  Names found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // A line that began with two of the marks would be given twice, so no mark in a call may be
    // the beginning of another.
    for (const std::string_view mark : marks) {
      if (line.starts_with(mark)) found.push_back(line.substr(mark.size()));
    }
  }
  return found;
}

// The tests that passed, in the order of their lines.
Names Passed(const std::string& output) { return Lines_Of(output, {"[       OK ] "}); }

const Names kAlone = {"Alone.First", "Alone.Second"};
// The number behind the slash is the index of the parameter, not its value: the sample's values 1,
// 2 and 3 give /0, /1 and /2.
const Names kNumbered = {"Three/Numbered.Alone/0", "Three/Numbered.Alone/1", "Three/Numbered.Alone/2"};
const Names kAloneAndSetsUp = {"Alone.First", "SetsUp.DISABLED_First", "SetsUp.DISABLED_Second"};
const Names kLeaves = {"Leaves.SettingsAndAFault", "AfterLeaves.NeitherSettingsNorAFault"};

// Takes the left list by value, so adding to one of the constants above changes only a copy.
Names operator+(Names names, const Names& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

TEST_F(Runner, StartsEachSelectedTestInAProcessOfItsOwnAndSumsUp) {
  // What a run is given and what it must give back. In the first run, eight names have an OK line
  // but the summary counts 7 passed, since Ends.AfterItsResult passes and then its process fails;
  // 7 passed, 1 skipped and 6 failed make the 14. In the run with shards, the filter selects
  // Alone.Second, /0, /1 and /2 at the positions 0 to 3, and shard 1 of 2 takes the positions 1
  // and 3, which are /0 and /2.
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
       // Ends.AfterItsResult passes, and then its process fails.
       Names{"Ends.AfterItsResult"} + kAlone + kLeaves + kNumbered,
       "[==========] 14 tests ran.\n[  PASSED  ] 7 tests.\n[  skipped ] 1 test, listed below:\n"
       "[  skipped ] Skips.Always\n[  FAILED  ] 6 tests, listed below:\n"
       "[  FAILED  ] Ends.WithAFailure\n[  FAILED  ] Ends.WithAnExitCode\n[  FAILED  ] Ends.ByASignal\n"
       "[  FAILED  ] Ends.WithExitZero\n[  FAILED  ] Ends.WithExitOne\n[  FAILED  ] Ends.AfterItsResult\n"},
      {{"--gtest_filter=Skips.*:Alone.First"},
       {},
       0,
       {"Alone.First"},
       "[==========] 2 tests ran.\n[  PASSED  ] 1 test.\n[  skipped ] 1 test, listed below:\n"
       "[  skipped ] Skips.Always\n"},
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
      {{"--gtest_filter=Alone.First:Ends.WithAFailure:Skips.*", "--gtest_fail_fast"},
       {},
       1,
       {},
       "[==========] 3 tests ran.\n[  PASSED  ] 0 tests.\n[  skipped ] 2 tests, listed below:\n"
       "[  skipped ] Alone.First\n[  skipped ] Skips.Always\n[  FAILED  ] 1 test, listed below:\n"
       "[  FAILED  ] Ends.WithAFailure\n"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(testing::PrintToString(run.flags) + testing::PrintToString(run.environment));
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    const Outcome outcome = Run_Sample(run.flags);
    // Taken back before the checks, so that the next run starts without it.
    for (const auto& [name, value] : run.environment) unsetenv(name.c_str());
    EXPECT_EQ(outcome.exit_code, run.exit_code) << Shown(outcome.output);
    EXPECT_EQ(Passed(outcome.output), run.passed) << Shown(outcome.output);
    // The summaries above spell the skip mark in small letters, so the output has to go through
    // Shown before it can match.
    EXPECT_THAT(Shown(outcome.output), EndsWith(run.summary));
  }
}

TEST_F(Runner, SaysHowATestEndedThatGtestCouldNotReportAndHowToDebugIt) {
  const Outcome outcome = Run_Sample({"--gtest_filter=Ends.*"});
  EXPECT_EQ(outcome.exit_code, 1);
  // The mark includes the suite, so what is left begins with the test's name. The summary repeats
  // the failed tests without a reason, which is why the lines need only contain the expected ones.
  // Ends.WithAFailure has no word on how it ended, because gtest reported that failure itself.
  EXPECT_THAT(Lines_Of(outcome.output, {"[  FAILED  ] Ends."}),
              testing::IsSupersetOf({
                  "WithAFailure: " + Debugging("Ends.WithAFailure"),
                  "WithAnExitCode: ended before its result, with exit code 99; " + Debugging("Ends.WithAnExitCode"),
                  "ByASignal: ended before its result, killed by signal 6 (Aborted); " + Debugging("Ends.ByASignal"),
                  "WithExitZero: ended before its result, with exit code 0; " + Debugging("Ends.WithExitZero"),
                  "WithExitOne: ended before its result, with exit code 1; " + Debugging("Ends.WithExitOne"),
                  // A code that a test's process could tell a skip by.
                  "AfterItsResult: ended after its result, with exit code 3; " + Debugging("Ends.AfterItsResult"),
              }))
      << Shown(outcome.output);
}

// The notes of the seeds, the rounds, the tests in the order that they started, and the skips.
Names Order(const std::string& output) {
  return Lines_Of(output, {"Note: Randomizing tests' orders with a seed of ", "Repeating all tests ", "[ RUN      ] ",
                           "[  SKIPPED ] "});
}

TEST_F(Runner, ShufflesAndFailsFastAsGtestDoesInOneProcess) {
  const std::string shuffled = "--gtest_filter=Alone.*:Three/*:*Leaves*";
  // The seed 99999 is the greatest that gtest takes, so with three rounds the step from one
  // round's seed to the next has to wrap round to 1 as gtest's does. The seed 0 asks for one from
  // the clock.
  const struct {
    Names flags;
    bool seed_from_clock;
  } runs[] = {
      {{"--gtest_shuffle", shuffled, "--gtest_random_seed=5"}, false},
      {{"--gtest_shuffle", shuffled, "--gtest_random_seed=99999", "--gtest_repeat=3"}, false},
      {{"--gtest_shuffle", shuffled, "--gtest_random_seed=0", "--gtest_repeat=2"}, true},
      // Every round runs, and skips what follows its first failure.
      {{"--gtest_fail_fast", "--gtest_repeat=2", "--gtest_filter=Ends.WithAFailure:Alone.First:Skips.*"}, false},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(testing::PrintToString(run.flags));
    Names flags = run.flags;
    // Here the name means each test alone in its process; the run called shared has them all in
    // one.
    const Outcome alone = Run_Sample(flags);
    const Names order = Order(alone.output);
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(order.empty()) << Shown(alone.output);
    // The first note gives the seed that the clock gave.
    const Names seeds = Lines_Of(alone.output, {"Note: Randomizing tests' orders with a seed of "});
    // Two runs that ask the clock could get different seeds, so the second is told the first
    // one's. The note's text after the mark is cut at its first space, and as flags are read in
    // order, the seed added last replaces the 0.
    if (run.seed_from_clock && !seeds.empty())
      flags.push_back("--gtest_random_seed=" + seeds[0].substr(0, seeds[0].find(' ')));
    // Tests that claim the process fail here once another has run before them. That does not
    // disturb the comparison, as Order keeps the starts, the skips and the notes but no failures.
    const Outcome shared = Run_Sample(flags, "1");
    EXPECT_EQ(order, Order(shared.output)) << Shown(alone.output) << Shown(shared.output);
  }
}

TEST_F(Runner, ShowsWhyGtestCannotSelectTheTests) {
  // A count of shards that is no number, an index outside its count (5 of 2), and a status file in
  // a directory that does not exist.
  const std::vector<std::pair<std::string, std::string>> settings[] = {
      {{"GTEST_TOTAL_SHARDS", "abc"}, {"GTEST_SHARD_INDEX", "0"}},
      {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "5"}},
      {{"GTEST_SHARD_STATUS_FILE", Path("missing/status")}},
  };
  for (const auto& environment : settings) {
    SCOPED_TRACE(testing::PrintToString(environment));
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    const Outcome alone = Run_Sample({"--gtest_filter=Alone.*"});
    const Outcome shared = Run_Sample({"--gtest_filter=Alone.*"}, "1");
    for (const auto& [name, value] : environment) unsetenv(name.c_str());
    EXPECT_EQ(alone.exit_code, 1);
    // Keeps the comparison below from passing on two outputs that are equal but do not name the
    // setting.
    EXPECT_THAT(alone.output, HasSubstr("GTEST_"));
    EXPECT_EQ(alone.output, shared.output);
  }
}

// How a report in one format spells what Entries looks for.
struct ReportKeys {
  // The first four end with the quote that opens the value, so the value starts right behind the
  // key. The last is only counted, and is spelled so that the counters and lists named "failures"
  // do not match it.
  std::string_view name, status, result, classname, failure;
};
constexpr ReportKeys kXmlKeys = {"name=\"", "status=\"", "result=\"", "classname=\"", "<failure "};
constexpr ReportKeys kJsonKeys = {"\"name\": \"", "\"status\": \"", "\"result\": \"", "\"classname\": \"",
                                  "\"failure\": \""};

// Each test of a report as "Suite.Name result failures", in their order.
Names Entries(const std::string& report, const ReportKeys& keys) {
  // The text from behind the key, which stands at the given position, up to the next quote.
  const auto value = [&](size_t at, std::string_view key) {
    const size_t from = at + key.size();
    return report.substr(from, report.find('"', from) - from);
  };
  Names entries;
  // Each test has one status, so its position stands for the entry, and the next status bounds the
  // search for failures. After the last entry that bound is npos, the greatest value, so the loop
  // below still counts every failure left and stops when find itself gives npos.
  for (size_t at = report.find(keys.status); at != report.npos;) {
    const size_t next = report.find(keys.status, at + 1);
    std::string result = value(report.find(keys.result, at), keys.result);
    // The two formats differ in the case of the result, so small letters let one expectation serve
    // both. The parameter is an unsigned char because tolower is not defined for negative values
    // other than EOF.
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t failures = 0;
    for (size_t f = report.find(keys.failure, at); f < next; f = report.find(keys.failure, f + 1)) ++failures;
    // The name is searched backwards, as it stands before the status; the nearest one is the
    // test's, not its suite's. The class name is searched forwards. A finished entry reads
    // "Ends.WithAFailure completed 1".
    entries.push_back(value(report.find(keys.classname, at), keys.classname) + '.' +
                      value(report.rfind(keys.name, at), keys.name) + ' ' + result + ' ' + std::to_string(failures));
    at = next;
  }
  return entries;
}

TEST_F(Runner, WritesOneReportOfAllTheTestsThatRan) {
  // Each run writes to a directory of its own, so the count of files at the end concerns that run
  // alone. A path that ends with a slash names only a directory, and the file is then called after
  // the program: reports/ gives reports/runner_sample.xml.
  const struct {
    std::string flag, file;
    ReportKeys keys;
    Names holds;
  } runs[] = {
      {"xml:xml/report.xml",
       "xml/report.xml",
       kXmlKeys,
       {"<testsuites tests=\"4\" failures=\"2\" disabled=\"0\" errors=\"0\"",
        "<testsuite name=\"Ends\" tests=\"2\" failures=\"2\" disabled=\"0\" skipped=\"0\" errors=\"0\"",
        "<testsuite name=\"Skips\" tests=\"1\" failures=\"0\" disabled=\"0\" skipped=\"1\" errors=\"0\"",
        "<failure message=\"ended before its result, with exit code 0\""}},
      {"json:json/report.json",
       "json/report.json",
       kJsonKeys,
       {"{\n  \"tests\": 4,\n  \"failures\": 2,\n  \"disabled\": 0,\n  \"errors\": 0,\n",
        "\"name\": \"Ends\",\n      \"tests\": 2,\n      \"failures\": 2,\n",
        "\"failure\": \"ended before its result, with exit code 0\""}},
      {"xml:reports/", "reports/runner_sample.xml", kXmlKeys, {"<testsuites tests=\"4\" failures=\"2\""}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.flag);
    const Outcome outcome = Run_Sample(
        {"--gtest_filter=Alone.First:Ends.WithAFailure:Ends.WithExitZero:Skips.*", "--gtest_output=" + run.flag});
    EXPECT_EQ(outcome.exit_code, 1) << Shown(outcome.output);
    const std::string report = Read_File(Path(run.file));
    EXPECT_THAT(Entries(report, run.keys), ElementsAre("Ends.WithAFailure completed 1", "Ends.WithExitZero completed 1",
                                                       "Alone.First completed 0", "Skips.Always skipped 0"))
        << report;
    for (const std::string& part : run.holds) EXPECT_THAT(report, HasSubstr(part));
    // The tests' own reports went elsewhere.
    const auto written = std::filesystem::directory_iterator(std::filesystem::path(Path(run.file)).parent_path());
    // A second file here would be a report that one test's process left beside the common one.
    EXPECT_EQ(std::distance(begin(written), end(written)), 1);
  }
}

// The entry of the one test in a report, without the values of its times.
std::string Entry_Of(const std::string& report, bool xml) {
  // The start is the first of its mark and the end the last of its mark, because a test's own text
  // may contain "</testsuite>", as the sample's Reports test does. The spaces belong to the marks
  // and tell the levels of the report apart.
  const size_t from = report.find(xml ? "    <testcase " : "        {\n");
  const size_t to = report.rfind(xml ? "  </testsuite>" : "\n      ]\n    }");
  // The whole report goes into the result, so that a failed comparison shows what was there
  // instead.
  if (from == report.npos || to == report.npos || to < from) return "no entry in " + report;
  std::string entry = report.substr(from, to - from);
  for (const std::string_view key : {"time", "timestamp"}) {
    const std::string mark = xml ? " " + std::string(key) + "=\"" : "\"" + std::string(key) + "\": \"";
    const size_t at = entry.find(mark);
    if (at == entry.npos) continue;
    const size_t value = at + mark.size();
    // Only the value goes, so a missing attribute still counts as a difference: time="0.012"
    // becomes time="".
    entry.erase(value, entry.find('"', value) - value);
  }
  return entry;
}

TEST_F(Runner, ReportsEachTestAsGtestDoesInOneProcess) {
  for (const char* format : {"xml", "json"}) {
    // Texts that would end an entry early, a property, a failure, a skip, and nothing.
    for (const char* test :
         {"Reports.DISABLED_MarksInTheirTexts", "Ends.WithAFailure", "Skips.Always", "Alone.First"}) {
      SCOPED_TRACE(std::string(format) + ' ' + test);
      const Names flags = {"--gtest_filter=" + std::string(test), "--gtest_also_run_disabled_tests",
                           "--gtest_output=" + std::string(format) + ":report"};
      Run_Sample(flags);
      // Both runs write to the same file, so the first report has to be read before the second run
      // starts.
      const std::string alone = Read_File("report");
      Run_Sample(flags, "1");
      EXPECT_EQ(Entry_Of(alone, *format == 'x'), Entry_Of(Read_File("report"), *format == 'x'));
    }
  }
}

TEST_F(Runner, FailsATestThatFailedOutsideItAndShowsWhere) {
  // A failing suite set-up touches only the tests of that suite. The environment is torn down in
  // every test's process, so its failure reaches Alone.First as well.
  const struct {
    std::string fails_in, where, message;
    Names failed;
  } runs[] = {
      {"suite",
       "failed in SetUpTestSuite or TearDownTestSuite",
       "in the suite's set-up",
       {"SetsUp.DISABLED_First", "SetsUp.DISABLED_Second"}},
      {"environment",
       "failed outside any suite, as in a global environment",
       "in the environment's tear-down",
       {"Alone.First", "SetsUp.DISABLED_First", "SetsUp.DISABLED_Second"}},
  };
  for (const auto& run : runs) {
    for (const auto& [format, keys] : {std::pair{"xml", kXmlKeys}, std::pair{"json", kJsonKeys}}) {
      SCOPED_TRACE(run.fails_in + ' ' + format);
      // The sample reads this variable in its suite's set-up and its environment's tear-down, so
      // it has to be set before the child starts.
      setenv("SAMPLE_FAILS_IN", run.fails_in.c_str(), 1);
      const Outcome outcome = Run_Sample({"--gtest_filter=Alone.First:SetsUp.*", "--gtest_also_run_disabled_tests",
                                          "--gtest_output=" + std::string(format) + ":report"});
      unsetenv("SAMPLE_FAILS_IN");
      EXPECT_EQ(outcome.exit_code, 1) << Shown(outcome.output);
      Names lines, entries;
      for (const std::string& test : kAloneAndSetsUp) {
        const bool failed = std::ranges::find(run.failed, test) != run.failed.end();
        // A disabled test runs only when asked for, so its hint needs the flag as well:
        // SetsUp.DISABLED_First gets it and Alone.First does not.
        const std::string more = test.starts_with("Alone") ? "" : " --gtest_also_run_disabled_tests";
        if (failed) lines.push_back(test + ": " + run.where + "; " + Debugging(test, more));
        // The failure lies outside the tests' bodies, yet the report must count it as one failure
        // of each test it reached and none of the others.
        entries.push_back(test + " completed " + (failed ? "1" : "0"));
      }
      EXPECT_THAT(Lines_Of(outcome.output, {"[  FAILED  ] "}), testing::IsSupersetOf(lines)) << Shown(outcome.output);
      const std::string report = Read_File("report");
      EXPECT_EQ(Entries(report, keys), entries) << report;
      EXPECT_THAT(report, HasSubstr(run.message));
    }
  }
}

// Starts the sample without waiting for it, with the signals that end a run as they are by default.
pid_t Start_Sample(std::vector<std::string> flags) {
  flags.insert(flags.begin(), RUNNER_SAMPLE);
  std::vector<char*> argv;
  // The pointers lead into the strings of flags, which must neither change nor go away before the
  // spawn. The list ends with a null pointer, as posix_spawn requires.
  for (std::string& flag : flags) argv.push_back(flag.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, ending;
  sigemptyset(&none);
  sigemptyset(&ending);
  // A signal that the parent ignores or blocks stays so across a spawn. Without the reset, a
  // caller that ignores SIGHUP or SIGPIPE would make the run outlive a signal that should end it.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&ending, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &ending);
  // The mask and the defaults set above take effect only with these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "output", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after the opening of the file, since it copies what standard output is at that moment.
  // Both streams then go to "output", which the tests show when a check fails.
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  pid_t runner = 0;
  unsetenv(TEST_IN_PROCESS);
  EXPECT_EQ(posix_spawn(&runner, argv[0], &files, &attributes, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return runner;
}

// The process of the test that waits, once it has said so, or 0.
pid_t Waiting_Test() {
  // Up to 3000 * 10 ms, about 30 seconds. The sample writes its number under another name and then
  // renames the file, so a file that is there holds the whole number.
  for (int tries = 0; tries < 3000; ++tries) {
    if (const std::string pid = Read_File("waiting"); !pid.empty()) return std::stoi(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// Whether the process ends within seconds. One whose parent has ended may stay a zombie for a while.
bool Ends_Soon(pid_t process) {
  // Up to 1000 * 10 ms, about 10 seconds. The process is a child of the runner, not of this
  // program, so waitpid cannot tell and /proc is asked.
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The state letter follows the program's name, which stands in parentheses and may hold some
    // itself, hence the search from the end. In "12 (sample) Z 1" the letter is Z, a zombie.
    // Without the file the text is empty, and the process is gone.
    const size_t name_end = stat.rfind(") ");
    if (name_end == stat.npos || stat.compare(name_end + 2, 1, "Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(Runner, EndsTheRunningTestAndCleansUpHoweverASignalEndsIt) {
  rlimit core = {};
  getrlimit(RLIMIT_CORE, &core);
  // By default SIGQUIT writes a core file. The child inherits this limit, which keeps one from
  // being written.
  core.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &core);
  // Where the run makes its own directory, and the caller's file that gtest keeps while its run lasts.
  setenv("TEST_TMPDIR", Path("tmp").c_str(), 1);
  setenv("TEST_PREMATURE_EXIT_FILE", Path("early").c_str(), 1);
  std::filesystem::create_directory(Path("tmp"));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    // Otherwise Waiting_Test would give the process of the round before.
    std::remove("waiting");
    const pid_t runner = Start_Sample({"--gtest_filter=Waits.*", "--gtest_also_run_disabled_tests"});
    const pid_t test = Waiting_Test();
    // Looked up while the test is still running, but checked only after both processes are dealt
    // with.
    const bool kept = std::filesystem::exists(Path("early"));
    // If the test never reported, the runner is killed outright, so that the waitpid below comes
    // to an end.
    kill(runner, test == 0 ? SIGKILL : signal);
    int status = 0;
    waitpid(runner, &status, 0);
    ASSERT_NE(test, 0) << Read_File("output");
    // The runner has to die by the signal itself and not exit with a code, so that whoever started
    // it can tell what ended it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << '\n' << Read_File("output");
    if (!Ends_Soon(test)) {
      ADD_FAILURE() << "the test's process is left running";
      kill(test, SIGKILL);
    }
    EXPECT_TRUE(kept);
    // As gtest leaves it when a signal ends it.
    EXPECT_TRUE(std::filesystem::exists(Path("early")));
    // Only the signal that cannot be caught leaves the run's own directory.
    EXPECT_EQ(std::filesystem::is_empty(Path("tmp")), signal != SIGKILL);
    // Clears what SIGKILL left, so that the next look at the directory sees one run only.
    std::filesystem::remove_all(Path("tmp"));
    std::filesystem::create_directory(Path("tmp"));
  }
  // A run that ends in the usual way takes away both its own directory and the file that the
  // killed runs left behind.
  const Outcome outcome = Run_Sample({"--gtest_filter=Alone.First"});
  EXPECT_EQ(outcome.exit_code, 0) << Shown(outcome.output);
  EXPECT_FALSE(std::filesystem::exists(Path("early")));
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

// The dynamic loader that started this program. Run by hand, it starts another program in front of it, as valgrind
// does.
std::string Loader() {
  std::string loader;
  // It captures nothing, so it converts to the plain function that dl_iterate_phdr calls; the
  // result goes out through the last argument.
  const auto find = [](dl_phdr_info* object, size_t, void* found) {
    // AT_BASE is the address at which the kernel loaded the dynamic loader. A return of 0 moves on
    // to the next object, and anything else ends the search.
    if (object->dlpi_addr != getauxval(AT_BASE)) return 0;
    *static_cast<std::string*>(found) = object->dlpi_name;
    return 1;
  };
  dl_iterate_phdr(find, &loader);
  return loader;
}

TEST_F(Runner, StartsEachTestByItsOwnFileUnderAProgramInFront) {
  // /proc/self/exe names the program in front.
  const Outcome loaded = Run_Sample({"--gtest_filter=Alone.*"}, nullptr, {Loader()});
  EXPECT_EQ(loaded.exit_code, 0) << Shown(loaded.output);
  EXPECT_EQ(Passed(loaded.output), kAlone);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "valgrind cannot watch a program that a sanitizer watches";
#endif
  // Here env gives a failing exit code when it cannot find the program, so this asks whether
  // valgrind can be started at all.
  if (Run_Program({"/usr/bin/env", "valgrind", "--version"}).exit_code != 0) GTEST_SKIP() << "valgrind is not here";
  // The tests run in processes that the runner starts, so valgrind must follow the children. The
  // exit code 9 is how it marks a process in which it found an error.
  const Outcome watched =
      Run_Sample({"--gtest_filter=Alone.First:Memory.*", "--gtest_also_run_disabled_tests"}, nullptr,
                 {"/usr/bin/env", "valgrind", "-q", "--trace-children=yes", "--error-exitcode=9"});
  // The runner's own code for failed tests, 1, and not the 9 of the process below it.
  EXPECT_EQ(watched.exit_code, 1) << Shown(watched.output);
  EXPECT_THAT(watched.output, EndsWith("[  PASSED  ] 1 test.\n[  FAILED  ] 1 test, listed below:\n"
                                       "[  FAILED  ] Memory.DISABLED_ReadsPastABlock\n"));
  EXPECT_THAT(watched.output, HasSubstr("Invalid read of size 1"));
  // The colon in the mark leaves out the summary's line, which has no reason behind the name. For
  // gtest the test passed, so only the exit code, which comes after the result, gives the error
  // away.
  EXPECT_THAT(Lines_Of(watched.output, {"[  FAILED  ] Memory.DISABLED_ReadsPastABlock: "}),
              ElementsAre("ended after its result, with exit code 9; " +
                          Debugging("Memory.DISABLED_ReadsPastABlock", " --gtest_also_run_disabled_tests")));
}

TEST_F(Runner, RunsInOneProcessWhenTheSettingSaysSoAndListsAsGtestDoes) {
  const Outcome shared = Run_Sample({"--gtest_filter=Alone.*"}, "1");
  EXPECT_EQ(shared.exit_code, 1);
  // Alone.First claims the process and Alone.Second finds it claimed, so the one failure proves
  // that they shared it.
  EXPECT_THAT(Passed(shared.output), ElementsAre("Alone.First"));
  EXPECT_THAT(Shown(shared.output), HasSubstr("another test ran in this process"));

  const Outcome listed = Run_Sample({"--gtest_filter=Alone.*", "--gtest_list_tests"});
  EXPECT_EQ(listed.exit_code, 0);
  // The list has the disabled test too, though no flag asks to run it.
  EXPECT_EQ(Shown(listed.output), "Alone.\n  First\n  Second\n  DISABLED_Unless_Asked\n");
}

TEST_F(Runner, ATestLeavesTheNextNeitherSettingsNorAFault) {
  // Run in one process on purpose: with a process each, the second test would pass whatever the
  // first had left behind. The pattern matches both suites, Leaves and AfterLeaves.
  const Outcome outcome = Run_Sample({"--gtest_filter=*Leaves*"}, "1");
  EXPECT_EQ(outcome.exit_code, 0) << Shown(outcome.output);
  EXPECT_EQ(Passed(outcome.output), kLeaves);
}

}  // namespace
