/*
 * Builds the three tables of result sets. Each slot gets a mutex and a row of num_packs counts,
 * cut from one block per table.
 */
#include "store/result_sets.h"

#include <new>

#include "store/errors.h"
#include "store/locks.h"
#include "store/memory.h"

namespace {

// mem_alloc is shown to the operator, so a record counts with the same size whatever the width of a pointer.
constexpr uint32_t kQsetBookedBytes = 15, kCsetBookedBytes = 53, kFsetBookedBytes = 16;

template <typename Record>
int Alloc_Table(Record*& table, uint16_t slots, uint32_t booked_bytes) {
  table = new (std::nothrow) Record[slots];
  BMSUM* rows;
  if (!table || !Allocate(rows, slots * num_packs)) return Fail_With(kErrNoMemory);
  mem_alloc += slots * booked_bytes;
  for (uint16_t slot = 0; slot < slots; ++slot) {
    table[slot].sums = rows + slot * num_packs;
    // The field in the record is atomic, so the handle is created in a plain variable and then
    // stored.
    HMTX mutex;
    if (!Create_Mutex(&mutex)) return Fail_With(kErrSemaphore);
    table[slot].mtx = mutex;
  }
  return 0;
}

}  // namespace

int Alloc_Result_Sets() {
  if (!Create_Mutex(&cset_mutex) || !Create_Mutex(&fset_mutex)) return Fail_With(kErrSemaphore);
  if (const int rc = Alloc_Table(qset_tab, kQuerySets, kQsetBookedBytes)) return rc;
  // mtx may later be the mutex of the set that this one narrows, so slot_mtx keeps the slot's own.
  for (uint16_t slot = 0; slot < kQuerySets; ++slot) qset_tab[slot].slot_mtx = qset_tab[slot].mtx;
  if (const int rc = Alloc_Table(cset_tab, kViewSets, kCsetBookedBytes)) return rc;
  return Alloc_Table(fset_tab, kViewSets, kFsetBookedBytes);
}
