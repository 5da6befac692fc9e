// The local words of the rolled packs. A pack's list is one block: lwrd + 1 offsets, then the text of its words in
// Cmp_Len_Bytes order. An int answer is 0, or kErrFailure with db_errno, or kErrBadArgument for a pack that the ring
// does not have. Only the open and the rollover change them.
#pragma once

#include <cstdint>

#include "store/ring.h"

// Word i is the text from offset i to offset i + 1. The current pack has no entry; entry num_packs is a spare block of
// full size, in which the rollover builds a list.
inline uint16_t* pack_lword_off[kMaxPacks + 1];
inline uint8_t* pack_lword_text[kMaxPacks + 1];

// The bytes of the pack's list, by its header; 0 for a pack that the ring does not have.
uint32_t Word_List_Bytes(uint16_t pack);

// Gives the pack a zeroed block for the list that its header describes.
int Alloc_Pack_Buf(uint16_t pack);

// Lets the pack use the spare block, and then gives it a block of its own with a copy of that.
int Take_Spare_Buf(uint16_t pack);
int Copy_Pack_Buf(uint16_t pack);

int Free_Pack_Buf(uint16_t pack);

// A block for the largest list.
int Alloc_Max_Pack_Buf(uint16_t** offsets, uint8_t** text);
