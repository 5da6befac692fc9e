// Combination sets ("cset": a boolean combination of profiles) and feed-mask sets ("fset": a choice of feeds), both
// within the feeds of their owner. They are read through Get_Bitmap. A rolled pack is computed once, when it is first
// read or by a worker thread, and stored; the current pack is computed at every read. Any thread.
#pragma once

#include <cstdint>

#include "services/bitmap.h"
#include "store/story_address.h"

// The lowest free slot; kErrNoRoom; or kErrBadArgument for an empty set, another user's profile or no user.
//
// There are kSetComponents entries, each a profile or kNone, and bit i of masks[r] puts entry i into row r.
int Create_Cset(uint16_t owner, const uint16_t* entries, const uint16_t* masks);
int Create_Fset(uint16_t owner, const uint8_t* feed_slots);  // four bytes, a bit per slot

// By bitmap id. The owner's query sets that narrow the set are completed first. Another owner's set is left alone.
void Delete_Cset(uint16_t owner, uint16_t id);
void Delete_Fset(uint16_t owner, uint16_t id);

// The query sets over these are not completed: the packs that they still lack count as empty.
void Delete_Owner_Csets(uint16_t owner);
void Delete_Owner_Fsets(uint16_t owner);

// Takes a profile, or a feed slot, out of all the owner's sets. A set with nothing left is deleted.
void Drop_Component_Csets(uint16_t owner, uint16_t profile);
void Drop_Feed_Fsets(uint16_t owner, uint16_t dropped_slot);

// As Estimate_Hits (search/set_support.h), and 0 for a slot that there is not. est[num_packs] is the caller's own
// summary of the current pack.
uint16_t Estimate_Cset_Hits(uint16_t slot, BMSUM* est, uint32_t* total);
uint16_t Estimate_Fset_Hits(uint16_t slot, BMSUM* est, uint32_t* total);

// Computes one pack. A rolled one is stored, and a worker is started for the others. 0 or an error code;
// kErrBadArgument for a slot or pack that there is not.
int Eval_Cset_Pack(uint16_t slot, uint16_t pack, uint8_t* bitmap);
int Eval_Fset_Pack(uint16_t slot, uint16_t pack, uint8_t* bitmap);

// Computes the newest `limit` packs. If they are not null, *first becomes the set's oldest story (if it has one) and
// est and *total the estimate. 0, kErrBadArgument for another owner's set or a limit beyond num_packs, or the code of a
// failed transfer.
int Eval_Cset_All(uint16_t slot, uint16_t owner, BMSUM* est, uint32_t* total, STORYADDR* first, uint16_t limit);
int Eval_Fset_All(uint16_t slot, uint16_t owner, BMSUM* est, uint32_t* total, STORYADDR* first, uint16_t limit);

// The same on a thread of its own; none starts for a slot that there is not, or more packs than there are.
void Start_Cset_Worker(uint16_t slot, uint16_t owner, uint16_t npacks);
void Start_Fset_Worker(uint16_t slot, uint16_t owner, uint16_t npacks);

struct SETJOB {
  uint16_t slot, owner, npacks;
  uint32_t serial;
};

// The bodies of those threads; they delete the job.
void Cset_Worker(SETJOB* job);
void Fset_Worker(SETJOB* job);
