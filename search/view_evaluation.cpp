/*
 * Computes, stores and reads the bitmaps of both kinds of view set. A pack starts as the stories
 * of its owner's feeds and is narrowed by the feed mask or the combination. If it has rolled, it
 * is then written to file and entered in the set's count row, which tells later readers to fetch
 * it instead of computing it. Where both are needed, the RingReader is taken before the set's
 * mutex. That mutex must allow nesting, since a read can lead to an evaluation, and that to the
 * start of a worker.
 */
#include <algorithm>
#include <bit>
#include <memory>

#include "search/bitmap_ids.h"
#include "search/set_support.h"
#include "search/view_tables.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/locks.h"
#include "store/pack_bitmaps.h"

namespace {

bool Is_View_Pack(uint16_t slot, uint16_t pack) { return slot < kViewSets && pack < num_packs; }

int Refuse(uint8_t* bitmap) {
  Bm_Clear(bitmap);
  return kErrBadArgument;
}

// The functions from here to the end of the namespace require a RingReader and the set's mutex.

int Narrow(ViewKind kind, uint16_t slot, uint16_t pack, uint8_t* bitmap) {
  StoryBitmap stored[std::max(kFeedSlots, kSetComponents)];
  uint8_t* const area = reinterpret_cast<uint8_t*>(stored);
  if (kind == kFeedMaskSets) {
    if (const int rc = Read_Src_Idx(pack, area)) return rc;
    Apply_Feed_Mask(fset_tab[slot].feeds, stored, bitmap);
    return 0;
  }
  const Combination& combination = cset_tab[slot];
  if (const int rc = Read_Alert_Np(pack, combination.comp, combination.ncomp, area)) return rc;
  const uint8_t* components[kSetComponents];
  std::copy_n(stored, kSetComponents, components);
  Apply_Combination(combination, components, bitmap);
  return 0;
}

int Compute_Pack(ViewKind kind, uint16_t slot, uint16_t pack, uint8_t* bitmap) {
  ResultSet& set = View_Set(kind, slot);
  if (const int rc = Get_Bitmap(kAllStoriesId, pack, set.owner, bitmap)) return rc;
  // The current pack can still grow, so its bitmap is neither stored nor counted.
  if (const int rc = Narrow(kind, slot, pack, bitmap); rc != 0 || pack == cur_pack) return rc;
  // Written before it is counted: after a failed write the pack stays kNotComputed and is computed
  // again at the next read.
  if (const int rc = Write_View(kind, pack, slot, bitmap)) return rc;
  Summarise(set.sums, pack, bitmap);
  return 0;
}

// What the rollover stored is not cut to the owner's feeds yet.
int Owners_View(ViewKind kind, uint16_t slot, uint16_t pack, uint8_t* bitmap) {
  ResultSet& set = View_Set(kind, slot);
  if (Count_Of(set.sums, pack) == kNotComputed) return Compute_Pack(kind, slot, pack, bitmap);
  StoryBitmap stored;
  if (const int rc = Get_Bitmap(kAllStoriesId, pack, set.owner, bitmap)) return rc;
  // The mutex is already held here and the set is known, so `held` skips the owner test.
  if (const int rc = Read_View(kind, pack, slot, set.owner, stored, true)) return rc;
  Bm_And(bitmap, stored);
  return 0;
}

int Find_Oldest_Story(ViewKind kind, uint16_t slot, STORYADDR* first) {
  StoryBitmap bitmap;
  // From the oldest pack round to the current one, which is the last step. Rolled packs computed
  // on the way are stored, and *first is left alone when no story is found.
  for (uint16_t step = 1; step <= num_packs; ++step) {
    const uint16_t pack = Pack_After(cur_pack, step);
    if (const int rc = Owners_View(kind, slot, pack, bitmap)) return rc;
    if (const uint16_t story = Bm_Next_Set(bitmap, kBitmapBytes, 0); story != kNone) {
      *first = {pack, story};
      break;
    }
  }
  return 0;
}

int Compute_Rolled_Packs(ViewKind kind, uint16_t slot, uint16_t limit) {
  StoryBitmap bitmap;
  // The limit includes the current pack, which would be step 0: a limit of 5 covers the four packs
  // before it.
  for (uint16_t step = 1; step < std::min(limit, num_packs); ++step) {
    const uint16_t pack = Pack_Before(cur_pack, step);
    if (Count_Of(View_Set(kind, slot).sums, pack) != kNotComputed) continue;
    if (const int rc = Compute_Pack(kind, slot, pack, bitmap)) return rc;
  }
  return 0;
}

}  // namespace

// Works in place on a bitmap that already holds the candidates. The components of a row are
// joined, and each flagged row then cuts the result further. For "(0 or 1) and not 2" the answer
// is 3 + 2 = 5 operations. A flagged row without components leaves no story at all, except that
// kNotRow then takes nothing away.
unsigned Apply_Combination(const Combination& combination, const uint8_t* const* components, uint8_t* bitmap) {
  unsigned operations = 0;
  for (uint16_t row = 0; row < kSetRows; ++row) {
    if (!(combination.rowflags >> row & 1)) continue;
    StoryBitmap any = {};
    for (uint16_t i = 0; i < combination.ncomp; ++i) {
      if (combination.rows[row] >> i & 1) Bm_Or(any, components[i]);
    }
    (row == kNotRow ? Bm_AndNot : Bm_And)(bitmap, any, kBitmapBytes);
    operations += std::popcount(combination.rows[row]) + 1;
  }
  return operations;
}

