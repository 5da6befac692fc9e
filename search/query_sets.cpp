/*
 * Keeps query sets, the results of a query pack by pack, in the slots of qset_tab and computes
 * them a little at a time. Create_Qset marks the candidate packs as kNotComputed, and Compute_Pack
 * replaces each mark by a count and stores the bitmap. It is reached when a caller wants a certain
 * pack, or through Eval_Qset, which workers enter by way of Qset_Gate. Where qset_mutex and a
 * set's mutex are both needed, qset_mutex is taken first. Eval_Qset, Qset_Gate and
 * Start_Qset_Worker are entered with the set's mutex held and let go of it themselves.
 */
#include "search/query_sets.h"

#include <memory>

#include "search/bitmap_files.h"
#include "search/bitmap_ids.h"
#include "search/pack_search.h"
#include "search/set_support.h"
#include "services/registration.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/locks.h"

namespace {

constexpr uint32_t kGatePollMs = 200;
constexpr int kPacksBeforeFirstStory = 5;

bool Is_Owners(uint16_t slot, uint16_t owner) {
  return slot < kQuerySets && owner < kUsers && qset_tab[slot].owner == owner;
}

// True with the set's mutex held.
bool Lock_Own_Set(uint16_t slot, uint16_t owner) {
  while (Is_Owners(slot, owner)) {
    const HMTX mutex = qset_tab[slot].mtx;
    os::Request_Mutex(mutex);
    // The slot may have gone to a set of another chain meanwhile. That shows in its mutex before it shows in its owner.
    if (Is_Owners(slot, owner) && qset_tab[slot].mtx == mutex) return true;
    // This was the mutex of an earlier set. The next round takes the present one, or gives up once
    // the owner differs.
    ReleaseMutexSem(mutex);
  }
  return false;
}

// For a set whose mutex was let go in between: the slot may hold another by now.
bool Lock_Same_Set(uint16_t slot, uint16_t owner, uint32_t serial) {
  if (!Lock_Own_Set(slot, owner)) return false;
  if (qset_tab[slot].serial == serial) return true;
  ReleaseMutexSem(qset_tab[slot].mtx);
  return false;
}

void Free_Slot(uint16_t slot, uint16_t owner) {
  // Held over both steps below, so that Create_Qset can neither reuse the slot nor build on its id
  // before the dependent sets are orphaned.
  MutexGuard table_lock(qset_mutex);
  if (!Lock_Own_Set(slot, owner)) return;
  qset_tab[slot].owner = kNoOwner;
  ReleaseMutexSem(qset_tab[slot].mtx);
  Orphan_Dependent_Qsets(kQsetIds.Id(slot));
}

void Free_Same_Set(uint16_t slot, uint16_t owner, uint32_t serial) {
  MutexGuard table_lock(qset_mutex);
  // Create_Qset changes the serial only under qset_mutex, so the answer holds until the slot is
  // freed.
  if (qset_tab[slot].serial == serial) Free_Slot(slot, owner);
}

// The functions from here to the end of the namespace require the set's mutex.

bool Is_Due(const QSETREC& set, uint16_t pack) { return Count_Of(set.sums, pack) == kNotComputed; }

bool Lacks_Packs(const QSETREC& set) {
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (Is_Due(set, pack)) return true;
  }
  return false;
}

// Computes the pack if it is due. True when that found stories and stored them.
bool Compute_Pack(const QUERYREC* q, uint16_t slot, uint16_t pack, uint8_t* bitmap) {
  QSETREC& set = qset_tab[slot];
  if (!Is_Due(set, pack)) return false;
  // The search narrows the base's own bitmap of the pack. A base that cannot be read counts like a
  // search without hits: the pack gets 0 and is not tried again.
  if (Get_Bitmap(set.base, pack, set.owner, bitmap) != 0 || Search_Pack(pack, q, bitmap) == 0) {
    Set_Count(set.sums, pack, 0);
    return false;
  }
  const bool stored = Write_Query_Bms(pack, slot, bitmap) == 0;
  Summarise(set.sums, pack, bitmap);
  // A bitmap that could not be stored counts as no story, but its summary keeps the chunks where the stories were.
  if (!stored) Set_Count(set.sums, pack, 0);
  return stored;
}

