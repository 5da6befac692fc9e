// How the symbols and words of a full pack enter the global dictionary. For the rollover, under the ring lock. With
// `first` 0 the search for a free slot starts anew; otherwise it goes on where it stood.
#pragma once

#include <cstdint>

#include "store/layout.h"

// The slot, kErrPackFull when there is none, or kErrStructure when the code is there already.
int16_t Add_Gsym(uint32_t code, uint16_t first);

// Enters the pack's local symbols in their order while there is room. Answers how many; map[i] is the slot of each.
int16_t Merge_Local_Syms(int16_t* map);

// 0 with *slot, kErrPackFull when there is no room, or kErrInconsistent when the word is there already.
int16_t Insert_Gwdict(const uint8_t* word, uint16_t len, uint16_t* slot, uint16_t first);

// Enters the local words that the pack uses often, or that another pack has too, while there is room; their postings
// become those of the global word. Answers how many, and sets their bits in promoted_lw.
inline uint8_t promoted_lw[kLocalWords / 8];
int16_t Promote_Lwords();
