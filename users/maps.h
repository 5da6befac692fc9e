// Loading and changing the feed and profile maps (store/user_maps.h). For the thread that opens the database.
#pragma once

#include <cstdint>

// The present assignment of the feed slots, in the feed segment; null without that.
inline const uint8_t* feed_ids_shm;

// From the user file; else from the shared segments; else empty. A feed without a shared name is called by its id in
// hexadecimal. Both answer 0.
int Load_Feed_Map();
int Load_Profile_Map();

// Nothing happens for a slot that there is not.
void Map_Feed(uint16_t slot, uint8_t feed);
void Unmap_Feed(uint16_t slot, uint8_t feed);

// Derives feed_slot from FeedIdMap. Of two slots with one feed, the higher counts.
void Rebuild_Feed_Slots();

// A profile beyond the user's sixteenth is owned, but not listed. Nothing happens for a profile that there is not.
void Add_Profile(uint16_t user, uint16_t profile);
void Remove_Profile(uint16_t profile);
