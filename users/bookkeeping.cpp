/*
 * Keeps the stored story bitmaps and their counts in step when a feed slot is given to another
 * feed or a user's choice of feeds changes. Update_Feed clears the slots whose feed differs and
 * marks them; Find_Changed_Users turns those marks into a set of users; Update_Userbms takes that
 * set and, one pack at a time, narrows the header and rebuilds user bitmaps and alert counts. The
 * state is in global tables, partly shared memory, and errors come back as nonzero codes.
 */
#include "users/bookkeeping.h"

#include <bit>

#include "services/values.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/pack_bitmaps.h"
#include "store/perm_tables.h"
#include "store/user_maps.h"
#include "users/maps.h"

namespace {

constexpr uint16_t kUsersPerGroup = 8;

// The bitmaps of the rolled packs stay: with a count of 0 they are never read.
int Clear_Owner(uint16_t pair, uint16_t owner, uint8_t* cur_bitmap) {
  Bm_Clear(cur_bitmap);
  if (const int rc = Write_Region(Bitmap_Region(pair, cur_pack, owner), cur_bitmap, kMain)) return rc;
  // The counts fall to 0 only after the bitmap has been written, so a failed write leaves them as
  // they were.
  Fill_Row(Count_Rows(pair)[owner], 0);
  return Fwrite_Count_Row(pair, owner);
}

int Take_Over_Slot(uint16_t slot) {
  // Clearing comes first: if it fails, the slot keeps its old mapping and still differs at the
  // next Update_Feed. An id of 0 means that the slot has no feed.
  if (const int rc = Clear_Source(slot)) return rc;
  if (FeedIdMap[slot] != 0) Unmap_Feed(slot, FeedIdMap[slot]);
  if (feed_ids_shm[slot] != 0) Map_Feed(slot, feed_ids_shm[slot]);
  return 0;
}

bool Has_New_Mask(uint16_t first_user, const uint8_t* changed_users) {
  for (uint16_t user = first_user; user < first_user + kUsersPerGroup; ++user) {
    // A user marked only because a slot changed hands does not count here; the mask itself must
    // differ.
    if (Test_Bit(changed_users, user) && user_bmf[user] != UserBMF[user]) return true;
  }
  return false;
}

int Rebuild_Group(uint16_t pack, uint16_t first_user, const FeedBitmaps& feeds) {
  StoryBitmap bitmaps[kUsersPerGroup];
  // All eight bitmaps are computed, also those of unchanged users, because the group is written as
  // one region.
  for (uint16_t i = 0; i < kUsersPerGroup; ++i) feeds.Select(user_bmf[first_user + i], bitmaps[i]);
  const Region region = Bitmap_Region(kUserFile, pack, first_user, kUsersPerGroup);
  if (const int rc = Write_Region(region, bitmaps, kMirrored)) return rc;
  // User 0 also has a copy in memory, which is renewed only once the write has succeeded.
  if (first_user == 0) Bm_Copy(user0_bms[pack], bitmaps[0]);
  for (uint16_t i = 0; i < kUsersPerGroup; ++i) {
    Summarise(user_knt[first_user + i], pack, bitmaps[i]);
    if (const int rc = Regen_User_Alerts(pack, first_user + i, bitmaps[i])) return rc;
  }
  return 0;
}

// The header is written at once, to both sets. The next open sees no change any more, and would show the lost stories
// to the users of the slot's new feed.
int Narrow_Pack(uint16_t pack, const uint8_t* stories) {
  // Comparing counts is enough because the caller has already cut stories down to a subset of
  // story_bm: with equal counts the two sets are the same.
  if (Bm_Count(stories) == Bm_Count(pack_hdr[pack]->story_bm)) return 0;
  Bm_Copy(pack_hdr[pack]->story_bm, stories);
  return FileWriter(kHeaderFile, kMirrored).Put(Pack_Header_Region(pack), pack_hdr[pack]).Flush().Result();
}

// Calls visit(profile, its stories) for the user's profiles that have any in the pack.
template <typename Visit>
int For_Each_Alert_Bitmap(uint16_t pack, uint16_t user, Visit visit) {
  for (const uint16_t profile : User_Profiles[user]) {
    if (profile == kNone || Count_Of(prf_knt[profile], pack) == 0) continue;
    StoryBitmap stories;
    if (const int rc = Read_Counted_Bitmap(kAlertFile, pack, profile, stories)) return rc;
    // A stored alert bitmap may still have stories that the header has since dropped.
    Bm_And(stories, pack_hdr[pack]->story_bm);
    visit(profile, stories);
  }
  return 0;
}

}  // namespace

int Clear_Source(uint16_t slot) {
  return slot < kFeedSlots ? Clear_Owner(kSrcFile, slot, cur_src_bms[slot]) : kErrBadArgument;
}

int Clear_Prfknt(uint16_t profile) {
  return profile < kProfiles ? Clear_Owner(kAlertFile, profile, cur_alert_bms[profile]) : kErrBadArgument;
}

