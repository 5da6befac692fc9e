// Who gets which feeds and owns which profiles. Loaded and synchronised while the database is opened; read without a
// lock afterwards.
#pragma once

#include <cstdint>

#include "services/bitmap.h"
#include "services/db_time.h"
#include "services/shared_segments.h"

constexpr uint16_t kProfilesPerUser = 16;
constexpr uint16_t kNoOwner = 0xFFFF;

using UserSet = uint8_t[kUsers / 8];

inline uint8_t FeedIdMap[kFeedSlots];  // the feed id in each slot; 0: free
inline uint8_t feed_slot[kFeedIds];    // the reverse; kNoFeedSlot: none

// By feed id: two characters, not always followed by a NUL.
constexpr uint16_t num_feed_names = kFeedIds;
constexpr size_t kFeedNameLength = 2;
inline const char* Feed_Name[num_feed_names];

inline uint32_t* UserBMF;                            // per user, the feed slots that he takes
inline uint16_t ProfileMap[kProfiles];               // per profile, its owner or kNoOwner
inline uint16_t (*User_Profiles)[kProfilesPerUser];  // per user, his profiles; kNone marks a gap

// Only a server sets bits in these.
inline UserSet user_flag_set;   // may list a whole pack at once
inline UserSet old_subj_users;  // writes the older subject mnemonics

// Profile 0 is everybody's.
inline bool May_Read_Profile(uint16_t user, uint16_t profile) {
  return profile == 0 || (profile < kProfiles && ProfileMap[profile] == user);
}

template <typename Visit>
void For_Each_Profile(uint16_t user, Visit visit) {
  for (const uint16_t profile : User_Profiles[user]) {
    if (profile != kNone) visit(profile);
  }
}
