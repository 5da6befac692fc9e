// The wall clock and the millisecond counter.
#pragma once

#include <cstdint>

namespace os {

struct LocalTime {
  unsigned year, month, day, hour, minute, second;
};
LocalTime Local_Time();

// Milliseconds since the machine started; wraps at 32 bits.
uint32_t Ms_Count();

}  // namespace os
