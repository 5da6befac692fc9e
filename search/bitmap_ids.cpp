/*
 * Answers requests for stored story bitmaps by id, for one pack at a time. Get_Bitmap reads the
 * folder bitmap directly; for other ids Read_Within_Feeds loads the user's feed bitmap and
 * intersects it with the one that Read_Own_Bitmap finds after checking ownership. Get_Bitmap_Packs
 * loads no bitmap but judges from the count rows which packs are worth asking for. Both entry
 * points hold a RingReader while they work.
 */
#include "search/bitmap_ids.h"

#include "search/bitmap_files.h"
#include "search/query_sets.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/pack_bitmaps.h"
#include "store/result_sets.h"

namespace {

// Slot 0 of a view table is not refused: its reader answers anybody else with the empty bitmap.
bool May_Read_View(const ResultSet& set, uint16_t slot, uint16_t owner) { return slot == 0 || set.owner == owner; }

int Read_Own_Bitmap(uint16_t id, uint16_t pack, uint16_t owner, uint8_t* out) {
  if (id == kUserAlertsId) return Get_Ualert_BMS(pack, owner, out);
  // Index runs before Has and wraps for an id below the range (5 - 1000 becomes 64541), so the
  // slot may be used only after Has has passed.
  if (const uint16_t profile = kProfileIds.Index(id); kProfileIds.Has(id) && May_Read_Profile(owner, profile)) {
    return Read_Alert_Bms(pack, profile, out);
  }
  if (const uint16_t slot = kCsetIds.Index(id); kCsetIds.Has(id) && May_Read_View(cset_tab[slot], slot, owner)) {
    return Read_Cview_Bms(pack, slot, owner, out, 0);
  }
  if (const uint16_t slot = kFsetIds.Index(id); kFsetIds.Has(id) && May_Read_View(fset_tab[slot], slot, owner)) {
    return Read_Cview2_Bms(pack, slot, owner, out, 0);
  }
  // Slot 0 gets no exception here, unlike in the two view tables.
  if (const uint16_t slot = kQsetIds.Index(id); kQsetIds.Has(id) && qset_tab[slot].owner == owner) {
    Get_Qset_Bitmap(pack, owner, qset_tab[slot].base, slot, out);
    return 0;
  }
  return kErrBadArgument;
}

int Read_Within_Feeds(uint16_t id, uint16_t pack, uint16_t owner, uint8_t* dest) {
  if (const int rc = Get_User_BMS(pack, owner, dest); rc != 0 || id == kAllStoriesId) return rc;
  StoryBitmap own;
  if (const int rc = Read_Own_Bitmap(id, pack, owner, own)) return rc;
  Bm_And(dest, own);
  return 0;
}

const BMSUM* Row_Of(uint16_t id, uint16_t user) {
  if (kProfileIds.Has(id)) return prf_knt[kProfileIds.Index(id)];
  if (kCsetIds.Has(id)) return cset_tab[kCsetIds.Index(id)].sums;
  if (kFsetIds.Has(id)) return fset_tab[kFsetIds.Index(id)].sums;
  if (kQsetIds.Has(id)) return qset_tab[kQsetIds.Index(id)].sums;
  // The numbered kinds come first because their rows do not depend on the user; from here on
  // `user` is an index and must be in range.
  if (user >= kUsers) return nullptr;
  if (id == kAllStoriesId) return user_knt[user];
  if (id == kUserAlertsId) return ualert_knt[user];
  return id == kFolderId ? fold_knt[user] : nullptr;
}

}  // namespace

int Get_Bitmap(uint16_t id, uint16_t pack, uint16_t owner, uint8_t* dest) {
  RingReader ring;
  const int rc = pack >= num_packs ? kErrBadArgument
                 : id == kFolderId ? Read_Ufold_Bms(pack, owner, dest)
                                   : Read_Within_Feeds(id, pack, owner, dest);
  // A failure may come after the feed bitmap has been written to `dest`; left there, it would pass
  // for a result.
  if (rc != 0) Bm_Clear(dest);
  return rc;
}

void Get_Bitmap_Packs(uint16_t id, uint16_t user, uint8_t* packs) {
  Bm_Clear(packs, sizeof(PackBitmap));
  RingReader ring;
  const BMSUM* row = Row_Of(id, user);
  for (uint16_t pack = 0; row && pack < num_packs; ++pack) {
    // The current pack is included even with a count of 0, provided that the id has a row at all.
    if (pack == cur_pack || Count_Of(row, pack) != 0) Set_Bit(packs, pack);
  }
}
