/*
 * Wraps the platform's semaphores in two styles. The first turns a status into a handle or a 1/0
 * answer, printing failed creations; the second returns the status itself.
 */
#include "services/semaphores.h"

#include <cstdio>

HMTX CreateMutexSem(uint32_t, uint32_t initially_owned, const char* name) {
  HMTX mutex = 0;
  if (const os::Status rc = os::Create_Mutex(name, initially_owned != 0, &mutex)) {
    std::printf("Cannot CreateMutexSem(%s),rc=%d!\n", name ? name : "", rc);
  }
  return mutex;
}

HEV CreateEventSem(uint32_t, uint32_t, uint32_t initially_posted, const char* name) {
  HEV event = 0;
  if (const os::Status rc = os::Create_Event(name, initially_posted != 0, &event)) {
    std::printf("Cannot CreateEventSem(%s),rc=%d!\n", name ? name : "", rc);
  }
  return event;
}

// The comparison folds every status but kOk into 0, so the caller cannot tell the failures apart.
int ReleaseMutexSem(HMTX mutex) { return os::Release_Mutex(mutex) == os::kOk; }

int ResetEventSem(HEV event) { return os::Reset_Event(event) == os::kOk; }

int PostEventSem(HEV event) { return os::Post_Event(event) == os::kOk; }

uint16_t Create_Ev_Sem(uint16_t kind, HEV* event, const char* name) {
  if (kind > kUnnamedEvent) return os::kInvalidParameter;
  // For kUnnamedEvent the name is ignored, even when one is given.
  return os::Create_Event(kind == kNamedEvent ? name : nullptr, true, event);
}

// *event is read here: the caller supplies the handle to open.
uint16_t Open_Ev_Sem(HEV* event, uint32_t) { return os::Open_Event(*event); }

uint16_t Post_Ev_Sem(HEV event, uint32_t) { return os::Post_Event(event); }

uint16_t Post_Ev_Sem2(HEV event) { return os::Post_Event(event); }

uint16_t Mux_Wait(uint16_t* index, const MUXREC* record, uint32_t timeout_ms) {
  uint32_t user = 0;
  const os::Status rc = os::Wait_Mux(record->mux, timeout_ms, &user);
  // *index keeps its old value when the wait fails, and takes only the low 16 bits of the user
  // value.
  if (rc == os::kOk) *index = user;
  return rc;
}
