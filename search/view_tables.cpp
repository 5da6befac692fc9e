/*
 * Hands out and takes back the slots of both kinds of view set. The table's mutex guards the count
 * and the in-use bits; the set's own mutex, taken inside it, keeps evaluations away while the
 * owner or contents change. Query sets over a freed set are orphaned before its slot can be used
 * again.
 */
#include "search/view_tables.h"

#include "search/bitmap_ids.h"
#include "search/query_sets.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/locks.h"

namespace {

// The count is a reference, so a copy of this struct still changes the table itself.
struct ViewTable {
  IdRange ids;
  HMTX mutex;
  uint16_t& count;
  uint8_t* in_use;
};

ViewTable Table_Of(ViewKind kind) {
  if (kind == kCombinationSets) return {kCsetIds, cset_mutex, cset_count, cset_alloc};
  return {kFsetIds, fset_mutex, fset_count, fset_alloc};
}

void Forget_All_Packs(ResultSet& set) { Fill_Row(set.sums, 0xFF); }

// Requires the table's mutex, which keeps the slot from being used again before its query sets have let go of it.
void Free_Slot(ViewKind kind, uint16_t slot, uint16_t owner) {
  const ViewTable table = Table_Of(kind);
  ResultSet& set = View_Set(kind, slot);
  if (owner >= kUsers || set.owner != owner) return;
  {
    // Waits for an evaluation under way. A worker that gets the mutex later finds another owner or
    // serial and stops.
    MutexGuard lock(set.mtx);
    set.owner = kNoOwner;
  }
  --table.count;
  Clear_Bit(table.in_use, slot);
  Orphan_Dependent_Qsets(table.ids.Id(slot));
}

}  // namespace

ResultSet& View_Set(ViewKind kind, uint16_t slot) {
  if (kind == kCombinationSets) return cset_tab[slot];
  return fset_tab[slot];
}

int Create_View(ViewKind kind, uint16_t owner, const std::function<bool(uint16_t slot)>& fill) {
  if (owner >= kUsers) return kErrBadArgument;
  RingReader ring;
  const ViewTable table = Table_Of(kind);
  MutexGuard table_lock(table.mutex);
  uint16_t slot = 0;
  while (slot < kViewSets && Test_Bit(table.in_use, slot)) ++slot;
  if (slot == kViewSets) return kErrNoRoom;
  ++table.count;
  Set_Bit(table.in_use, slot);

  ResultSet& set = View_Set(kind, slot);
  // Held until the counts are reset, so that nobody takes the slot's former bitmaps for those of
  // the new set.
  MutexGuard lock(set.mtx);
  set.owner = owner;
  ++set.serial;
  if (!fill(slot)) {
    set.owner = kNoOwner;
    --table.count;
    Clear_Bit(table.in_use, slot);
    return kErrBadArgument;
  }
  Forget_All_Packs(set);
  return slot;
}

void Delete_View(ViewKind kind, uint16_t owner, uint16_t id) {
  const ViewTable table = Table_Of(kind);
  if (!table.ids.Has(id)) return;
  RingReader ring;
  // Done while the set can still be read; Free_Slot then orphans whatever is left incomplete.
  Finish_Dependent_Qsets(owner, id);
  MutexGuard table_lock(table.mutex);
  Free_Slot(kind, table.ids.Index(id), owner);
}

void Delete_Owner_Views(ViewKind kind, uint16_t owner) {
  RingReader ring;
  MutexGuard table_lock(Table_Of(kind).mutex);
  for (uint16_t slot = 0; slot < kViewSets; ++slot) Free_Slot(kind, slot, owner);
}

void Rebuild_Views(ViewKind kind, uint16_t owner, const std::function<bool(uint16_t slot)>& holds,
                   const std::function<bool(uint16_t slot)>& remove) {
  RingReader ring;
  const ViewTable table = Table_Of(kind);
  MutexGuard table_lock(table.mutex);
  for (uint16_t slot = 0; slot < kViewSets && owner < kUsers; ++slot) {
    ResultSet& set = View_Set(kind, slot);
    if (set.owner != owner) continue;
    if (MutexGuard lock(set.mtx); !holds(slot)) continue;
    // Must come before remove: the packs still missing have to be computed from the set as it was.
    Finish_Dependent_Qsets(owner, table.ids.Id(slot));
    // The worker started below waits for this mutex, so it sees only the changed set with its
    // counts reset.
    if (MutexGuard lock(set.mtx); remove(slot)) {
      Forget_All_Packs(set);
      Start_View_Worker(kind, slot, owner, num_packs);
      continue;
    }
    Free_Slot(kind, slot, owner);
  }
}
