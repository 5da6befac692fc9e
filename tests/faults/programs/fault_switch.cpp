// Linked to a program's own main, this arms the fault that the environment names.
#include <cstdlib>
#include <sstream>

#include "intake/story_state.h"
#include "tests/faults/trials.h"

namespace {

[[maybe_unused]] const bool armed = [] {
  Fault fault;
  int effect;
  std::istringstream words(std::getenv(kFaultSetting));
  words >> max_pack_stories >> fault.nth >> effect >> fault.path_part;
  fault.effect = Fault::Effect(effect);
  for (int op; words >> op;) fault.ops.push_back(os::FileOp(op));
  Limit_Time();
  Arm_Fault(fault);
  return std::atexit(Print_Fault_Count) == 0;
}();

}  // namespace
