// What all three kinds of result set have in common.
#pragma once

#include <cstdint>
#include <new>

#include "platform/thread.h"
#include "store/result_sets.h"

// Completes a copy of a set's count row: a pack that is not computed gets the mean of the known packs with stories.
// *total is the sum of the known counts. Answers the packs with stories, known or estimated; 0 when none is known.
uint16_t Estimate_Hits(BMSUM* est, uint32_t* total);

// Runs kBody on a thread of its own with a copy of the job, which it deletes. When no thread can be had, nothing runs:
// the packs are then computed as they are read.
template <auto kBody, typename Job>
void Start_Worker(const Job& job) {
  constexpr int kAttempts = 20;
  Job* copy = new (std::nothrow) Job(job);
  for (int attempt = 0; copy && attempt < kAttempts; ++attempt) {
    if (os::Start_Thread([](void* argument) { kBody(static_cast<Job*>(argument)); }, copy) > 0) return;
    os::Sleep_Ms(0);
  }
  delete copy;
}
