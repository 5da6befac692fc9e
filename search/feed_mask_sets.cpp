/*
 * Manages the sets that select stories by a 32-bit mask of feed slots. Creating a set stores the
 * mask, and dropping a feed clears its bit in the owner's sets; evaluation, deletion and
 * background jobs go to the shared view functions with kFeedMaskSets.
 */
#include "search/view_tables.h"
#include "services/values.h"
#include "store/errors.h"

int Create_Fset(uint16_t owner, const uint8_t* feed_slots) {
  const auto feeds = Load_Unaligned<uint32_t>(feed_slots);
  // An empty mask is refused before a slot is taken.
  if (feeds == 0) return kErrBadArgument;
  return Create_View(kFeedMaskSets, owner, [=](uint16_t slot) {
    fset_tab[slot].feeds = feeds;
    return true;
  });
}

void Drop_Feed_Fsets(uint16_t owner, uint16_t dropped_slot) {
  // A slot out of range gives an empty mask, which no set holds, and avoids a shift beyond the
  // width of the word.
  const uint32_t dropped = dropped_slot < kFeedSlots ? 1u << dropped_slot : 0;
  const auto holds = [=](uint16_t slot) { return (fset_tab[slot].feeds & dropped) != 0; };
  // Dropping slot 1 turns 0110 into 0100 and the set remains; 0010 becomes 0, and the false answer
  // reports that nothing is left.
  Rebuild_Views(kFeedMaskSets, owner, holds, [=](uint16_t slot) { return (fset_tab[slot].feeds &= ~dropped) != 0; });
}

void Delete_Fset(uint16_t owner, uint16_t id) { Delete_View(kFeedMaskSets, owner, id); }

void Delete_Owner_Fsets(uint16_t owner) { Delete_Owner_Views(kFeedMaskSets, owner); }

uint16_t Estimate_Fset_Hits(uint16_t slot, BMSUM* est, uint32_t* total) {
  return Estimate_View_Hits(kFeedMaskSets, slot, est, total);
}

int Eval_Fset_Pack(uint16_t slot, uint16_t pack, uint8_t* bitmap) {
  return Eval_View_Pack(kFeedMaskSets, slot, pack, bitmap);
}

int Eval_Fset_All(uint16_t slot, uint16_t owner, BMSUM* est, uint32_t* total, STORYADDR* first, uint16_t limit) {
  return Eval_View_All(kFeedMaskSets, slot, owner, est, total, first, limit);
}

void Start_Fset_Worker(uint16_t slot, uint16_t owner, uint16_t npacks) {
  Start_View_Worker(kFeedMaskSets, slot, owner, npacks);
}

void Fset_Worker(SETJOB* job) { Run_View_Job(kFeedMaskSets, job); }
