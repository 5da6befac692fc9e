// One after the other, the writes of the two programs fail, or end the run.
#include <gmock/gmock.h>

#include <filesystem>

#include "store/pack_header.h"
#include "tests/faults/ring_contents.h"
#include "tests/faults/snapshot.h"
#include "tests/faults/trials.h"
#include "tools/sample/old_database.h"

namespace {

using enum os::FileOp;
using testing::AnyOf;
using testing::HasSubstr;
using testing::Not;

// Enough for the text buffer to overflow, for a quick save and for a rollover.
constexpr uint16_t kPerPack = 410, kStories = kPerPack + 5;

// The exit code is the one expected when the fault strikes; the run with nth 0 has no fault and
// must end with 0.
struct Sweep {
  const char* name;
  Fault fault;
  int exit_code;
};

class ConversionFaultTest : public DatabaseTest, public testing::WithParamInterface<Sweep> {};

TEST_P(ConversionFaultTest, ShowsInTheExitCodeAndLeavesPacksWholeOrEmpty) {
  const std::vector<sample::Story> stories = Marked_Stories(kStories);
  Create_Database();
  sample::Write_Old_Database("old", stories);
  // Holds both the new and the old database, so each run converts the same stories into an empty
  // ring.
  const Snapshot start;
  Sweep_Operations([&](int nth) {
    start.Restore();
    Fault fault = GetParam().fault;
    fault.nth = nth;
    Arm_Programs(fault, kPerPack);
    const Outcome run = Run_Program({FAULTY_CORVANE, "old"});
    EXPECT_EQ(run.exit_code, nth == 0 ? 0 : GetParam().exit_code) << run.output;
    // A run that was killed had no chance to report, so only one that failed by itself must have
    // logged the cause, and must not claim to have finished.
    if (run.exit_code == kExitFailed) {
      EXPECT_THAT(Read_File("DB.LOG"),
                  AllOf(AnyOf(HasSubstr("Process_Story failed <rc=-5>"), HasSubstr("Saved Failed (-5)"),
                              HasSubstr("Rollover_Pack failed (db_errno=-5)!")),
                        Not(HasSubstr("Conversion Finished"))));
    }
    In_Child([&] {
      Limit_Time();
      Open_Database();
      RingContents contents = Contents_After(stories, num_packs, kPerPack);
      // After a broken run an empty pack is accepted and no longer expected to hold stories. A
      // pack with even one story stays in the list and must be complete.
      if (run.exit_code != 0) std::erase_if(contents, [](const auto& held) { return Stories_In(held.first) == 0; });
      Expect_Contents(contents);
    });
    // The sweep gets the program's output, which includes what the fault switch prints at exit.
    return run.output;
  });
}

// Database faults must end the run with an error, whereas a log or statistics file that keeps
// failing must not: those rows expect 0.
const Sweep kSweeps[] = {
    {"Kill", {.ops = {kWrite}, .path_part = "/data/", .effect = Fault::kEndProcess}, kExitAtFault},
    {"DatabaseFails", {.ops = {kWrite, kFlush}, .path_part = "/data/"}, kExitFailed},
    {"LogFails", {.ops = {kOpen, kWrite}, .path_part = "DB.LOG", .effect = Fault::kFailFromThenOn}, 0},
    {"StatisticsFail", {.ops = {kOpen, kWrite}, .path_part = "NP_STAT", .effect = Fault::kFailFromThenOn}, 0},
};
INSTANTIATE_TEST_SUITE_P(, ConversionFaultTest, testing::ValuesIn(kSweeps), kRowName);

using ConversionLimitTest = DatabaseTest;

TEST_F(ConversionLimitTest, AStoryThatAnEmptyPackRefusesEndsTheRun) {
  Create_Database();
  sample::Write_Old_Database("old", Marked_Stories(1));
  // With a limit of 0 stories even an empty pack refuses the first one. Rolling over would only
  // bring another such pack, so the run has to end instead.
  Arm_Programs({.ops = {kWrite}, .path_part = "/data/", .nth = 0}, 0);
  const Outcome run = Run_Program({FAULTY_CORVANE, "old"});
  EXPECT_EQ(run.exit_code, kExitFailed);
  EXPECT_THAT(run.output, AllOf(HasSubstr("Process_Story failed <rc=-6>"), Not(HasSubstr("PackRollover Begins"))));
}

using CreationFaultTest = ScratchTest;

TEST_F(CreationFaultTest, ShowsInTheExitCode) {
  std::filesystem::create_directory("data");
  setenv("NPDIR", Path("data").c_str(), 1);
  const Snapshot start;
  for (const Fault& fault : {Fault{{kReserve, kWrite, kClose}, "/data/"}, Fault{{kWrite, kClose}, "config.np"},
                             Fault{{kOpen, kReserve, kWrite}, ".bms"}}) {
    SCOPED_TRACE(fault.path_part);
    Sweep_Operations([&](int nth) {
      // Brings back the empty data directory, so a run never meets files left by the one before.
      start.Restore();
      Arm_Programs({fault.ops, fault.path_part, nth}, kPackStories);
      const Outcome run = Run_Program({FAULTY_BRINDEL, "4", "D"});
      EXPECT_EQ(run.exit_code, nth == 0 ? 0 : kExitFailed) << run.output;
      return run.output;
    });
  }
}

}  // namespace