int Update_Feed(uint8_t* changed_feeds) {
  // Cleared before the check, so the caller gets an empty set on a bad argument too.
  Bm_Clear(changed_feeds, kFeedSlots / 8);
  if (!feed_ids_shm) return kErrBadArgument;
  int rc = 0;
  for (uint16_t slot = 0; slot < kFeedSlots && rc == 0; ++slot) {
    // A slot is marked only after it was taken over in full. The first failure ends the loop, and
    // the slots marked before it stay marked.
    if (feed_ids_shm[slot] != FeedIdMap[slot] && (rc = Take_Over_Slot(slot)) == 0) Set_Bit(changed_feeds, slot);
  }
  // A feed that has moved to a lower slot was unmapped again with its old one.
  Rebuild_Feed_Slots();
  return rc;
}

uint16_t Find_Changed_Users(const uint8_t* changed_feeds, uint8_t* changed_users) {
  const auto slots = Load_Unaligned<uint32_t>(changed_feeds);
  Bm_Clear(changed_users, sizeof(UserSet));
  if (!user_bmf) return 0;
  for (uint16_t user = 0; user < kUsers; ++user) {
    // With changed slots 0b000010, a user with mask 0b000111 is marked and one with 0b110000 is
    // not, unless that user's own mask differs from UserBMF.
    if (user_bmf[user] & slots || user_bmf[user] != UserBMF[user]) Set_Bit(changed_users, user);
  }
  return Bm_Count(changed_users, sizeof(UserSet));
}

int Update_Userbms(uint16_t pack, const uint8_t* changed_users) {
  if (pack >= num_packs || !user_bmf) return kErrBadArgument;
  StoryBitmap stored[kFeedSlots];
  if (const int rc = Read_Region(All_Bitmaps_Region(kSrcFile, pack), stored)) return rc;
  FeedBitmaps feeds(pack, stored);
  // Select starts from this set, so stories that the header lacks reach no user, and stories that
  // no counted slot has leave the header.
  Bm_And(feeds.all, pack_hdr[pack]->story_bm);
  // The users' bitmaps follow the narrowed header in memory, whether or not it could be saved.
  const int header_rc = Narrow_Pack(pack, feeds.all);
  for (uint16_t first_user = 0; first_user < kUsers; first_user += kUsersPerGroup) {
    if (const int rc = Has_New_Mask(first_user, changed_users) ? Rebuild_Group(pack, first_user, feeds) : 0) {
      // An error from the header takes precedence over one from a group; a failed group ends the
      // loop.
      return header_rc != 0 ? header_rc : rc;
    }
  }
  return header_rc;
}

int GenAPrfBMS(uint16_t pack, uint16_t user) {
  if (pack >= num_packs || user >= kUsers) return kErrBadArgument;
  StoryBitmap alerts = {};
  const auto add = [&](uint16_t, const uint8_t* stories) { Bm_Or(alerts, stories); };
  if (const int rc = For_Each_Alert_Bitmap(pack, user, add)) return rc;
  // A story that several profiles have counts once, since the bitmaps were merged first.
  Summarise(ualert_knt[user], pack, alerts);
  return Fwrite_Ualert(pack, user, alerts);
}

// Recounts the user's profiles against the present header, then counts those stored alerts that
// are also in user_bitmap. Unlike GenAPrfBMS it does not merge the profiles' bitmaps anew.
int Regen_User_Alerts(uint16_t pack, uint16_t user, const uint8_t* user_bitmap) {
  if (pack >= num_packs || user >= kUsers) return kErrBadArgument;
  const auto recount = [=](uint16_t profile, const uint8_t* stories) { Summarise(prf_knt[profile], pack, stories); };
  if (const int rc = For_Each_Alert_Bitmap(pack, user, recount)) return rc;
  StoryBitmap alerts;
  const int rc = Get_Ualert_BMS(pack, user, alerts);
  Bm_And(alerts, user_bitmap);
  Summarise(ualert_knt[user], pack, alerts);
  return rc;
}

FeedBitmaps::FeedBitmaps(uint16_t pack, const StoryBitmap* bitmaps) : of_slot(bitmaps) {
  for (uint16_t slot = 0; slot < kFeedSlots; ++slot) {
    // A slot with count 0 may still have the bitmap of its former feed in a rolled pack, so it
    // must not be merged. The bitmaps are not copied and have to outlive this object.
    if (Count_Of(src_knt[slot], pack) == 0) continue;
    slots_with_stories |= 1u << slot;
    Bm_Or(all, of_slot[slot]);
  }
}

unsigned FeedBitmaps::Select(uint32_t feed_mask, uint8_t* out) const {
  if (feed_mask == 0) {
    Bm_Clear(out);
    return 0;
  }
  // Slots with stories 0b1011 and mask 0b0011 leave 0b1000, so one bitmap is taken out and 1 is
  // returned. This equals merging the chosen slots as long as no story is in two slots.
  const uint32_t excluded = slots_with_stories & ~feed_mask;
  Bm_Copy(out, all);
  for (uint16_t slot = 0; slot < kFeedSlots; ++slot) {
    if (excluded >> slot & 1) Bm_AndNot(out, of_slot[slot]);
  }
  return std::popcount(excluded);
}