bool Compute_And_Note(const QUERYREC* q, uint16_t slot, uint16_t pack, STORYADDR* first) {
  StoryBitmap bitmap;
  // The answer is about `first`, not about the work: without one the pack is computed all the
  // same.
  if (!Compute_Pack(q, slot, pack, bitmap) || !first) return false;
  *first = {pack, Bm_Next_Set(bitmap, kBitmapBytes, 0)};
  return true;
}

void Run_Backwards(const QUERYREC* q, uint16_t start, uint16_t slot, STORYADDR* first) {
  QSETREC& set = qset_tab[slot];
  const int to_the_end = Ring_Distance(set.pack, Pack_Before(start));
  // A distance of 99 in a ring of 100 packs gives 49 steps for the newer half, and the rest is
  // left to a later run.
  int steps = set.state == kNewerHalfToDo ? to_the_end - num_packs / 2 : to_the_end;
  if (steps < 0) steps = num_packs;  // begun behind the middle: once around the ring
  for (int step = 1, noted = 0; step <= steps; ++step) {
    // Each hit overwrites *first, which so ends up in the last pack reached. Stopping early leaves
    // the state as it is, because the stretch is not finished.
    if (Compute_And_Note(q, slot, Pack_Before(start, step), first) && ++noted == kPacksBeforeFirstStory) return;
  }
  ++set.state;
}

// Goes the other way round the ring, from the pack after set.pack to set.pack itself. Packs that
// are computed already are passed over, so the first one still due that has stories replaces what
// the backward run noted.
void Run_Forwards_To_First_Story(const QUERYREC* q, uint16_t slot, STORYADDR* first) {
  for (uint16_t step = 1; step <= num_packs; ++step) {
    if (Compute_And_Note(q, slot, Pack_After(qset_tab[slot].pack, step), first)) return;
  }
}

void Report_Complete(uint16_t slot) { Null_Callback(qset_tab[slot].owner, kQsetIds.Id(slot), Sum_Qset_Hits(slot)); }

bool Try_Gate() {
  // While another thread holds rollover_gate no run gets in. It is held only for the entry and not
  // during the run.
  MutexGuard gate(rollover_gate);
  MutexGuard lock(eval_count_mtx);
  if (eval_count > max_evals) return false;
  ++eval_count;
  return true;
}

}  // namespace

int Create_Qset(const QUERYREC* q, uint16_t owner, uint16_t base, const uint8_t* packs) {
  RingReader ring;
  MutexGuard table_lock(qset_mutex);
  // A query set can only be built on one of the same owner.
  if (owner >= kUsers || (kQsetIds.Has(base) && !Is_Owners(kQsetIds.Index(base), owner))) return kErrBadArgument;
  uint16_t slot = 0;
  while (slot < kQuerySets && qset_tab[slot].owner != kNoOwner) ++slot;
  if (slot == kQuerySets) return kErrNoRoom;

  QSETREC& set = qset_tab[slot];
  // A set built on another takes over its mutex, so that a whole chain of sets is under one lock.
  const HMTX mutex = kQsetIds.Has(base) ? qset_tab[kQsetIds.Index(base)].mtx.load() : set.slot_mtx;
  MutexGuard lock(mutex);
  // The owner is not set yet, so a failed write leaves the slot free.
  if (const int rc = Write_Query_Record(q, slot)) return rc;
  set.mtx = mutex;
  // Tells work begun for an earlier set in this slot that its set is gone, even if the owner is
  // the same.
  ++set.serial;
  set.state = kNewerHalfToDo;
  set.pack = cur_pack;
  set.base = base;
  // 0 stands both for a pack that was no candidate and for one without hits. Only the packs marked
  // below are ever searched.
  Fill_Row(set.sums, 0);
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (Test_Bit(packs, pack)) Set_Count(set.sums, pack, kNotComputed);
  }
  // Comes last, because Lock_Own_Set looks at slots without qset_mutex and goes by the owner.
  set.owner = owner;
  return slot;
}

