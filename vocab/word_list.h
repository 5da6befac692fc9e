// Sorted lists of coded words. Entry i is the text from off[i] to off[i + 1].
#pragma once

#include <cstdint>

// An entry that begins with a byte b of this or more shares its first 257 - b bytes with the last entry before it that
// does not.
constexpr uint8_t kFirstSharingMark = 252;

// The index of the word, or -1: in a list in Cmp_Bytes order, and in one in Cmp_Len_Bytes order.
int Find_Coded_Word(const uint8_t* word, uint16_t count, const uint8_t* text, const uint16_t* off);
int Find_Plain_Word(const uint8_t* word, int len, uint16_t count, const uint8_t* text, const uint16_t* off);

// Whether the offsets ascend and stay within the text.
bool Has_Sound_Offsets(uint16_t count, const uint16_t* off, uint32_t text_bytes);
