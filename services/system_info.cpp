/*
 * Copies process, clock, priority and keyboard facts from the platform into the callers' records.
 */
#include "services/system_info.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/thread.h"

uint16_t Get_Pid_Info(PIDINFO* out) {
  *out = {os::Process_Id(), os::Parent_Process_Id(), os::Thread_Id()};
  return os::kOk;
}

uint16_t Get_Ms_Count(uint32_t* ms) {
  *ms = os::Ms_Count();
  return os::kOk;
}

// The answer is the priority itself, not a status.
uint16_t Get_Thread_Priority() { return os::Thread_Priority(); }

uint16_t Set_Thread_Priority(uint16_t priority_class) { return os::Set_Priority_Class(priority_class); }

uint16_t Get_Key(KEYINFO* key, uint32_t) {
  os::Keystroke stroke;
  const os::Status rc = os::Read_Key("", &stroke);
  // Filled from a local keystroke, so a failed read never reaches the caller's record.
  if (rc == os::kOk) *key = {stroke.character, stroke.scan_code, stroke.shift_state};
  return rc;
}
