/*
 * Moves one bitmap at a time between a caller's buffer and the files of a pack. The readers of
 * profiles, folders and query sets check their indexes, take a guard that lasts until they return,
 * and read the file. They may then hand the result to Summarise along with the row of counts it
 * belongs to. The view functions only choose the kind of set and leave the rest to Read_View and
 * Write_View.
 */
#include "search/bitmap_files.h"

#include "search/view_tables.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/locks.h"
#include "store/pack_bitmaps.h"

namespace {

// Clears the output too, so a caller that overlooks the error finds no stories rather than old
// bits.
int Refuse(uint8_t* out) {
  Bm_Clear(out);
  return kErrBadArgument;
}

}  // namespace

int Read_Alert_Bms(uint16_t pack, uint16_t profile, uint8_t* out) {
  if (pack >= num_packs || profile >= kProfiles) return Refuse(out);
  PackReader reading(pack);
  if (const int rc = Read_Alert_Np(pack, &profile, 1, out)) return rc;
  Bm_And(out, pack_hdr[pack]->story_bm);
  // Comes after Bm_And so that Summarise sees the bitmap as cut to the pack's stories, the same
  // one the caller gets.
  if (pack != cur_pack && profile != 0 && Count_Of(prf_knt[profile], pack) != 0) Summarise(prf_knt[profile], pack, out);
  return 0;
}

int Write_Alert_Bms(uint16_t pack, uint16_t profile, const uint8_t* bitmap) {
  if (pack >= num_packs || profile >= kProfiles) return kErrBadArgument;
  // Taken before cur_pack is compared and kept through the write, so that both happen under one
  // guard.
  RingReader ring;
  return pack == cur_pack ? 0 : Write_Counted_Bitmap(kAlertFile, pack, profile, bitmap);
}

int Read_Ufold_Bms(uint16_t pack, uint16_t user, uint8_t* out) {
  if (pack >= num_packs || user >= kUsers) return Refuse(out);
  RingReader ring;
  if (const int rc = Read_Counted_Bitmap(kUfoldFile, pack, user, out)) return rc;
  // No Bm_And comes before this, so Summarise gets the folder's bits as they are stored.
  if (Count_Of(fold_knt[user], pack) != 0) Summarise(fold_knt[user], pack, out);
  return 0;
}

int Write_Ufold_Bms(uint16_t pack, uint16_t user, const uint8_t* bitmap) {
  if (pack >= num_packs || user >= kUsers) return kErrBadArgument;
  RingReader ring;
  return Write_Counted_Bitmap(kUfoldFile, pack, user, bitmap);
}

int Read_Cview_Bms(uint16_t pack, uint16_t slot, uint16_t owner, uint8_t* out, uint16_t held) {
  return Read_View(kCombinationSets, pack, slot, owner, out, held);
}

int Read_Cview2_Bms(uint16_t pack, uint16_t slot, uint16_t owner, uint8_t* out, uint16_t held) {
  return Read_View(kFeedMaskSets, pack, slot, owner, out, held);
}

int Write_Cview_Bms(uint16_t pack, uint16_t slot, const uint8_t* bitmap) {
  return Write_View(kCombinationSets, pack, slot, bitmap);
}

int Write_Cview2_Bms(uint16_t pack, uint16_t slot, const uint8_t* bitmap) {
  return Write_View(kFeedMaskSets, pack, slot, bitmap);
}

int Read_Query_Bms(uint16_t pack, uint16_t slot, uint8_t* out) {
  if (pack >= num_packs || slot >= kQuerySets) return Refuse(out);
  PackReader reading(pack);
  BMSUM* row = qset_tab[slot].sums;
  // The count decides, not the file: at 0 the answer is the empty bitmap and success, whatever the
  // region holds.
  const bool is_empty = Count_Of(row, pack) == 0;
  const int rc = is_empty ? 0 : Read_Region(Query_Bitmap_Region(pack, slot), out);
  if (is_empty || rc != 0) {
    Bm_Clear(out);
    return rc;
  }
  Bm_And(out, pack_hdr[pack]->story_bm);
  Summarise(row, pack, out);
  return 0;
}

// Leaves the slot's sums alone, so Read_Query_Bms goes on answering the empty bitmap until the
// caller has set a count for this pack.
int Write_Query_Bms(uint16_t pack, uint16_t slot, const uint8_t* bitmap) {
  if (pack >= num_packs || slot >= kQuerySets) return kErrBadArgument;
  return Write_Region(Query_Bitmap_Region(pack, slot), bitmap, kMain);
}
