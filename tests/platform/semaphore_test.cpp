/*
 * Checks the mutexes, events and waits on several events of the os functions from outside, by the
 * status codes they return and by what several threads see. The Create_ functions make the objects
 * and hand out integer handles for them. Nothing here closes an object, so they pile up while the
 * process lasts, and the test that fills the table of events leaves no room in it for a later test
 * of the same process. Plain variables that a thread writes are read only after that thread is
 * joined; counts read sooner are atomic.
 */
#include "platform/semaphore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// An event without a name that starts unposted. If its creation fails, the handle stays 0, which
// the calls answer with kInvalidHandle.
HEV New_Event() {
  HEV event = 0;
  EXPECT_EQ(os::Create_Event(nullptr, false, &event), os::kOk);
  return event;
}

TEST(Mutex, IsRecursiveAndOnlyItsOwnerReleasesIt) {
  HMTX mutex;
  // The true makes the creator the owner at once, so with the request below the mutex is held
  // twice: two releases succeed and the third gives kNotOwner.
  ASSERT_EQ(os::Create_Mutex(nullptr, true, &mutex), os::kOk);
  EXPECT_EQ(os::Request_Mutex(mutex), os::kOk);
  // Joined within the statement, so the refused release comes while the mutex is held twice and
  // must not lower that count.
  std::jthread([&] { EXPECT_EQ(os::Release_Mutex(mutex), os::kNotOwner); }).join();
  EXPECT_EQ(os::Release_Mutex(mutex), os::kOk);
  EXPECT_EQ(os::Release_Mutex(mutex), os::kOk);
  EXPECT_EQ(os::Release_Mutex(mutex), os::kNotOwner);
}

