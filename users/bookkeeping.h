// What a change of the assignment does to the stored bitmaps and counts. For the thread that opens the database, with
// the shared segments attached. An int answer is 0 or the code of the failed transfer; kErrBadArgument for a slot,
// profile, pack or user that there is not, or without the shared segments where they are read.
#pragma once

#include <cstdint>

#include "services/bitmap.h"

// The feed slot, or the profile, has no story in any pack from now on.
int Clear_Source(uint16_t slot);
int Clear_Prfknt(uint16_t profile);

// Takes over the shared assignment of the feed slots. `changed_feeds` receives four bytes, a bit per changed slot.
int Update_Feed(uint8_t* changed_feeds);

// The users whose shared mask has such a slot or is not their mask in UserBMF, as a UserSet, and how many they are.
// Without the shared segments, none.
uint16_t Find_Changed_Users(const uint8_t* changed_feeds, uint8_t* changed_users);

// Rebuilds a rolled pack's user bitmaps from the shared masks, for every eight users among whom a mask has changed.
// The stories of cleared feed slots leave the pack's story_bm, in header.np of both sets too. A failure to write that
// does not stop the rebuild; its code is the answer.
int Update_Userbms(uint16_t pack, const uint8_t* changed_users);

// Rebuilds the user's alert bitmap of a rolled pack from his profiles. The count changes in memory only.
int GenAPrfBMS(uint16_t pack, uint16_t user);

// Recounts the user's profiles and alerts in the pack, given his new stories. In memory only.
int Regen_User_Alerts(uint16_t pack, uint16_t user, const uint8_t* user_bitmap);

// The stories of a pack by feed, from which those of any user follow.
struct FeedBitmaps {
  const StoryBitmap* of_slot;
  uint32_t slots_with_stories = 0;
  StoryBitmap all = {};

  // Goes by the counts in src_knt.
  FeedBitmaps(uint16_t pack, const StoryBitmap* bitmaps);

  // Answers the feeds that were taken away.
  unsigned Select(uint32_t feed_mask, uint8_t* out) const;
};
