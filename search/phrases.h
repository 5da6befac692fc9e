// Matching a phrase in one pack. The postings of its rarest word say where it could start; every other word then
// strikes out the starts at whose distance it does not stand. The caller holds a PackReader.
#pragma once

#include <cstdint>

#include "store/postings.h"

// ORs the stories that hold the n words, each at its ordinal from one start, into `group`. kErrFailure, with nothing
// ORed, when none is left or a read failed, and kErrBadArgument for a pack that there is not; else 0.
int Phrase_Bitmap(uint16_t pack, const int16_t* ids, const uint8_t* ordinals, const WORDREF* heads, uint16_t n,
                  uint8_t* group);

// ---- Its steps, on the work lists of store/perm_tables.h. They require phrase_mutex and answer 0 or kErrFailure, or
// kErrBadArgument, with the work lists untouched, for a pack that there is not.

// Stories that the group has already are not examined.
int Load_First_Phrase_Word(uint16_t pack, int16_t id, const WORDREF* head, uint8_t ordinal, const uint8_t* group);
void Expand_Cur_Positions(int16_t id, const WORDREF* head);
int Expand_Pack_Positions(uint16_t pack, int16_t id, const WORDREF* head);

int Phrase_Next(uint16_t pack, int16_t id, const WORDREF* head, uint8_t ordinal);
int Cur_Phrase_Next(int16_t id, const WORDREF* head, uint8_t ordinal);
int Pack_Phrase_Next(uint16_t pack, int16_t id, const WORDREF* head, uint8_t ordinal);

enum MatchProgress { kNoStoryLeft = -1, kStartsUsedUp = 0, kRunUsedUp = 1 };

// Merges one run of a word's postings with the starts, from start *start_index of story *story_index on.
int Match_Next_Word(const uint16_t* stories, const uint16_t* positions, uint16_t n, uint16_t ordinal,
                    uint16_t* story_index, uint16_t* start_index);
