/*
 * Delivers the story bitmaps of one pack by user, feed or profile, and stores those of rolled
 * packs. The current pack is answered from memory, a rolled one mostly from the files. There the
 * count rows decide first: a count of 0 means an empty bitmap and saves the read. The per-user
 * results are also cut to the stories the pack still has.
 */
#include "store/pack_bitmaps.h"

#include <algorithm>
#include <cstring>

#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/locks.h"
#include "store/perm_tables.h"
#include "store/user_maps.h"

namespace {

// A stored bitmap may hold stories that have been withdrawn since; the count follows the cut.
void Cut_And_Recount(BMSUM* row, uint16_t pack, uint8_t* bitmap) {
  Bm_And(bitmap, pack_hdr[pack]->story_bm);
  Summarise(row, pack, bitmap);
}

}  // namespace

int Get_User_BMS(uint16_t pack, uint16_t user, uint8_t* out) {
  Bm_Clear(out);
  if (pack >= num_packs || user >= kUsers) return kErrBadArgument;
  PackReader reading(pack);
  if (pack == cur_pack) {
    for (uint16_t slot = 0; slot < kFeedSlots; ++slot) {
      // Each bit of the mask stands for a feed slot: a mask of 5 takes slots 0 and 2.
      if (UserBMF[user] >> slot & 1 && Count_Of(src_knt[slot], pack) != 0) Bm_Or(out, cur_src_bms[slot]);
    }
    Bm_And(out, cur_pack_hdr->story_bm);
    return 0;
  }
  // A user with the same feeds as user 0 has the same bitmap, which is kept in memory, so no file
  // is read.
  if (UserBMF[user] == UserBMF[0]) {
    if (Count_Of(user_knt[0], pack) != 0) Bm_Copy(out, user0_bms[pack]);
  } else if (const int rc = Read_Counted_Bitmap(kUserFile, pack, user, out)) {
    return rc;
  }
  Cut_And_Recount(user_knt[user], pack, out);
  return 0;
}

int Get_Ualert_BMS(uint16_t pack, uint16_t user, uint8_t* out) {
  Bm_Clear(out);
  if (pack >= num_packs || user >= kUsers) return kErrBadArgument;
  PackReader reading(pack);
  if (pack == cur_pack) {
    For_Each_Profile(user, [&](uint16_t profile) { Bm_Or(out, cur_alert_bms[profile]); });
    Bm_And(out, cur_pack_hdr->story_bm);
    return 0;
  }
  if (Count_Of(ualert_knt[user], pack) == 0) return 0;
  if (const int rc = Read_Counted_Bitmap(kUalertFile, pack, user, out)) return rc;
  Cut_And_Recount(ualert_knt[user], pack, out);
  return 0;
}

int Fwrite_Ualert(uint16_t pack, uint16_t user, const uint8_t* bitmap) {
  RingReader ring;
  // Nothing is stored for the current pack, since Get_Ualert_BMS combines it from the profiles. A
  // user out of range goes on to the write, which refuses it.
  if (pack == cur_pack && user < kUsers) return 0;
  const int rc = Write_Counted_Bitmap(kUalertFile, pack, user, bitmap);
  return rc == kErrWrite ? kErrRead : rc;
}

int Read_Src_Idx(uint16_t pack, uint8_t* out) {
  if (pack >= num_packs) return kErrBadArgument;
  PackReader reading(pack);
  const Region region = All_Bitmaps_Region(kSrcFile, pack);
  if (pack != cur_pack) return Read_Region(region, out);
  std::memcpy(out, cur_src_bms, region.size);
  return 0;
}

int Read_Alert_Np(uint16_t pack, const uint16_t* profiles, uint16_t n, uint8_t* out) {
  // The whole list is checked before the first bitmap is written to `out`.
  const bool listed = std::all_of(profiles, profiles + n, [](uint16_t profile) { return profile < kProfiles; });
  if (pack >= num_packs || !listed) return kErrBadArgument;
  PackReader reading(pack);
  for (uint16_t i = 0; i < n; ++i, out += kBitmapBytes) {
    if (pack == cur_pack) {
      Bm_Copy(out, cur_alert_bms[profiles[i]]);
    } else if (const int rc = Read_Counted_Bitmap(kAlertFile, pack, profiles[i], out)) {
      return rc;
    }
  }
  return 0;
}

int Read_Counted_Bitmap(uint16_t pair, uint16_t pack, uint16_t owner, uint8_t* out) {
  int rc = Is_Bitmap_Pair(pair) && pack < num_packs && owner < Bitmap_Owners(pair) ? 0 : kErrBadArgument;
  const bool is_stored = rc == 0 && Count_Of(Count_Rows(pair)[owner], pack) != 0;
  if (is_stored) rc = Read_Region(Bitmap_Region(pair, pack, owner), out);
  // The buffer is cleared after a refusal or a failed read too, so no partial bitmap gets out.
  if (!is_stored || rc != 0) Bm_Clear(out);
  return rc;
}

int Write_Counted_Bitmap(uint16_t pair, uint16_t pack, uint16_t owner, const uint8_t* bitmap) {
  if (!Is_Bitmap_Pair(pair) || pack >= num_packs || owner >= Bitmap_Owners(pair)) return kErrBadArgument;
  const int rc = Write_Region(Bitmap_Region(pair, pack, owner), bitmap, kMirrored);
  // After a failed write the count drops to 0, so that later reads take the bitmap as empty and
  // leave the file alone.
  if (rc == kErrWrite) Set_Count(Count_Rows(pair)[owner], pack, 0);
  return rc;
}
