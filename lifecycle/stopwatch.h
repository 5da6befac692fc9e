// For the durations that the rollover prints.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/clock.h"

class Stopwatch {
 public:
  // Whole seconds since the start or the last lap.
  unsigned Lap() {
    const uint32_t start = std::exchange(start_, os::Ms_Count());
    return (start_ - start) / 1000;
  }

 private:
  uint32_t start_ = os::Ms_Count();
};
