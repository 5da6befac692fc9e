#include "platform/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

HEV New_Event() {
  HEV event = 0;
  EXPECT_EQ(os::Create_Event(nullptr, false, &event), os::kOk);
  return event;
}

TEST(Mutex, IsRecursiveAndOnlyItsOwnerReleasesIt) {
  HMTX mutex;
  ASSERT_EQ(os::Create_Mutex(nullptr, true, &mutex), os::kOk);
  EXPECT_EQ(os::Request_Mutex(mutex), os::kOk);
  std::jthread([&] { EXPECT_EQ(os::Release_Mutex(mutex), os::kNotOwner); }).join();
  EXPECT_EQ(os::Release_Mutex(mutex), os::kOk);
  EXPECT_EQ(os::Release_Mutex(mutex), os::kOk);
  EXPECT_EQ(os::Release_Mutex(mutex), os::kNotOwner);
}

TEST(Mutex, KeepsOtherThreadsOutUntilTheLastRelease) {
  HMTX mutex;
  ASSERT_EQ(os::Create_Mutex(nullptr, false, &mutex), os::kOk);
  int total = 0;
  const auto add = [&] {
    for (int i = 0; i < 200; ++i) {
      os::Request_Mutex(mutex);
      os::Request_Mutex(mutex);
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
    EXPECT_EQ(os::Wait_Event(event, 20), os::kTimeout);
    EXPECT_EQ(through, 0);
    EXPECT_EQ(os::Post_Event(event), os::kOk);
  }
  EXPECT_EQ(through, 2);
  EXPECT_EQ(os::Wait_Event(event, 0), os::kOk);
  EXPECT_EQ(os::Post_Event(event), os::kAlreadyPosted);
  EXPECT_EQ(os::Reset_Event(event), os::kOk);
  EXPECT_EQ(os::Reset_Event(event), os::kAlreadyReset);
  EXPECT_EQ(os::Wait_Event(event, 0), os::kTimeout);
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
  os::Post_Event(entries[0].event);
  EXPECT_EQ(os::Wait_Mux(mux, 0, &user), os::kOk);
  EXPECT_EQ(user, 70u);
}

TEST(Semaphores, AHandleThatNamesNoneFailsAtOnce) {
  for (const uint32_t handle : {0u, 60'000u, 0xFFFFFFFFu}) {
    uint32_t out;
    const os::MuxEntry entries[] = {{New_Event(), 0}, {handle, 0}};
    for (const os::Status status :
         {os::Request_Mutex(handle), os::Release_Mutex(handle), os::Post_Event(handle), os::Reset_Event(handle),
          os::Wait_Event(handle), os::Wait_Mux(handle, os::kWaitForever, &out), os::Create_Mux_Wait(entries, &out)}) {
      EXPECT_EQ(status, os::kInvalidHandle) << handle;
    }
  }
}

}  // namespace
