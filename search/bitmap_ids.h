// Every story bitmap that the database keeps has an id. Any thread.
#pragma once

#include <cstdint>

#include "store/layout.h"

constexpr uint16_t kAllStoriesId = 0;  // of the user's feeds
constexpr uint16_t kUserAlertsId = 1;  // of all his profiles
constexpr uint16_t kFolderId = 3;

// The ids of a numbered kind.
struct IdRange {
  uint16_t first, count;

  constexpr bool Has(uint16_t id) const { return id >= first && id - first < count; }
  constexpr uint16_t Id(uint16_t index) const { return first + index; }
  constexpr uint16_t Index(uint16_t id) const { return id - first; }
};
constexpr IdRange kProfileIds{1000, kProfiles};
constexpr IdRange kCsetIds{4000, kViewSets};
constexpr IdRange kFsetIds{7000, kViewSets};
constexpr IdRange kQsetIds{10000, kQuerySets};

// The bitmap of one pack, cut to the owner's feeds (but for his folder). 0; kErrBadArgument for an unknown id, pack or
// user, or for another user's profile or set; or the code of a failed transfer. `dest` is empty after a failure.
int Get_Bitmap(uint16_t id, uint16_t pack, uint16_t owner, uint8_t* dest);

// The packs in which the bitmap can have a story, as a whole PackBitmap. `user` matters only for a user's own bitmaps.
void Get_Bitmap_Packs(uint16_t id, uint16_t user, uint8_t* packs);
