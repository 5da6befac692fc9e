/*
 * Answers the local date and time, and a steady millisecond count for measuring intervals.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace os {

LocalTime Local_Time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900u,   local.tm_mon + 1u,      unsigned(local.tm_mday),
          unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec)};
}

uint32_t Ms_Count() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace os
