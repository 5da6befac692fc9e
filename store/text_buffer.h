// The way of a story's text into the current pack's file. Records collect in a buffer, which is written when the next
// one would not fit and at every save.
#pragma once

#include <cstdint>

// The story being added: its text, a NUL, and perhaps an EM/LNM block; db_len_btext bytes in all.
constexpr uint16_t kStoryBufBytes = 0xFC00;
inline char* story_buf;
inline uint16_t db_len_btext;

// Where its record is put together.
inline uint8_t* lzw_buf;

// These change under the mutex of the current pack's file. Between stories, txt_flushed + txt_pending is txtsize.
inline uint8_t* txt_buf;
inline uint16_t txt_pending;       // bytes in txt_buf
inline uint32_t txt_flushed;       // bytes of the text area that are in the file
inline uint16_t txt_flushed_stor;  // the first story whose record is in txt_buf

bool Alloc_Text_Buffers();

// Starts with an empty buffer behind all that the current pack's header counts.
void Reset_Text_Buffer();

// Appends the record of story_buf. *rc is the save mode for a flush on entry, and on return the record's length,
// kErrPackFull, kErrNoRoom for a record above kMaxRecordBytes, or the code of the failed flush.
void Append_Story_Text(int* rc);

// Takes back a record that was appended but never counted in the header.
void Withdraw_Story_Text();

// Writes the buffer, to the Backup set too. With a negative save mode the bytes stay pending.
int Flush_Text_Buffer(int mode);
