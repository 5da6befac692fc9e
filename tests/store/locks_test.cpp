/*
 * Checks the ring lock with real threads: readers share it, a writer has it alone, and a waiting
 * writer holds back new readers but not a thread that is already reading. The first test arranges
 * that situation step by step, and the second lets four threads compete and counts the overlaps.
 */
#include "store/locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

template <typename Guard>
std::future<void> Pass_On_Another_Thread() {
  // The thread takes the guard and drops it at once, so the future becomes ready only when the
  // lock has let it through.
  return std::async(std::launch::async, [] { Guard guard; });
}

bool Passes_Within(const std::future<void>& thread, std::chrono::milliseconds time) {
  return thread.wait_for(time) == std::future_status::ready;
}

TEST(RingLock, LetsAWaitingWriterGoBeforeNewReadersButNotBeforeANestedOne) {
  std::optional<RingReader> reading(std::in_place);
  EXPECT_TRUE(Passes_Within(Pass_On_Another_Thread<RingReader>(), 20s));

  const auto writer = Pass_On_Another_Thread<RingWriter>();
  // Readers get through until the writer has begun to wait.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  auto reader = Pass_On_Another_Thread<RingReader>();
  // There is no direct sign that the writer has begun to wait. A reader that does not get through
  // in 100 ms is taken as one, and it stays queued for the check at the end.
  while (Passes_Within(reader, 100ms)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "no reader is held back";
      break;
    }
    reader = Pass_On_Another_Thread<RingReader>();
  }
  { RingReader nested; }
  // The nested reader has passed although a writer waits. If it had to queue, this thread would
  // wait for the writer and the writer for this thread.
  EXPECT_FALSE(Passes_Within(writer, 20ms));
  reading.reset();
  EXPECT_TRUE(Passes_Within(writer, 20s) && Passes_Within(reader, 20s));
}

TEST(RingLock, KeepsEverybodyElseAwayFromAWriter) {
  std::atomic<int> writers = 0, readers = 0, clashes = 0;
  const auto work = [&] {
    for (int turn = 0; turn < 300; ++turn) {
      if (turn % 5 == 0) {
        RingWriter writing;
        // The old count is added, so a second writer inside gives a clash. Before leaving, the
        // writer must find no readers and a count back at 0.
        clashes += writers++;
        { RingReader own; }
        std::this_thread::yield();
        clashes += readers + --writers;
      } else {
        RingReader reading;
        ++readers;
        std::this_thread::yield();
        clashes += writers;
        --readers;
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    // The threads are joined at the end of this block, so the count of clashes is final when it is
    // checked.
    for (int i = 0; i < 4; ++i) threads.emplace_back(work);
  }
  EXPECT_EQ(clashes, 0);
}

}  // namespace
