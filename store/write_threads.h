// One thread per saver, so that the files are written side by side. Only the thread that adds stories posts jobs, and
// it waits for an entry before it posts it again.
#pragma once

#include <cstdint>

#include "platform/semaphore.h"

enum Saver : uint16_t {
  kCurpermSaver,
  kPackSaver,
  kSrcSaver,
  kAlertSaver,
  kNameSaver,
  kTimeSaver,
  kSymSaver,
  kSubjSaver,
  kLgdictSaver,
  kCdictSaver,
  kSrcCountSaver,
  kPrfCountSaver,
  kTextSaver,
  kSavers
};

struct WRITE_THREAD {
  HEV done;
  HEV go;
  int tid;
  void (*save)(int* rc);
  int rc;  // the save mode going in, the result coming out
};

inline WRITE_THREAD write_thread[kSavers];

// 0, kErrSemaphore or kErrThread. The threads are never stopped.
int Start_Write_Threads();

// The body of each; its argument is its entry.
void Write_Thread(void* entry);

void Post_Saver(uint16_t saver, int mode);

// Does the job on the calling thread, for one too short to be worth waking another.
void Run_Saver_Here(uint16_t saver, int mode);

// The result of the job that was posted or run last.
int Await_Saver(uint16_t saver);