unsigned Apply_Feed_Mask(uint32_t feeds, const StoryBitmap* feed_bitmaps, uint8_t* bitmap) {
  // With no feed chosen this stays empty, and so the result is empty too.
  StoryBitmap any = {};
  for (uint16_t slot = 0; slot < kFeedSlots; ++slot) {
    if (feeds >> slot & 1) Bm_Or(any, feed_bitmaps[slot]);
  }
  Bm_And(bitmap, any);
  return std::popcount(feeds);
}

int Read_View(ViewKind kind, uint16_t pack, uint16_t slot, uint16_t owner, uint8_t* out, bool held) {
  if (!Is_View_Pack(slot, pack)) return Refuse(out);
  RingReader ring;
  ResultSet& set = View_Set(kind, slot);
  MutexGuard lock(set.mtx);
  // Another owner's set reads as empty, without an error code.
  const uint16_t count = held || (set.owner == owner && owner < kUsers) ? Count_Of(set.sums, pack) : 0;
  if (count == kNotComputed) return Eval_View_Pack(kind, slot, pack, out);
  const int rc = count == 0 ? 0 : Read_Region(View_Region(kind, pack, slot), out);
  if (count == 0 || rc != 0) Bm_Clear(out);
  return rc;
}

int Write_View(ViewKind kind, uint16_t pack, uint16_t slot, const uint8_t* bitmap) {
  if (!Is_View_Pack(slot, pack)) return kErrBadArgument;
  return Write_Region(View_Region(kind, pack, slot), bitmap, kMain);
}

uint16_t Estimate_View_Hits(ViewKind kind, uint16_t slot, BMSUM* est, uint32_t* total) {
  *total = 0;
  if (slot >= kViewSets) return 0;
  RingReader ring;
  Copy_Row(est, View_Set(kind, slot).sums);
  // Compute_Pack does not enter the current pack in the row, so the caller's summary has to be put
  // in before the estimate.
  est[cur_pack] = est[num_packs];
  return Estimate_Hits(est, total);
}

int Eval_View_Pack(ViewKind kind, uint16_t slot, uint16_t pack, uint8_t* bitmap) {
  if (!Is_View_Pack(slot, pack)) return Refuse(bitmap);
  RingReader ring;
  ResultSet& set = View_Set(kind, slot);
  MutexGuard lock(set.mtx);
  // A failure can come after the bitmap was filled with all the owner's stories, so it must be
  // cleared.
  if (const int rc = Compute_Pack(kind, slot, pack, bitmap)) {
    Bm_Clear(bitmap);
    return rc;
  }
  // A read of the current pack starts no worker: it is computed at every read, and each would
  // start another thread.
  if (pack != cur_pack) Start_View_Worker(kind, slot, set.owner, num_packs);
  return 0;
}

int Eval_View_All(ViewKind kind, uint16_t slot, uint16_t owner, BMSUM* est, uint32_t* total, STORYADDR* first,
                  uint16_t limit) {
  if (slot >= kViewSets || owner >= kUsers || limit > num_packs) return kErrBadArgument;
  RingReader ring;
  MutexGuard lock(View_Set(kind, slot).mtx);
  // Compared under the mutex, since the slot may be freed or change hands until then.
  if (View_Set(kind, slot).owner != owner) return kErrBadArgument;
  if (const int rc = first ? Find_Oldest_Story(kind, slot, first) : 0) return rc;
  if (const int rc = Compute_Rolled_Packs(kind, slot, limit)) return rc;
  if (est) Estimate_View_Hits(kind, slot, est, total);
  return 0;
}

void Start_View_Worker(ViewKind kind, uint16_t slot, uint16_t owner, uint16_t npacks) {
  if (slot >= kViewSets || npacks > num_packs) return;
  RingReader ring;
  MutexGuard lock(View_Set(kind, slot).mtx);
  const SETJOB job{slot, owner, npacks, View_Set(kind, slot).serial};
  kind == kCombinationSets ? Start_Worker<Cset_Worker>(job) : Start_Worker<Fset_Worker>(job);
}

void Run_View_Job(ViewKind kind, SETJOB* job) {
  const std::unique_ptr<SETJOB> owned(job);
  if (job->slot >= kViewSets) return;
  RingReader ring;
  ResultSet& set = View_Set(kind, job->slot);
  MutexGuard lock(set.mtx);
  // The slot may have been freed and filled again since the job was made, even by the same owner.
  // Create_View raises the serial each time, so a job made for serial 7 does nothing once the slot
  // is at 8.
  const bool is_same_set = set.owner != kNoOwner && set.owner == job->owner && set.serial == job->serial;
  if (is_same_set) Compute_Rolled_Packs(kind, job->slot, job->npacks);
}
