// The library's results: 0 or a count for success, else one of these.
#pragma once

constexpr int kErrFailure = -1;  // the reason is in db_errno; as that reason: a database file is missing
constexpr int kErrNoMemory = -2;
constexpr int kErrVersion = -3;
constexpr int kErrRead = -4;
constexpr int kErrWrite = -5;
constexpr int kErrPackFull = -6;  // roll over and offer the story again
constexpr int kErrOpen = -8;
constexpr int kErrStructure = -10;  // bad configuration or damaged file
constexpr int kErrInconsistent = -11;
constexpr int kErrBadArgument = -18;  // also a stale reference
constexpr int kErrNoRoom = -19;
constexpr int kErrThread = -20;
constexpr int kErrDuplicateFile = -21;
constexpr int kErrSemaphore = -22;
constexpr int kErrBackupWrite = -105;
constexpr int kErrBackupOpen = -108;

// Why the open, or a load or save that answered kErrFailure, failed: each thread has its own, which tells of the calls
// that it made itself.
inline thread_local int db_errno;

inline int Fail_With(int reason) {
  db_errno = reason;
  return kErrFailure;
}