uint16_t Refresh_Qset(const QUERYREC* q, uint16_t owner, uint16_t, uint16_t slot, uint8_t* bitmap) {
  RingReader ring;
  if (!Lock_Own_Set(slot, owner)) return num_packs;
  QSETREC& set = qset_tab[slot];
  uint16_t step = 0;
  while (step < num_packs && !Compute_Pack(q, slot, Pack_Before(set.pack, step), bitmap)) ++step;
  // Counts the halves of the ring that are done. With 100 packs a hit at step 10 gives 11 / 50 =
  // 0, one at step 49 gives 1, and no hit at all gives 101 / 50 = 2.
  set.state = (step + 1) / (num_packs / 2);
  const uint16_t pack = Pack_Before(set.pack, step), base = set.base;
  // Noted while the mutex is held, since the slot may hold another set as soon as it is let go.
  const uint32_t serial = set.serial;
  ReleaseMutexSem(set.mtx);

  if (step == num_packs) {
    Free_Same_Set(slot, owner, serial);
    return num_packs;
  }
  // The packs still due will need the bitmaps of the base, so it is moved on in the background.
  if (kQsetIds.Has(base)) Continue_Qset(owner, kQsetIds.Index(base), 1);
  return pack;
}

void Get_Qset_Bitmap(uint16_t pack, uint16_t owner, uint16_t, uint16_t slot, uint8_t* dest) {
  Bm_Clear(dest);
  if (pack >= num_packs) return;
  RingReader ring;
  if (!Lock_Own_Set(slot, owner)) return;
  QSETREC& set = qset_tab[slot];
  QUERYREC query;
  const bool is_due = Is_Due(set, pack);
  if ((is_due ? Read_Query_Record(&query, slot) : Read_Query_Bms(pack, slot, dest)) != 0) {
    // Neither the query nor the stored bitmap could be read. The count of 0 settles the pack, so
    // that it is not tried again.
    Set_Count(set.sums, pack, 0);
  } else if (is_due) {
    Compute_Pack(&query, slot, pack, dest);
    if (set.state < kQsetComplete) {
      // Passes the held mutex on to Start_Qset_Worker, which releases it, so this path must not
      // reach the release below.
      return Start_Qset_Worker(&query, Pack_After(set.pack, num_packs / 2 + 1), owner, set.base, slot);
    }
  }
  ReleaseMutexSem(set.mtx);
}

void Continue_Qset(uint16_t owner, uint16_t slot, uint16_t background) {
  RingReader ring;
  if (!Lock_Own_Set(slot, owner)) return;
  QSETREC& set = qset_tab[slot];
  QUERYREC query;
  if (set.state >= kQsetComplete || Read_Query_Record(&query, slot) != 0) {
    ReleaseMutexSem(set.mtx);
  } else if (background) {
    Start_Qset_Worker(&query, set.pack, owner, set.base, slot);
  } else {
    // Makes Run_Backwards go the whole distance in one run and not stop at the middle.
    set.state = kRestToDo;
    Qset_Gate(&query, set.pack, owner, set.base, slot);
  }
}

uint16_t Qset_Hits(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot, BMSUM* est,
                   uint32_t* total, STORYADDR* first) {
  RingReader ring;
  *total = 0;
  if (!Lock_Own_Set(slot, owner)) return 0;
  // Held on, so that the estimate is still of this set.
  MutexGuard lock(qset_tab[slot].mtx);
  // Gives back the hold taken by Lock_Own_Set. That of the guard lasts until the estimate is made.
  Eval_Qset(q, start, owner, base, slot, first);
  return Estimate_Qset_Hits(slot, est, total);
}

void Qset_Progress(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot) {
  RingReader ring;
  if (!Lock_Own_Set(slot, owner)) return;
  // For a complete set Eval_Qset does nothing but release the mutex, so the report has to be made
  // here.
  if (qset_tab[slot].state >= kQsetComplete) Report_Complete(slot);
  Eval_Qset(q, start, owner, base, slot, nullptr);
}

uint16_t Estimate_Qset_Hits(uint16_t slot, BMSUM* est, uint32_t* total) {
  *total = 0;
  if (slot >= kQuerySets) return 0;
  Copy_Row(est, qset_tab[slot].sums);
  return Estimate_Hits(est, total);
}

uint32_t Sum_Qset_Hits(uint16_t slot) {
  uint32_t total = 0;
  for (uint16_t pack = 0; slot < kQuerySets && pack < num_packs; ++pack) {
    // kNotComputed is a mark and not a number of stories. Until the set is complete the total
    // covers only the packs done so far.
    if (const uint16_t count = Count_Of(qset_tab[slot].sums, pack); count != kNotComputed) total += count;
  }
  return total;
}