// The library gives a thread that ended its id again, to the next thread that starts.
TEST(Mutex, StaysWithAHolderThatEndedAndIsTakenForNoLaterThread) {
  for (int round = 0; round < 20; ++round) {
    HMTX mutex;
    ASSERT_EQ(os::Create_Mutex(nullptr, false, &mutex), os::kOk);
    std::thread([&] { os::Request_Mutex(mutex); }).join();
    std::thread([&] { EXPECT_EQ(os::Release_Mutex(mutex), os::kNotOwner) << round; }).join();
    // It waits for ever; the process ends with it.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    // The thread outlives the round, so it takes copies of the handle and of the shared pointer
    // instead of references to locals.
    std::thread([mutex, entered] {
      os::Request_Mutex(mutex);
      *entered = true;
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(*entered) << round;
  }
}

TEST(Mutex, KeepsOtherThreadsOutUntilTheLastRelease) {
  HMTX mutex;
  ASSERT_EQ(os::Create_Mutex(nullptr, false, &mutex), os::kOk);
  int total = 0;
  const auto add = [&] {
    for (int i = 0; i < 200; ++i) {
      os::Request_Mutex(mutex);
      os::Request_Mutex(mutex);
      // The read and the write lie on both sides of the inner release. If that release let another
      // thread in, both could read 7 and both write 8, and the total would end below 3 * 200 =
      // 600.
      const int seen = total;
      os::Release_Mutex(mutex);
      std::this_thread::yield();
      total = seen + 1;
      os::Release_Mutex(mutex);
    }
  };
  { const std::jthread a(add), b(add), c(add); }
  EXPECT_EQ(total, 600);
}

TEST(Event, LetsEveryWaiterThroughUntilItIsReset) {
  const HEV event = New_Event();
  std::atomic<int> through = 0;
  const auto wait = [&] { through += os::Wait_Event(event) == os::kOk; };
  {
    const std::jthread a(wait), b(wait);
    // The 20 ms also give both threads time to start waiting before the post.
    EXPECT_EQ(os::Wait_Event(event, 20), os::kTimeout);
    EXPECT_EQ(through, 0);
    EXPECT_EQ(os::Post_Event(event), os::kOk);
  }
  EXPECT_EQ(through, 2);
  // A timeout of 0 asks for the state without blocking. The event is still posted, as the waits
  // that it ended took nothing from it.
  EXPECT_EQ(os::Wait_Event(event, 0), os::kOk);
  EXPECT_EQ(os::Post_Event(event), os::kAlreadyPosted);
  EXPECT_EQ(os::Reset_Event(event), os::kOk);
  EXPECT_EQ(os::Reset_Event(event), os::kAlreadyReset);
  EXPECT_EQ(os::Wait_Event(event, 0), os::kTimeout);
}

TEST(Event, APostLetsThroughWhoWaitsThenAlsoWhenAResetFollowsAtOnce) {
  for (int round = 0; round < 20; ++round) {
    const HEV event = New_Event();
    const os::MuxEntry entries[] = {{New_Event(), 1}, {event, 2}};
    HMUX mux;
    ASSERT_EQ(os::Create_Mux_Wait(entries, &mux), os::kOk);
    std::atomic<int> through = 0;
    {
      // The limit of 2000 ms turns a missed post into a count below 3 instead of a test that
      // hangs.
      const auto wait = [&] { through += os::Wait_Event(event, 2000) == os::kOk; };
      const std::jthread a(wait), b(wait), c([&] {
        uint32_t user = 0;
        through += os::Wait_Mux(mux, 2000, &user) == os::kOk && user == 2;
      });
      // Time for all three to start waiting, since one that came after the reset would find
      // nothing posted.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(os::Post_Event(event), os::kOk);
      EXPECT_EQ(os::Reset_Event(event), os::kOk);
    }
    EXPECT_EQ(through, 3) << round;
  }
}

TEST(MuxWait, EndsWithTheFirstOfItsEventsThatIsPosted) {
  const os::MuxEntry entries[] = {{New_Event(), 70}, {New_Event(), 80}};
  HMUX mux;
  ASSERT_EQ(os::Create_Mux_Wait(entries, &mux), os::kOk);
  uint32_t user = 0;
  std::jthread waiter([&] { EXPECT_EQ(os::Wait_Mux(mux, os::kWaitForever, &user), os::kOk); });
  os::Post_Event(New_Event());
  uint32_t untouched = 1;
  EXPECT_EQ(os::Wait_Mux(mux, 20, &untouched), os::kTimeout);
  EXPECT_EQ(untouched, 1u);
  os::Post_Event(entries[1].event);
  waiter.join();
  EXPECT_EQ(user, 80u);
  // Both events are posted now, and the earlier entry is the one reported: 70, not 80.
  os::Post_Event(entries[0].event);
  EXPECT_EQ(os::Wait_Mux(mux, 0, &user), os::kOk);
  EXPECT_EQ(user, 70u);
}

// Such a wait takes nothing from the heap, which would cost it more than the rest.
TEST(MuxWait, ThatEndsAtOnceCostsAboutWhatAWaitForOneEventDoes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the timings of a sanitizer build tell nothing";
#endif
  const os::MuxEntry entries[] = {{New_Event(), 1}, {New_Event(), 2}, {New_Event(), 3}, {New_Event(), 4}};
  HMUX mux;
  ASSERT_EQ(os::Create_Mux_Wait(entries, &mux), os::kOk);
  for (const os::MuxEntry& entry : entries) os::Post_Event(entry.event);
  const auto fastest = [](const auto& wait) {
    auto best = std::chrono::steady_clock::duration::max();
    for (int batch = 0; batch < 20; ++batch) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 10'000; ++i) wait();
      // Other load on the machine can only lengthen a batch, so the shortest of the 20 comes
      // nearest to the true cost.
      best = std::min(best, std::chrono::steady_clock::now() - start);
    }
    return best;
  };
  uint32_t user = 0;
  const auto for_many = fastest([&] { os::Wait_Mux(mux, os::kWaitForever, &user); });
  const auto for_one = fastest([&] { os::Wait_Event(entries[0].event); });
  EXPECT_LT(for_many, 2 * for_one);
  EXPECT_EQ(user, 1u);
}

// The table of each kind holds 65,535 objects.
TEST(Semaphores, ANameWhoseCreationFailedIsFreeForAnother) {
  HEV event;
  while (os::Create_Event(nullptr, false, &event) == os::kOk) {
  }
  EXPECT_EQ(os::Create_Event("x", false, &event), os::kNoMemory);
  HMTX mutex;
  // Mutexes have a table of their own with room left, so this fails only if the refused event kept
  // the name.
  EXPECT_EQ(os::Create_Mutex("x", false, &mutex), os::kOk);
  EXPECT_EQ(os::Create_Mutex("x", false, &mutex), os::kAlreadyExists);
}

TEST(Semaphores, AHandleThatNamesNoneFailsAtOnce) {
  for (const uint32_t handle : {0u, 60'000u, 0xFFFFFFFFu}) {
    uint32_t out;
    // One good entry and one bad: a single bad handle is enough to refuse the whole list.
    const os::MuxEntry entries[] = {{New_Event(), 0}, {handle, 0}};
    // The calls without a timeout would hang the test if they waited on such a handle instead of
    // refusing it.
    for (const os::Status status :
         {os::Request_Mutex(handle), os::Release_Mutex(handle), os::Post_Event(handle), os::Reset_Event(handle),
          os::Wait_Event(handle), os::Wait_Mux(handle, os::kWaitForever, &out), os::Create_Mux_Wait(entries, &out)}) {
      EXPECT_EQ(status, os::kInvalidHandle) << handle;
    }
  }
}

TEST(Semaphores, AHandleOfAnotherKindNamesNothing) {
  HMTX mutex;
  HEV event;
  HMUX mux;
  ASSERT_EQ(os::Create_Mutex(nullptr, false, &mutex), os::kOk);
  ASSERT_EQ(os::Create_Event(nullptr, false, &event), os::kOk);
  const os::MuxEntry entries[] = {{event, 0}};
  ASSERT_EQ(os::Create_Mux_Wait(entries, &mux), os::kOk);
  uint32_t user;
  const os::MuxEntry mutex_entries[] = {{mutex, 0}};
  for (const uint32_t other : {event, mux}) {
    EXPECT_EQ(os::Request_Mutex(other), os::kInvalidHandle);
    EXPECT_EQ(os::Release_Mutex(other), os::kInvalidHandle);
  }
  for (const uint32_t other : {mutex, mux}) {
    EXPECT_EQ(os::Open_Event(other), os::kInvalidHandle);
    EXPECT_EQ(os::Post_Event(other), os::kInvalidHandle);
    EXPECT_EQ(os::Reset_Event(other), os::kInvalidHandle);
    EXPECT_EQ(os::Wait_Event(other, 0), os::kInvalidHandle);
  }
  for (const uint32_t other : {mutex, event}) EXPECT_EQ(os::Wait_Mux(other, 0, &user), os::kInvalidHandle);
  EXPECT_EQ(os::Create_Mux_Wait(mutex_entries, &user), os::kInvalidHandle);
  // What each of them is, is left as it was.
  EXPECT_EQ(os::Wait_Event(event, 0), os::kTimeout);
  // The answer kNotOwner, not kInvalidHandle, shows that the mutex still exists and that no
  // refused request took it.
  EXPECT_EQ(os::Release_Mutex(mutex), os::kNotOwner);
}

}  // namespace
