// Mutexes, events and mux-waits for the threads of one process. They live until the process ends. Handle 0 names
// none, and every operation on it, or on a handle of another kind of object, fails at once with kInvalidHandle.
#pragma once

#include <cstdint>
#include <span>

#include "platform/status.h"

using HMTX = uint32_t;
using HEV = uint32_t;
using HMUX = uint32_t;

namespace os {

constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// A name may be null; one that is given can be used only once. Mutexes are recursive. A mutex is held until the thread
// that holds it releases it: one whose holder has ended stays held, and no later thread is taken for that holder.
Status Create_Mutex(const char* name, bool owned, HMTX* out);
Status Request_Mutex(HMTX mutex);
Status Release_Mutex(HMTX mutex);  // kNotOwner unless this thread holds it

// An event stays posted until it is reset. A post lets every thread through that waits for it at that moment, also
// when the event is reset straight after.
Status Create_Event(const char* name, bool posted, HEV* out);
Status Open_Event(HEV event);   // kOk when the handle names an event
Status Post_Event(HEV event);   // kAlreadyPosted
Status Reset_Event(HEV event);  // kAlreadyReset
Status Wait_Event(HEV event, uint32_t timeout_ms = kWaitForever);

struct MuxEntry {
  HEV event;
  uint32_t user;
};
Status Create_Mux_Wait(std::span<const MuxEntry> entries, HMUX* out);

// Waits until any of the events is posted; *user is the value of the first one that is.
Status Wait_Mux(HMUX mux, uint32_t timeout_ms, uint32_t* user);

}  // namespace os
