// The library's locks. A thread that holds several has taken them in this order:
//
//   1. the ring lock                     shared by every reader, exclusive for the rollover
//   2. cset_mutex or fset_mutex          a table of result sets
//   3. qset_mutex
//   4. the mutex of one chain of query sets, then that of the combination or feed-mask set at its bottom
//   5. rollover_gate
//   6. hLinkSem or new_pack_mtx
//   7. cur_pack_mtx
//   8. phrase_mutex
//   9. the mutex of a file; of several only in ascending file id
//  10. bkup_mtx
//  11. count_rows_mtx, eval_count_mtx or hLogSem, under which nothing is taken
//
// stats_mtx, userfeed_mtx and userprf_mtx are held with none but hLogSem. All but count_rows_mtx are recursive.
//
// One thread adds stories, saves and rolls over. It is the only one to change the current pack, so it reads without a
// lock and takes cur_pack_mtx to write. Any number of other threads may read; the entry points take the guards below.
#pragma once

#include <cstdint>

#include "services/semaphores.h"
#include "store/ring.h"

inline HMTX new_pack_mtx;    // the switch to another current pack
inline HMTX cur_pack_mtx;    // the header, the header ring and the indexes of the current pack
inline HMTX rollover_gate;   // passed by a query set's evaluation run, held by the rollover
inline HMTX eval_count_mtx;  // eval_count
inline HMTX stats_mtx;       // the statistics report
inline HMTX hLinkSem;        // the working link table

// Keeps a rollover out, and with it every change of cur_pack, the global dictionary and the rolled packs. A waiting
// rollover goes before new readers, but a thread that holds the ring lock can always take it again.
class [[nodiscard]] RingReader {
 public:
  RingReader();
  RingReader(const RingReader&) = delete;
  RingReader& operator=(const RingReader&) = delete;
  ~RingReader();
};

// Waits for all readers and keeps them out. The thread must not be inside a RingReader of its own.
class [[nodiscard]] RingWriter {
 public:
  RingWriter();
  RingWriter(const RingWriter&) = delete;
  RingWriter& operator=(const RingWriter&) = delete;
  ~RingWriter();
};

// Holds one pack still: a RingReader, and cur_pack_mtx if it is the current pack.
class [[nodiscard]] PackReader {
 public:
  explicit PackReader(uint16_t pack) : current_(pack == cur_pack ? cur_pack_mtx : 0) {}

 private:
  RingReader ring_;
  MutexGuard current_;
};

// Holds every pack still.
class [[nodiscard]] DatabaseReader {
 private:
  RingReader ring_;
  MutexGuard current_{cur_pack_mtx};
};

// Private, unnamed and not owned. False when it cannot be made.
inline bool Create_Mutex(HMTX* mutex) { return (*mutex = CreateMutexSem(0, 0, nullptr)) != 0; }
