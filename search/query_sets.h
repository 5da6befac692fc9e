// Query sets: the stories of a base bitmap that match a query, read through Get_Bitmap. Each pack is searched at most
// once and stored, so a set does not see the stories that arrive later. Any thread. An operation on a slot that is not
// the owner's does nothing, and a set is always computed over the base that it was created with.
#pragma once

#include <cstdint>

#include "search/query_record.h"
#include "services/bitmap.h"
#include "store/story_address.h"

// `packs` are the candidates; nothing is computed yet. The lowest free slot; kErrBadArgument when the base is another
// owner's query set, or there is no such user; kErrNoRoom; or kErrWrite.
int Create_Qset(const QUERYREC* q, uint16_t owner, uint16_t base, const uint8_t* packs);

// The first look at a new set: computes it from the newest pack back to the first with a story, and answers that pack
// with its bitmap. Without one the set is deleted, and the answer is num_packs.
uint16_t Refresh_Qset(const QUERYREC* q, uint16_t owner, uint16_t base, uint16_t slot, uint8_t* bitmap);

// One pack, computed if need be; empty when that fails.
void Get_Qset_Bitmap(uint16_t pack, uint16_t owner, uint16_t base, uint16_t slot, uint8_t* dest);

// Computes the next half of the ring on a worker thread, or without `background` all the rest on this one. The pack
// that was current at the creation is left to whoever reads it.
void Continue_Qset(uint16_t owner, uint16_t slot, uint16_t background);

// An evaluation run (see Eval_Qset), followed by the estimate.
uint16_t Qset_Hits(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot, BMSUM* est,
                   uint32_t* total, STORYADDR* first);

// An evaluation run; Null_Callback is told when the set is complete.
void Qset_Progress(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot);

// As Estimate_Hits (search/set_support.h), and its total alone; 0 for a slot that there is not.
uint16_t Estimate_Qset_Hits(uint16_t slot, BMSUM* est, uint32_t* total);
uint32_t Sum_Qset_Hits(uint16_t slot);

// By bitmap id. The owner's sets over this one are completed first.
void Delete_Qset(uint16_t owner, uint16_t id);
void Delete_Owner_Qsets(uint16_t owner);

// Before a base changes or goes: computes all that the owner's sets over it still lack.
void Finish_Dependent_Qsets(uint16_t owner, uint16_t id);

// After it has gone: what any set over it still lacks counts as empty, so that none is computed over the next set in
// the base's slot, and no chain of bases can become a loop.
void Orphan_Dependent_Qsets(uint16_t id);

// ---- The steps of an evaluation. They are entered with the set's mutex, taken inside a RingReader, and release it.

// One run, backwards from the pack before `start`, which is taken modulo num_packs: in the first state to the middle of
// the ring, in the second to its end. With `first` it stops after five packs with stories, then computes from the
// oldest pack on until one has a story, and leaves the last such story that it met in *first.
void Eval_Qset(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot, STORYADDR* first);

// The same through the gate that limits the runs under way, and that on a thread of its own.
void Qset_Gate(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot);
void Start_Qset_Worker(const QUERYREC* q, uint16_t start, uint16_t owner, uint16_t base, uint16_t slot);

struct QSETARGS {
  QUERYREC query;
  uint16_t start, owner, base, slot;
  uint32_t serial;
};

// The body of that thread; it deletes the job.
void Qset_Worker(QSETARGS* job);
