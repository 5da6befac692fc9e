// The one body behind the combination sets and the feed-mask sets; search/view_sets.h has the entry points.
#pragma once

#include <cstdint>
#include <functional>

#include "search/view_sets.h"
#include "store/layout.h"
#include "store/result_sets.h"

ResultSet& View_Set(ViewKind kind, uint16_t slot);

// Narrows `bitmap` by the combination, whose component i has the bitmap components[i]. Answers the bitmap operations.
unsigned Apply_Combination(const Combination& combination, const uint8_t* const* components, uint8_t* bitmap);

// Narrows it to the feed slots in the mask, likewise.
unsigned Apply_Feed_Mask(uint32_t feeds, const StoryBitmap* feed_bitmaps, uint8_t* bitmap);

// fill(slot) sets what is particular to the kind, under the set's mutex. When it answers false, the slot is given back
// and the answer is kErrBadArgument.
int Create_View(ViewKind kind, uint16_t owner, const std::function<bool(uint16_t slot)>& fill);
void Delete_View(ViewKind kind, uint16_t owner, uint16_t id);
void Delete_Owner_Views(ViewKind kind, uint16_t owner);

// For each of the owner's sets that holds(slot) something: completes the query sets over it, then has remove(slot) take
// that out and answer whether anything is left. Both run under the set's mutex.
void Rebuild_Views(ViewKind kind, uint16_t owner, const std::function<bool(uint16_t slot)>& holds,
                   const std::function<bool(uint16_t slot)>& remove);

int Read_View(ViewKind kind, uint16_t pack, uint16_t slot, uint16_t owner, uint8_t* out, bool held);
int Write_View(ViewKind kind, uint16_t pack, uint16_t slot, const uint8_t* bitmap);

uint16_t Estimate_View_Hits(ViewKind kind, uint16_t slot, BMSUM* est, uint32_t* total);
int Eval_View_Pack(ViewKind kind, uint16_t slot, uint16_t pack, uint8_t* bitmap);
int Eval_View_All(ViewKind kind, uint16_t slot, uint16_t owner, BMSUM* est, uint32_t* total, STORYADDR* first,
                  uint16_t limit);
void Start_View_Worker(ViewKind kind, uint16_t slot, uint16_t owner, uint16_t npacks);
void Run_View_Job(ViewKind kind, SETJOB* job);
