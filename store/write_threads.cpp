#include "store/write_threads.h"

#include "platform/thread.h"
#include "services/semaphores.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/savers.h"
#include "store/text_buffer.h"

int Start_Write_Threads() {
  constexpr void (*kSaveFunctions[kSavers])(int*) = {
      Fwrite_Curperm, Fwrite_Pack,   Fwrite_Srcidx, Fwrite_Palerts, Fwrite_Nameidx, Fwrite_Timeidx,   Fwrite_Dateidx,
      Fwrite_Subjidx, Fwrite_Lgdict, Fwrite_Cdict,  Fwrite_Kntsbms, Fwrite_Kntpbms, Append_Story_Text};
  for (uint16_t saver = 0; saver < kSavers; ++saver) {
    WRITE_THREAD& entry = write_thread[saver];
    entry.save = kSaveFunctions[saver];
    entry.done = CreateEventSem(0, 0, 0, nullptr);
    entry.go = entry.done ? CreateEventSem(0, 0, 0, nullptr) : 0;
    if (!entry.go) return kErrSemaphore;
    entry.tid = os::Start_Thread(Write_Thread, &entry);
    if (entry.tid < 0) return kErrThread;
  }
  return 0;
}

void Write_Thread(void* argument) {
  WRITE_THREAD& entry = *static_cast<WRITE_THREAD*>(argument);
  // The first job may have been posted already, so `go` is reset only after one.
  while (os::Wait_Event(entry.go) == os::kOk) {
    entry.save(&entry.rc);
    ResetEventSem(entry.go);
    PostEventSem(entry.done);
  }
}

void Post_Saver(uint16_t saver, int mode) {
  WRITE_THREAD& entry = write_thread[saver];
  entry.rc = mode;
  ResetEventSem(entry.done);
  PostEventSem(entry.go);
}

void Run_Saver_Here(uint16_t saver, int mode) {
  WRITE_THREAD& entry = write_thread[saver];
  entry.rc = mode;
  entry.save(&entry.rc);
  PostEventSem(entry.done);
}

int Await_Saver(uint16_t saver) {
  os::Wait_Event(write_thread[saver].done);
  return write_thread[saver].rc;
}
