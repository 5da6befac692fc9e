/*
 * Keeps the feed and profile assignments in memory, each in two directions that have to agree:
 * FeedIdMap with feed_slot, and ProfileMap with User_Profiles. The two loaders fill the forward
 * map from its user file, or else from the shared segments, and derive the reverse one from it.
 * Later changes go through the mapping functions, which write both sides.
 */
#include "users/maps.h"

#include <algorithm>
#include <cstdio>

#include "platform/segment.h"
#include "store/user_maps.h"
#include "users/user_files.h"

namespace {

template <typename T>
void Take_Shared_Copy(T* table, size_t count, const T* shared, T without_it) {
  if (shared) {
    std::copy_n(shared, count, table);
  } else {
    std::fill_n(table, count, without_it);
  }
}

void Name_Feeds() {
  static char hexadecimal[num_feed_names][kFeedNameLength + 1];
  for (uint16_t feed = 0; feed < num_feed_names; ++feed) {
    std::snprintf(hexadecimal[feed], sizeof hexadecimal[feed], "%02X", feed);
    const uint8_t* shared = feed_names_shm ? os::Far_Address(feed_names_shm[feed], kFeedNameLength) : nullptr;
    Feed_Name[feed] = shared ? reinterpret_cast<const char*>(shared) : hexadecimal[feed];
  }
}

// Changes the first entry that equals `from`. Adding a profile replaces a kNone, removing one puts
// kNone back, and a full list stays as it is.
void Replace_Listed(uint16_t user, uint16_t from, uint16_t to) {
  if (user >= kUsers) return;
  uint16_t* entry = std::ranges::find(User_Profiles[user], from);
  if (entry != std::end(User_Profiles[user])) *entry = to;
}

}  // namespace

int Load_Feed_Map() {
  feed_ids_shm = feed_tab ? feed_tab + offsetof(FeedSegment, feed_ids) : nullptr;
  // A failed read may have left the tables partly filled, so both are replaced.
  if (Fread_UserFeed() != 0) {
    Take_Shared_Copy<uint8_t>(FeedIdMap, kFeedSlots, feed_ids_shm, 0);
    Take_Shared_Copy<uint32_t>(UserBMF, kUsers, user_bmf, 0);
  }
  Rebuild_Feed_Slots();
  Name_Feeds();
  return 0;
}

int Load_Profile_Map() {
  if (Fread_UserPrf() != 0) Take_Shared_Copy(ProfileMap, kProfiles, user_bmpid, kNoOwner);
  // Add_Profile looks for a kNone entry, so the lists have to be emptied first.
  for (uint16_t user = 0; user < kUsers; ++user) std::ranges::fill(User_Profiles[user], kNone);
  for (uint16_t profile = 0; profile < kProfiles; ++profile) Add_Profile(ProfileMap[profile], profile);
  return 0;
}

// The feed that held the slot before keeps its feed_slot entry until Unmap_Feed is called for it.
void Map_Feed(uint16_t slot, uint8_t feed) {
  if (slot >= kFeedSlots) return;
  FeedIdMap[slot] = feed;
  feed_slot[feed] = slot;
}

void Unmap_Feed(uint16_t slot, uint8_t feed) {
  if (slot >= kFeedSlots) return;
  FeedIdMap[slot] = 0;
  feed_slot[feed] = kNoFeedSlot;
}

void Rebuild_Feed_Slots() {
  std::ranges::fill(feed_slot, kNoFeedSlot);
  for (uint16_t slot = 0; slot < kFeedSlots; ++slot) {
    if (FeedIdMap[slot] != 0) Map_Feed(slot, FeedIdMap[slot]);
  }
}

void Add_Profile(uint16_t user, uint16_t profile) {
  if (profile >= kProfiles) return;
  Replace_Listed(user, kNone, profile);
  ProfileMap[profile] = user;
}

void Remove_Profile(uint16_t profile) {
  if (profile >= kProfiles) return;
  // The owner is read from ProfileMap here, before the next line overwrites it.
  Replace_Listed(ProfileMap[profile], profile, kNone);
  ProfileMap[profile] = kNoOwner;
}
