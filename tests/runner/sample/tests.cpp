// The tests that the runner's tests run as somebody would at the command line. Each fails when another test ran before
// it in its process, as a second opening of a database would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

TEST(Alone, First) { Claim_The_Process(); }

TEST(Alone, Second) { Claim_The_Process(); }

TEST(Alone, DISABLED_Unless_Asked) { Claim_The_Process(); }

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
