// The last step of adding a story, by which it comes to exist for readers.
#pragma once

#include <cstdint>

#include "store/story_header.h"

// Waits for the text saver, then enters the story into the current pack's header ring, bitmaps, slot table and time and
// name indexes, and counts it. 0; the text saver's failure; or kErrPackFull for one date or day too many. The pack has
// room for a story and a time entry.
int Index_New_Story(const STORYHDR* hdr, uint32_t key, int temporary);
