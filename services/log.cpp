/*
 * Appends one stamped line per call and echoes it on standard output, opening the log anew each
 * time. The usual path holds hLogSem over the size check, the move and the write, so that callers
 * sharing the mutex cannot move the log under one another.
 */
#include "services/log.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "services/semaphores.h"
#include "services/text.h"

namespace {

constexpr char kLogName[] = "DB.LOG";
constexpr char kOldLogName[] = "DB.LAG";
constexpr uint64_t kLogLimit = 65536;

// A log that can be neither moved nor removed is appended to.
os::FileGuard Open_Short_Log() {
  os::FileGuard log(os::Open(kLogName, "ab+"));
  // The size is taken before the entry is written: a log of exactly 65536 bytes still gets one
  // more entry, and the next call moves it.
  if (os::Size(log.get()) <= kLogLimit) return log;
  log.reset();
  if (os::Rename(kLogName, kOldLogName) != os::kOk) os::Remove(kLogName);
  return os::FileGuard(os::Open(kLogName, "ab+"));
}

void Write_Entry(os::FileGuard log, const char* msg, const char* tag) {
  const os::LocalTime now = os::Local_Time();
  os::Write_Text(log.get(), Format("%u/%2.2u/%u %u:%2.2u:%2.2u --%s--  %s\r\n", now.month, now.day, now.year, now.hour,
                                   now.minute, now.second, tag, msg));
  std::printf("--%s--  %s\n", tag, msg);
}

}  // namespace

void Log_Msg(const char* msg, const char* tag) {
  MutexGuard lock(hLogSem);
  // A null tag becomes empty text, because %s needs a string.
  Write_Entry(Open_Short_Log(), msg, tag ? tag : "");
}

void Log_Error(const char* msg) { Log_Msg(msg, "ERROR"); }

void Log_Error_Nolock(const char* msg) { Write_Entry(os::FileGuard(os::Open(kLogName, "ab")), msg, "ERROR"); }
