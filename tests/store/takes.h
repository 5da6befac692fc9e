// Stories that are stored as the takes of a chain.
#pragma once

#include <cstdint>

#include "store/story_address.h"

// Gives the newest story of the current pack the feed and key of a take chain, as story intake gives every story those
// of its story buffer.
void Make_Take(STORYADDR at, uint8_t feed, const uint8_t* key);
