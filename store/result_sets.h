// The three tables of result sets. Nothing of them is saved: every process starts with all slots free.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/semaphore.h"
#include "services/bitmap.h"
#include "store/layout.h"
#include "store/user_maps.h"

// The count of a pack that a set has not been computed for.
constexpr uint16_t kNotComputed = 0xFFFF;

// What every set has. Its mutex guards the whole record; the atomic fields may also be looked at without it.
struct ResultSet {
  std::atomic<HMTX> mtx = 0;
  std::atomic<uint16_t> owner = kNoOwner;
  uint32_t serial = 0;    // grows with every creation, so that a late worker can tell the slot's next set from its own
  BMSUM* sums = nullptr;  // a count row (store/count_rows.h)
};

constexpr uint16_t kSetComponents = 16;
constexpr uint16_t kSetRows = 4;
constexpr uint16_t kNotRow = 3;

// A combination of profiles: those in one row are ORed, rows 0 to 2 are ANDed, and row 3 is taken away.
struct Combination {
  uint16_t ncomp = 0;
  uint16_t comp[kSetComponents] = {};  // profile numbers
  uint8_t rowflags = 0;                // bit r: row r takes part
  uint16_t rows[kSetRows] = {};        // bit i: component i is in the row
};
struct CSETREC : ResultSet, Combination {};

struct FSETREC : ResultSet {
  uint32_t feeds = 0;  // feed slots
};

enum QsetState : uint8_t { kNewerHalfToDo = 0, kRestToDo = 1, kQsetComplete = 2 };

// A set over another query set takes that one's mutex for its own, so a chain has one. With a mutex each, their order
// would turn round whenever a slot is used again.
struct QSETREC : ResultSet {
  HMTX slot_mtx = 0;               // the mutex of a set that begins a chain
  uint16_t pack = 0;               // the current one when the set was created
  std::atomic<uint16_t> base = 0;  // the bitmap id that it narrows
  uint8_t state = kNewerHalfToDo;
};

// A table's mutex guards its count, its allocation bits and the choice of a slot.
inline HMTX cset_mutex, fset_mutex, qset_mutex;
inline uint16_t cset_count, fset_count;
inline uint8_t cset_alloc[kViewSets / 8], fset_alloc[kViewSets / 8];
inline CSETREC* cset_tab;
inline FSETREC* fset_tab;
inline QSETREC* qset_tab;

// The evaluation runs that have passed the gate; written under eval_count_mtx. One more than max_evals are let in.
inline std::atomic<uint16_t> eval_count;
inline uint16_t max_evals;

// The readers of the current pack that a new pack waits for. The library's own readers use the ring lock instead.
inline std::atomic<uint16_t> pack_readers;

// 0, or kErrFailure with db_errno.
int Alloc_Result_Sets();
