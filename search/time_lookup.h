// From a date (yyyymmdd) and a minute of the day to a place in the ring. Any thread.
#pragma once

#include <cstdint>

#include "store/postings.h"
#include "store/story_address.h"

// The pack that holds the n-th stored date before `date`; the oldest with stories when there are fewer.
uint16_t Find_Pack_Before(uint32_t date, uint16_t n);

// That date, or 0.
uint32_t Find_Date_Before(uint32_t date, uint16_t n);

// out[0] and out[1] become the first and last story of that minute, or those around it. 1, or 0 for no such minute.
int Find_Story_By_Time(uint32_t date, uint16_t minute, STORYADDR* out);

constexpr int kAfterLastEntry = -1, kBeforeFirstEntry = -2;

// Looks for key.minute among the stories from key.story to *last. A positive answer is the number of stories from
// *first to *last: those of the minute, or the two around it. Else 0 for an empty pack, one of the above, kErrRead, or
// kErrBadArgument for a pack that there is not.
int Find_Pack_Time(uint16_t pack, TIMEENT key, uint16_t* first, uint16_t* last);

// Its order: by minute within that range of stories, with all other entries before or behind it.
int Compare_Time_Entry(TIMEENT entry, TIMEENT key, uint16_t last);
