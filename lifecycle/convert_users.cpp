#include <cstdio>

#include "lifecycle/conversion.h"
#include "lifecycle/stopwatch.h"
#include "search/view_tables.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/file_io.h"
#include "store/perm_tables.h"
#include "users/bookkeeping.h"

namespace {

// The running totals that are printed after each group of bitmaps.
struct Progress {
  uint16_t knt_bm = 0;   // bitmap operations
  uint16_t knt_gen = 0;  // counts made
  Stopwatch watch;

  void Print() { std::printf("Convert_UserBMS[knt_bm=%u, knt_gen=%u] (%u secs)\n", knt_bm, knt_gen, watch.Lap()); }
};

void Recount_Feeds() {
  for (uint16_t slot = 0; slot < kFeedSlots; ++slot) {
    Bm_And(cur_src_bms[slot], cur_pack_hdr->story_bm);
    Summarise(src_knt[slot], cur_pack, cur_src_bms[slot]);
  }
}

// Has build(owner, bitmap) make the bitmaps of a region. A block is written when that answered true for any of its own.
template <typename Build>
int Write_Bitmaps(Region region, Build build) {
  FileWriter writer(region.file, kMirrored);
  writer.Open_Backup();
  for (uint16_t first = 0; first < region.size / kBitmapBytes && writer.Result() == 0; first += kBitmapsPerBlock) {
    bool any = false;
    for (uint16_t i = 0; i < kBitmapsPerBlock; ++i) any |= build(first + i, user_bms_blk[i]);
    if (any) writer.Put(region.Items(kBitmapBytes, first, kBitmapsPerBlock), user_bms_blk);
  }
  return writer.Result();
}

// A profile and a user's alerts are counted within his feeds, though their bitmaps are stored whole.
void Count_Alerts(uint16_t user, const uint8_t* his_stories, Progress& progress) {
  StoryBitmap alerts = {}, of_profile;
  For_Each_Profile(user, [&](uint16_t profile) {
    Bm_Copy(of_profile, cur_alert_bms[profile]);
    Bm_And(of_profile, his_stories);
    Summarise(prf_knt[profile], cur_pack, of_profile);
    Bm_Or(alerts, of_profile);
    progress.knt_bm += 2;
    ++progress.knt_gen;
  });
  Summarise(ualert_knt[user], cur_pack, alerts);
  ++progress.knt_bm;
  ++progress.knt_gen;
}

int Convert_Users(Progress& progress) {
  const FeedBitmaps feeds(cur_pack, cur_src_bms);
  const int rc = Write_Bitmaps(All_Bitmaps_Region(kUserFile, cur_pack), [&](uint16_t user, uint8_t* bitmap) {
    progress.knt_bm += feeds.Select(UserBMF[user], bitmap);
    Summarise(user_knt[user], cur_pack, bitmap);
    ++progress.knt_gen;
    if (user == 0) Bm_Copy(user0_bms[cur_pack], bitmap);
    Count_Alerts(user, bitmap, progress);
    return true;
  });
  Summarise(prf_knt[0], cur_pack, cur_alert_bms[0]);  // everybody may read it
  return rc;
}

int Convert_User_Alerts(Progress& progress) {
  return Write_Bitmaps(All_Bitmaps_Region(kUalertFile, cur_pack), [&](uint16_t user, uint8_t* bitmap) {
    Bm_Clear(bitmap);
    For_Each_Profile(user, [&](uint16_t profile) {
      Bm_Or(bitmap, cur_alert_bms[profile]);
      ++progress.knt_bm;
    });
    Bm_And(bitmap, cur_pack_hdr->story_bm);
    ++progress.knt_bm;
    return true;
  });
}

unsigned Narrow_From_Memory(ViewKind kind, uint16_t slot, uint8_t* bitmap) {
  if (kind == kFeedMaskSets) return Apply_Feed_Mask(fset_tab[slot].feeds, cur_src_bms, bitmap);
  const uint8_t* components[kSetComponents];
  for (uint16_t i = 0; i < cset_tab[slot].ncomp; ++i) components[i] = cur_alert_bms[cset_tab[slot].comp[i]];
  return Apply_Combination(cset_tab[slot], components, bitmap);
}

// Over all stories of the pack; a reader cuts the result to the owner's feeds.
template <ViewKind kKind>
int Convert_View_Sets(Progress& progress) {
  const Region region = View_Region(kKind, cur_pack, 0, kViewSets);
  if (!file_slot[region.file].stream) return 0;  // opened without the server files: the pack stays uncomputed
  return Write_Bitmaps(region, [&](uint16_t slot, uint8_t* bitmap) {
    ResultSet& set = View_Set(kKind, slot);
    if (set.owner == kNoOwner) return false;
    Bm_Copy(bitmap, cur_pack_hdr->story_bm);
    progress.knt_bm += Narrow_From_Memory(kKind, slot, bitmap);
    Summarise(set.sums, cur_pack, bitmap);
    return true;
  });
}

}  // namespace

int16_t Convert_UserBMS() {
  Recount_Feeds();
  Progress progress;
  for (const auto convert :
       {Convert_Users, Convert_User_Alerts, Convert_View_Sets<kCombinationSets>, Convert_View_Sets<kFeedMaskSets>}) {
    if (const int rc = convert(progress)) return rc;
    progress.Print();
  }
  return 0;
}
