/*
 * Holds one armed fault and the count of operations that match it, both under one lock because any
 * thread may reach the hook. Disarming leaves the hook set, and Strike then lets everything pass.
 */
#include "tests/support/faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex fault_lock;
const Fault* armed;
int counted;

bool Strike(os::FileOp op, const std::string& path) {
  std::lock_guard lock(fault_lock);
  if (!armed || std::ranges::count(armed->ops, op) == 0 || path.find(armed->path_part) == path.npos) return false;
  // Counts before it decides, so that nth 0 still counts. With nth 3, two operations pass and the
  // third is struck.
  if (++counted < armed->nth || armed->nth == 0) return false;
  if (armed->effect == Fault::kEndProcess) std::_Exit(kExitAtFault);
  return counted == armed->nth || armed->effect == Fault::kFailFromThenOn;
}

// A fault lasts as long as the test that armed it.
class DisarmAtTestEnd : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { Disarm_Fault(); }
};

const bool disarms_at_test_end = (testing::UnitTest::GetInstance()->listeners().Append(new DisarmAtTestEnd), true);

}  // namespace

void Arm_Fault(const Fault& fault) {
  Disarm_Fault();
  // Taken only after Disarm_Fault, which locks the same mutex itself.
  std::lock_guard lock(fault_lock);
  armed = new Fault(fault);
  counted = 0;
  os::Set_File_Hook(Strike);
}

int Disarm_Fault() {
  std::lock_guard lock(fault_lock);
  delete armed;
  armed = nullptr;
  return counted;
}