void Delete_Qset(uint16_t owner, uint16_t id) {
  if (!kQsetIds.Has(id)) return;
  RingReader ring;
  // Must come before the slot is freed: the dependent sets still need the base's bitmaps for their
  // remaining packs.
  Finish_Dependent_Qsets(owner, id);
  Free_Slot(kQsetIds.Index(id), owner);
}

void Delete_Owner_Qsets(uint16_t owner) {
  RingReader ring;
  MutexGuard table_lock(qset_mutex);
  // Dependent sets need no finishing here, since they have the same owner and are freed as well.
  for (uint16_t slot = 0; slot < kQuerySets; ++slot) Free_Slot(slot, owner);
}

void Finish_Dependent_Qsets(uint16_t owner, uint16_t id) {
  RingReader ring;
  for (uint16_t slot = 0; slot < kQuerySets; ++slot) {
    QSETREC& set = qset_tab[slot];
    // A free slot may still carry this base. Lock_Own_Set turns it away by its owner.
    if (set.base != id) continue;
    // Runs in this thread, so that the run is over when the call returns.
    Continue_Qset(owner, slot, 0);
    // A run passes over the pack that was current at the creation, and a set can be complete with others left too.
    if (!Lock_Own_Set(slot, owner)) continue;
    if (QUERYREC query; Lacks_Packs(set) && Read_Query_Record(&query, slot) == 0) {
      for (uint16_t pack = 0; pack < num_packs; ++pack) Compute_And_Note(&query, slot, pack, nullptr);
    }
    ReleaseMutexSem(set.mtx);
  }
}

void Orphan_Dependent_Qsets(uint16_t id) {
  RingReader ring;
  MutexGuard table_lock(qset_mutex);
  for (QSETREC& set : std::span(qset_tab, kQuerySets)) {
    if (set.owner == kNoOwner || set.base != id) continue;
    MutexGuard lock(set.mtx);
    // Without their base these packs can no longer be computed, so they are settled as empty.
    // Those already done keep their results.
    for (uint16_t pack = 0; pack < num_packs; ++pack) {
      if (Is_Due(set, pack)) Set_Count(set.sums, pack, 0);
    }
    set.state = kQsetComplete;
  }
}

void Eval_Qset(const QUERYREC* q, uint16_t start, uint16_t, uint16_t, uint16_t slot, STORYADDR* first) {
  QSETREC& set = qset_tab[slot];
  if (set.state < kQsetComplete) {
    Run_Backwards(q, start, slot, first);
    if (first) Run_Forwards_To_First_Story(q, slot, first);
    // The state only follows the runs, while single packs are also computed on demand. Nothing
    // left to do makes the set complete whatever the state says.
    if (!Lacks_Packs(set)) set.state = kQsetComplete;
    // A caller that passes `first` wants a story and gets no callback.
    if (!first && set.state == kQsetComplete) Report_Complete(slot);
  }
  ReleaseMutexSem(set.mtx);
}

void Qset_Gate(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot) {
  QSETREC& set = qset_tab[slot];
  const uint32_t serial = set.serial;
  while (!Try_Gate()) {
    // The runs that fill the gate may be waiting for this very set, as their base.
    ReleaseMutexSem(set.mtx);
    os::Sleep_Ms(kGatePollMs);
    // The set was replaced or deleted during the wait. Neither its mutex nor a place in the gate
    // is held here, so there is nothing to give back.
    if (!Lock_Same_Set(slot, owner, serial)) return;
  }
  Eval_Qset(q, start, owner, base, slot, nullptr);
  MutexGuard lock(eval_count_mtx);
  --eval_count;
}

void Start_Qset_Worker(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot) {
  // The job carries a copy of the query, because the caller's record may be gone before the worker
  // starts. The serial is read before the mutex is let go, and the worker checks it against the
  // slot.
  const QSETARGS job{*q, start, owner, base, slot, qset_tab[slot].serial};
  ReleaseMutexSem(qset_tab[slot].mtx);
  Start_Worker<Qset_Worker>(job);
}

void Qset_Worker(QSETARGS* job) {
  const std::unique_ptr<QSETARGS> owned(job);
  RingReader ring;
  if (Lock_Same_Set(job->slot, job->owner, job->serial)) {
    Qset_Gate(&job->query, job->start, job->owner, job->base, job->slot);
  }
}
