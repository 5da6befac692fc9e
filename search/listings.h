// Paging through the stories of a bitmap. Any thread. A listing answers how many stories it delivered, or an error
// code.
#pragma once

#include <cstdint>

#include "services/bitmap.h"
#include "store/story_header.h"

// Any direction but kForward goes to older stories.
enum Direction : uint8_t { kBackward = 0, kForward = 1 };

// These two list within one pack: each story's header, number and rank among the bitmap's stories, and the bitmap's
// summary. Unless the user is in user_flag_set, only the half of the pack in which the listing starts counts.
//
// At most kHeadersPerPage stories of a bitmap id, from `start` on.
int List_Bitmap_Headers(uint16_t user, uint16_t id, uint16_t pack, uint16_t start, uint16_t count, uint8_t dir,
                        STORYHDR* hdrs, uint16_t* stories, uint16_t* ranks, BMSUM* sum);

// The newest stories of the caller's bitmap, which may lose its older half.
int List_Newest_Headers(uint16_t pack, uint8_t* bitmap, uint16_t count, STORYHDR* hdrs, uint16_t* stories,
                        uint16_t* ranks, BMSUM* sum, uint16_t user);

// Up to `max` addresses, from pack to pack to the end of the ring. A pack whose bitmap cannot be had is passed over,
// every pack for a user that there is not.
int List_Bitmap_Stories(uint16_t user, uint16_t id, uint16_t pack, uint16_t start, uint16_t max, uint8_t dir,
                        STORYADDR* out);

// One story forward within the pack, unchecked, or one back across packs. 0, or kErrFailure with *pos unchanged.
int Step_Story_Pos(uint8_t dir, STORYADDR* pos);
