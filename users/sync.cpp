/*
 * Compares the assignment that was last saved with the one in the shared segments and carries each
 * difference into the bitmaps, the counts and the files. Feeds and masks come first, then the
 * profile owners. In both halves the user file is written last, after the data that depends on it,
 * so an interrupted run leaves the old assignment on disk and the next open finds the difference
 * again.
 */
#include "users/sync.h"

#include <algorithm>
#include <cstdio>

#include "services/log.h"
#include "services/text.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/savers.h"
#include "store/user_maps.h"
#include "users/bookkeeping.h"
#include "users/maps.h"
#include "users/user_files.h"

namespace {

void Warn(const std::string& message) { Log_Msg(message.c_str(), "Warning"); }

// The steps run from 1 to num_packs - 1, which leaves out the current pack.
template <typename Visit>
void For_Each_Rolled_Pack(Visit visit) {
  for (uint16_t step = 1; step < num_packs; ++step) visit(Pack_After(cur_pack, step));
}

void Rebuild_Users(const uint8_t* changed_users) {
  For_Each_Rolled_Pack([&](uint16_t pack) {
    if (const int rc = Update_Userbms(pack, changed_users)) {
      Warn(Format("Update_Userbms(packid=%u) failed <rc=%d>", pack, rc));
    }
  });
  // Find_Changed_Users compares with UserBMF, and Sync_Feeds saves it afterwards, so the new masks
  // have to be in it by then.
  std::copy_n(user_bmf, kUsers, UserBMF);
  int rc;
  Fwrite_Kntsbms(&rc);
  if (rc != 0) Warn(Format("Fwrite_Kntsbms() Failed <rc=%d>", rc));
  Fwrite_Kntpbms(&rc);
  if (rc != 0) Warn(Format("Fwrite_Kntpbms() Failed <rc=%d>", rc));
}

void Sync_Feeds() {
  std::printf("Sunchronising User Data\n");
  uint8_t changed_feeds[kFeedSlots / 8];
  if (const int rc = Update_Feed(changed_feeds)) Warn(Format("Update_Feed() failed <rc=%d>", rc));
  if (UserSet changed_users; Find_Changed_Users(changed_feeds, changed_users) > 0) {
    Rebuild_Users(changed_users);
  } else {
    Log_Msg("User Feed Data in-sync", "Info");
    // A changed slot that nobody takes is recorded all the same, or every later open would clear it again.
    if (Bm_Count(changed_feeds, sizeof changed_feeds) == 0) return;
  }
  if (const int rc = Fwrite_UserFeed()) Warn(Format("Fwrite_UserFeed() Failed <rc=%d>", rc));
}

// A profile starts empty with its new owner, so only the old one has alerts to rebuild.
void Hand_Over_Profile(uint16_t profile, uint16_t new_owner, uint8_t* losers) {
  if (const int rc = Clear_Prfknt(profile)) Warn(Format("Clear_Prfknt(%u) Failed <rc=%d>", profile, rc));
  // The old owner must be noted before Remove_Profile sets the entry to kNoOwner. An entry that is
  // no user has no bit in the set.
  if (ProfileMap[profile] < kUsers) Set_Bit(losers, ProfileMap[profile]);
  Remove_Profile(profile);
  Add_Profile(new_owner, profile);
  Set_Time_Mark(profile, new_owner != kNoOwner);
}

// GenAPrfBMS changes the counts in memory only, so they are saved once, after the last pack.
void Rebuild_Alerts(uint16_t user) {
  For_Each_Rolled_Pack([=](uint16_t pack) {
    if (const int rc = GenAPrfBMS(pack, user)) {
      Warn(Format("GenAPrfBMS(user=%u,packid=%u) failed (rc=%d)", user, pack, rc));
    }
  });
  if (const int rc = Fwrite_Aprfknt(user)) Warn(Format("Fwrite_Aprfknt(userid=%u) Failed <rc=%d>", user, rc));
}

int Sync_Profiles() {
  if (std::equal(ProfileMap, ProfileMap + kProfiles, user_bmpid)) return 0;
  UserSet losers = {};
  for (uint16_t profile = 0; profile < kProfiles; ++profile) {
    if (const uint16_t owner = user_bmpid[profile]; owner != ProfileMap[profile]) {
      Hand_Over_Profile(profile, owner, losers);
    }
  }

  std::printf("Synchronizing User Profiles\n");
  // A failure here returns before the alerts are rebuilt and before userprf.db is written, which
  // therefore keeps the former owners.
  db_errno = Fwrite_Prfinfo();
  if (db_errno != 0) {
    Log_Error(Format("Fwrite_Prfinfo() failed <rc=%d>", db_errno).c_str());
    return kErrFailure;
  }
  // This waits until every profile has been handed over. If profiles 3 and 5 both leave user 7,
  // bit 7 is set twice but his alerts are rebuilt once, from his final list.
  For_Each_Bit(losers, sizeof losers, Rebuild_Alerts);
  if (const int rc = Fwrite_UserPrf()) Warn(Format("Fwrite_UserPrf() Failed <rc=%d>", rc));
  return 0;
}

}  // namespace

int Sync_User_Data() {
  if (!feed_ids_shm || !user_bmf || !user_bmpid) return 0;
  Sync_Feeds();
  return Sync_Profiles();
}
