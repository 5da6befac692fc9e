// The stories of a query's words in one pack. The caller holds a PackReader.
#pragma once

#include <cstdint>

#include "search/query_record.h"
#include "store/postings.h"

// For the words with a word id, and for the others: each plain term's stories are ORed into the bitmap of its group,
// and each phrase word's head, if it has one, is copied to its slot of `term_refs`. kNone when a read failed, and with
// nothing written for a pack that there is not; else 0.
uint16_t Core_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs);
uint16_t Lg_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs);

// The same, by kind of pack.
uint16_t Cur_Core_Terms(const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs);
uint16_t Cur_Lg_Terms(const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs);
uint16_t Pack_Core_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs);
uint16_t Pack_Lg_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs);

// The stories of one word in the current pack, and how many they are. A word id that there is not has none.
uint16_t Cur_Core_Bitmap(uint16_t id, uint8_t* out);
uint16_t Cur_Lg_Bitmap(const uint8_t* text, uint8_t len, uint8_t* out);

// Leaves *out alone when the current pack does not have the word.
void Get_Cur_Lg_Ref(const uint8_t* text, uint8_t len, WORDREF* out);
