/*
 * Starts detached threads and translates between priority classes and the nice value of the
 * calling thread, with one table for both directions.
 */
#include "platform/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace os {
namespace {

// A class begins at its nice value; every step above that is one level.
struct Band {
  PriorityClass priority_class;
  int nice;
};
// Must stay in rising order of nice, because Thread_Priority takes the first band that is not
// below the thread's value.
constexpr Band kBands[] = {{kTimeCritical, -15}, {kServer, -5}, {kRegular, 0}, {kIdle, 19}};

}  // namespace

int Start_Thread(void (*body)(void*), void* argument) {
  static std::atomic<uint32_t> started;
  try {
    std::thread(body, argument).detach();
  } catch (const std::exception&) {
    return -1;
  }
  // Counts successful starts, unrelated to Thread_Id. The remainder keeps the answer between 1 and
  // INT32_MAX, clear of the -1 for failure.
  return started++ % INT32_MAX + 1;
}

uint32_t Thread_Id() { return gettid(); }

void Sleep_Ms(uint32_t ms) {
  if (ms == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint16_t Thread_Priority() {
  const int nice = getpriority(PRIO_PROCESS, gettid());
  for (const Band& band : kBands) {
    // A nice value of -7 passes kTimeCritical and stops at kServer, two steps above its -5: 4 << 8
    // | 2, or 0x402.
    if (nice <= band.nice) return band.priority_class << 8 | (band.nice - nice);
  }
  return kIdle << 8;
}

Status Set_Priority_Class(uint16_t priority_class) {
  if (priority_class == kSamePriority) return kOk;
  for (const Band& band : kBands) {
    if (band.priority_class != priority_class) continue;
    return setpriority(PRIO_PROCESS, gettid(), band.nice) == 0 ? kOk : Last_Failure();
  }
  return kInvalidParameter;
}

}  // namespace os
