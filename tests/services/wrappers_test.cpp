// The thin services over the platform layer: what they add to it or change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/thread.h"
#include "services/pipes.h"
#include "services/segments.h"
#include "services/semaphores.h"
#include "services/system_info.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/terminal.h"

namespace {

using Wrappers = ScratchTest;

TEST_F(Wrappers, SemaphoresAnswerWhetherTheStateChanged) {
  const HMTX mutex = CreateMutexSem(1, 0, nullptr);
  ASSERT_NE(mutex, 0u);
  { MutexGuard lock(mutex); }
  // The guard has already let go of the mutex, so there is nothing left to release and the answer
  // is 0. The next mutex is created as held by its caller, and its release does change something.
  EXPECT_EQ(ReleaseMutexSem(mutex), 0);
  EXPECT_EQ(ReleaseMutexSem(CreateMutexSem(0, 1, nullptr)), 1);

  const HEV event = CreateEventSem(1, 1, 0, nullptr);
  EXPECT_EQ(ResetEventSem(event), 0);
  EXPECT_EQ(PostEventSem(event), 1);
  EXPECT_EQ(PostEventSem(event), 0);
  EXPECT_EQ(ResetEventSem(event), 1);
  // An event whose third argument is 1 starts out posted, so the first reset already changes it.
  EXPECT_EQ(ResetEventSem(CreateEventSem(0, 0, 1, nullptr)), 1);
}

TEST_F(Wrappers, AFailedCreationIsPrinted) {
  const std::string output = In_Child([] {
    EXPECT_NE(CreateMutexSem(0, 0, "twice"), 0u);
    EXPECT_EQ(CreateMutexSem(0, 0, "twice"), 0u);
    // Mutexes and events share their names: the event is refused because the mutex holds "twice".
    EXPECT_EQ(CreateEventSem(0, 0, 0, "twice"), 0u);
  });
  EXPECT_EQ(output, "Cannot CreateMutexSem(twice),rc=183!\nCannot CreateEventSem(twice),rc=183!\n");
}

TEST_F(Wrappers, APipeEndsAMuxWait) {
  HEV event;
  EXPECT_EQ(Create_Ev_Sem(2, &event, nullptr), 87);
  ASSERT_EQ(Create_Ev_Sem(0, &event, "name"), 0);
  ASSERT_EQ(Create_Ev_Sem(1, &event, "name"), 0);
  EXPECT_EQ(Open_Ev_Sem(&event, 0), 0);
  EXPECT_EQ(Post_Ev_Sem(event, 0), 299);
  // The event must not be posted when the waiting begins, or the first Mux_Wait could end before
  // the pipe has received anything.
  ResetEventSem(event);
  // The value of an entry is wider than the 16-bit index that Mux_Wait hands back, so 0x10007
  // arrives as 7.
  const os::MuxEntry entry{event, 0x10007};
  HMUX mux;
  ASSERT_EQ(os::Create_Mux_Wait({&entry, 1}, &mux), 0);
  const MUXREC record{0xFFFF, mux};

  os::Pipe *server, *client;
  ASSERT_EQ(Create_NPipe("\\PIPE\\A", &server, os::kInbound, os::kMessagePipe, 100, 100, 0), 0);
  ASSERT_EQ(Set_NPipe_Sem(server, event, 9), 0);
  ASSERT_EQ(os::Open_Named_Pipe("\\PIPE\\A", &client), 0);
  ASSERT_EQ(Connect_NPipe(server), 0);
  uint16_t index = 0;
  // Nothing has been written yet, so a wait of no length runs out. After the write the same wait
  // ends through the pipe's event, and its 20 seconds are only an upper limit.
  EXPECT_EQ(Mux_Wait(&index, &record, 0), 640);
  os::Write_Pipe(client, "abc", 3);
  EXPECT_EQ(Mux_Wait(&index, &record, 20'000), 0);
  EXPECT_EQ(index, 7);

  os::PipeState states[2];
  // A buffer one byte short of two states is refused. With the full size the first state carries
  // the key 9 that Set_NPipe_Sem was given.
  EXPECT_EQ(Query_NPipe_Sem_State(event, states, sizeof states - 1), 111);
  ASSERT_EQ(Query_NPipe_Sem_State(event, states, sizeof states), 0);
  EXPECT_EQ(states[0].key, 9);
  EXPECT_EQ(Disconnect_NPipe(server), 0);
  os::Close_Pipe(server);
  os::Close_Pipe(client);
}

TEST_F(Wrappers, TheKindOfASegmentDecidesWhoMayUseIt) {
  uint32_t size = 0;
  for (uint16_t kind = 0; kind <= 2; ++kind) {
    uint16_t own = 0, given = 0;
    ASSERT_EQ(Alloc_Seg(100, &own, kind), 0);
    EXPECT_EQ(Check_Seg(own, &size), 0);
    EXPECT_EQ(Give_Seg(own, getpid(), &given) == 0, kind != 2);
    // The handle started at 0, so this also shows that Give_Seg fills it in when it refuses, as it
    // does for kind 2.
    EXPECT_EQ(given & 7, 7);
    // Another process, while this one lives, once it has let go of the mapping that it inherited.
    In_Child([&] {
      ASSERT_EQ(Free_Seg(own), 0);
      // Only kind 0 can be reached by any process that knows the handle. Kind 1 was given to the
      // parent's pid, which does not help the child.
      EXPECT_EQ(Check_Seg(given, &size), kind == 0 ? 0 : 487) << kind;
      EXPECT_EQ(size, 1u);
    });
  }
  uint16_t handle = 1;
  EXPECT_EQ(Alloc_Seg(100, &handle, 3), 87);
  // A refused kind leaves the caller's handle as it was.
  EXPECT_EQ(handle, 1);
}

TEST_F(Wrappers, AThreadHasItsOwnIdAndPriority) {
  PIDINFO ours, theirs;
  EXPECT_EQ(Get_Pid_Info(&ours), 0);
  EXPECT_EQ(ours.pid, uint32_t(getpid()));
  EXPECT_EQ(ours.parent_pid, uint32_t(getppid()));
  const uint16_t priority = Get_Thread_Priority();
  std::jthread([&] {
    Get_Pid_Info(&theirs);
    EXPECT_EQ(Set_Thread_Priority(5), 87);
    EXPECT_EQ(Set_Thread_Priority(1), 0);
    // The 1 that was set is read back in the high byte, as 0x100. The refused 5 has no effect on
    // it.
    EXPECT_EQ(Get_Thread_Priority(), 0x100);
  }).join();
  // The temporary thread is joined by now, so its PIDINFO can be read without a race.
  EXPECT_NE(theirs.thread_id, ours.thread_id);
  EXPECT_EQ(Get_Thread_Priority(), priority);
}

TEST_F(Wrappers, TheCounterCountsMilliseconds) {
  uint32_t before, after;
  EXPECT_EQ(Get_Ms_Count(&before), 0);
  os::Sleep_Ms(30);
  Get_Ms_Count(&after);
  // Unsigned subtraction gives the right distance even if the counter wraps between the two
  // readings. A counter of microseconds would have advanced by at least 30,000 and would fail the
  // second check.
  EXPECT_GE(after - before, 30u);
  EXPECT_LT(after - before, 30'000u);
}

TEST_F(Wrappers, AKeyIsFilledInOnlyWhenOneWasRead) {
  const Terminal terminal;
  In_Child([&] {
    // Each field starts with a value that differs from what the typed key gives, so a filled-in
    // key can be told from an untouched one.
    KEYINFO key{1, 2, 3};
    EXPECT_NE(Get_Key(&key, 0), 0);
    EXPECT_EQ(std::tuple(key.character, key.scan_code, key.shift_state), std::tuple(1, 2, 3u));
    terminal.Attach();
    terminal.Type_When_Asked("Q");
    EXPECT_EQ(Get_Key(&key, 0), 0);
    EXPECT_EQ(std::tuple(key.character, key.scan_code, key.shift_state), std::tuple('Q', 0x10, 2u));
  });
}

}  // namespace
