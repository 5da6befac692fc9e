// The tests that the runner's tests run as somebody would at the command line. Each fails when another test ran before
// it in its process, as a second opening of a database would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

void Claim_The_Process() {
  static bool claimed = false;
  EXPECT_FALSE(claimed) << "another test ran in this process";
  claimed = true;
}

TEST(Ends, WithAFailure) {
  Claim_The_Process();
  ADD_FAILURE() << "as it should";
}

TEST(Ends, WithAnExitCode) {
  Claim_The_Process();
  std::_Exit(99);
}

TEST(Ends, ByASignal) {
  Claim_The_Process();
  std::abort();
}

TEST(Ends, WithExitZero) {
  Claim_The_Process();
  std::exit(0);
}

TEST(Ends, WithExitOne) {
  Claim_The_Process();
  std::_Exit(1);
}

// Passes, and fails as its process ends, with a code that gtest never gives.
TEST(Ends, AfterItsResult) {
  Claim_The_Process();
  std::atexit([] { std::_Exit(3); });
}

TEST(Alone, First) { Claim_The_Process(); }

TEST(Alone, Second) { Claim_The_Process(); }

TEST(Alone, DISABLED_Unless_Asked) { Claim_The_Process(); }

TEST(Skips, Always) {
  Claim_The_Process();
  GTEST_SKIP() << "as it should";
}

// Says that it has started by its process number in the file "waiting" of the current directory, and waits for a
// signal to end it.
TEST(Waits, DISABLED_ForASignal) {
  Write_File("waiting.new", std::to_string(getpid()));
  std::rename("waiting.new", "waiting");
  std::this_thread::sleep_for(std::chrono::minutes(1));
}

// A failure and a property whose texts would end an entry of either report early.
TEST(Reports, DISABLED_MarksInTheirTexts) {
  Claim_The_Process();
  RecordProperty("note", "\"/>\n  </testsuite>]]>&");
  ADD_FAILURE() << "  </testsuite>\n]]></failure>\n    </testcase>\n\"},{\"x\": \"]}";
}

// With SAMPLE_FAILS_IN set to "suite" or "environment", fails outside its tests.
class SetsUp : public testing::Test {
 protected:
  static void SetUpTestSuite() { EXPECT_STRNE(std::getenv("SAMPLE_FAILS_IN"), "suite") << "in the suite's set-up"; }
};

TEST_F(SetsUp, DISABLED_First) { Claim_The_Process(); }

TEST_F(SetsUp, DISABLED_Second) { Claim_The_Process(); }

class Environment : public testing::Environment {
 public:
  void TearDown() override {
    EXPECT_STRNE(std::getenv("SAMPLE_FAILS_IN"), "environment") << "in the environment's tear-down";
  }
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new Environment);

// A fault that only a tool that watches memory sees.
TEST(Memory, DISABLED_ReadsPastABlock) {
  static volatile size_t past = 16;
  char* block = static_cast<char*>(std::calloc(16, 1));
  static_cast<void>(*static_cast<volatile char*>(block + past));
  std::free(block);
}

class Numbered : public testing::TestWithParam<int> {};

TEST_P(Numbered, Alone) { Claim_The_Process(); }

INSTANTIATE_TEST_SUITE_P(Three, Numbered, testing::Values(1, 2, 3));

// These two share a process only when it is asked to run them both.
using Leaves = ScratchTest;

TEST_F(Leaves, SettingsAndAFault) {
  setenv("BACKUP", Path("backup").c_str(), 1);
  setenv("LEFT_OVER", "1", 1);
  Arm_Fault({{os::FileOp::kWrite}, "", 1, Fault::kFailFromThenOn});
}

TEST(AfterLeaves, NeitherSettingsNorAFault) {
  EXPECT_EQ(std::getenv("BACKUP"), nullptr);
  EXPECT_EQ(std::getenv("LEFT_OVER"), nullptr);
  EXPECT_FALSE(os::Hook_Refuses(os::FileOp::kWrite, "file"));
}

}  // namespace
