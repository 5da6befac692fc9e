// What the trials of this folder share, with each other and with the programs that are built for them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/faults.h"

// A process that hangs is ended by a signal, and the test can name the trial.
inline void Limit_Time() { alarm(120); }

// A process tells in its output how many operations its fault has counted.
constexpr std::string_view kCountLabel = "Operations counted: ";

inline void Print_Fault_Count() { std::printf("%s%d\n", kCountLabel.data(), Disarm_Fault()); }

// Every trial opens a database or two, so a plain run makes few. NEWSDB_FAULT_EFFORT=n makes n times as many; 50 is
// enough to leave out no operation.
inline int Trials(int in_plain_run) {
  const char* effort = std::getenv("NEWSDB_FAULT_EFFORT");
  return in_plain_run * (effort ? std::max(std::atoi(effort), 1) : 1);
}

// Runs trial(0), which answers such an output, and then trial(n) for the n-th operation until one fails the test: for
// those at both ends, where the marks are set and cleared, and evenly over the rest.
void Sweep_Operations(auto trial) {
  constexpr int kAtStart = 2, kAtEnd = 3, kBetween = 6;
  const std::string output = trial(0);
  const size_t label = output.find(kCountLabel);
  ASSERT_NE(label, output.npos) << output;
  const int operations = std::stoi(output.substr(label + kCountLabel.size())), step = operations / Trials(kBetween) + 1;
  ASSERT_GT(operations, 0);
  std::printf("%s%d\n", kCountLabel.data(), operations);
  for (int nth = 1; nth <= operations && !testing::Test::HasFailure(); ++nth) {
    SCOPED_TRACE(testing::Message() << "operation " << nth << " of " << operations);
    if (nth <= kAtStart || nth > operations - kAtEnd || nth % step == 0) trial(nth);
  }
}

// Read by programs/fault_switch.cpp.
constexpr char kFaultSetting[] = "NEWSDB_FAULT";

// For the programs FAULTY_BRINDEL and FAULTY_CORVANE that start from now on. The path part is one word.
inline void Arm_Programs(const Fault& fault, uint16_t pack_stories) {
  std::ostringstream words;
  words << pack_stories << ' ' << fault.nth << ' ' << fault.effect << ' ' << fault.path_part;
  for (const os::FileOp op : fault.ops) words << ' ' << int(op);
  setenv(kFaultSetting, words.str().c_str(), 1);
}

// For a table whose rows have a `name`.
constexpr auto kRowName = [](const auto& row) { return std::string(row.param.name); };
