// Makes file operations of this process fail, or ends the process at one.
#pragma once

#include <string>
#include <vector>

#include "platform/file_hook.h"

// The exit code of a process that a fault ended.
constexpr int kExitAtFault = 77;

struct Fault {
  enum Effect { kFailOnce, kFailFromThenOn, kEndProcess };

  std::vector<os::FileOp> ops;  // the operations that count,
  std::string path_part = "";   // on the paths that contain this
  int nth = 1;                  // from 1; 0 only counts
  Effect effect = kFailOnce;
};

// Replaces the fault that was armed and counts from the start. The end of the test disarms it.
void Arm_Fault(const Fault& fault);

// Answers the operations counted since Arm_Fault.
int Disarm_Fault();
