// Reading the stored record of a story: its text record (store/text_codec.h) and perhaps an EM/LNM block. Any thread.
#pragma once

#include <cstdint>

// The length of a record from its two entries in a slot table.
constexpr uint16_t Record_Length(uint16_t start, uint16_t end) { return end - start; }

// Entries first to first + n - 1 of a pack's slot table, which has kPackStories + 1. 0 or kErrRead, or kErrBadArgument
// for a pack or entries that are not there.
int Read_Pack_Slots(uint16_t pack, uint16_t first, uint16_t* out, uint16_t n);

// Reads and checks the record. *buf is a buffer of kMaxRecordBytes, or null for one that the caller then frees with
// std::free. *len becomes the record's length and *extra the offset of the EM/LNM block's header copy, or kNone.
//
// Answers that offset when the block ends in its extra part, else 1. Or kErrBadArgument (no such record), kErrRead,
// kErrStructure or kErrNoMemory.
int Read_Story_Text(uint16_t pack, uint16_t story, uint8_t** buf, uint16_t* len, uint16_t* extra);

// The same into a new buffer, with *len the offset of the header copy if there is one.
int Get_Story_Text(uint16_t pack, uint16_t story, uint8_t** buf, uint16_t* len);
