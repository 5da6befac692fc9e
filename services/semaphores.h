// The library's mutexes and events. Every wait is without a time limit.
#pragma once

#include <cstdint>

#include "platform/semaphore.h"

// A failed creation is printed and answers 0.
HMTX CreateMutexSem(uint32_t unused, uint32_t initially_owned, const char* name);
HEV CreateEventSem(uint32_t unused, uint32_t also_unused, uint32_t initially_posted, const char* name);

// 1 when done; 0 also for an event that was in that state already.
int ReleaseMutexSem(HMTX mutex);
int ResetEventSem(HEV event);
int PostEventSem(HEV event);

// Holds a mutex for a scope. Handle 0 holds nothing.
class [[nodiscard]] MutexGuard {
 public:
  explicit MutexGuard(HMTX mutex) : mutex_(mutex) { os::Request_Mutex(mutex_); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  ~MutexGuard() { ReleaseMutexSem(mutex_); }

 private:
  HMTX mutex_;
};

// The older calling style, for the other programs of the news system. These answer platform codes.

enum EventKind : uint16_t { kNamedEvent = 0, kUnnamedEvent = 1 };

#pragma pack(push, 1)
struct MUXREC {
  uint16_t reserved;
  HMUX mux;
};
#pragma pack(pop)
static_assert(sizeof(MUXREC) == 6);

// The event starts posted.
uint16_t Create_Ev_Sem(uint16_t kind, HEV* event, const char* name);
uint16_t Open_Ev_Sem(HEV* event, uint32_t unused);
uint16_t Post_Ev_Sem(HEV event, uint32_t unused);
uint16_t Post_Ev_Sem2(HEV event);

// *index becomes the user value of the event that ended the wait.
uint16_t Mux_Wait(uint16_t* index, const MUXREC* record, uint32_t timeout_ms);
