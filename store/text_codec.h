// The text record, in which a story's text is stored: two sizes, then either the text with its NUL or its LZW codes of
// 9 to 13 bits. A text is stored as it is when it is short or would not shrink.
#pragma once

#include <cstdint>

struct TextSizes {
  uint16_t raw;     // of the record with the text as it is
  uint16_t stored;  // of this record; equal to raw when the text is stored as it is
};
static_assert(sizeof(TextSizes) == 4);

constexpr uint16_t kMinTextRecordBytes = sizeof(TextSizes) + 1;

// 0, or kErrFailure when memory is short.
int Init_Compress();

// Builds the record in `out`, which has room for strlen(text) + kMinTextRecordBytes, and answers its size. The text is
// shorter than 65,531 bytes. One thread at a time.
uint16_t Compress_Text(const char* text, uint8_t* out);

// The bytes of the text with its NUL.
unsigned Expanded_Size(const uint8_t* rec);

// 0, or kErrFailure for a damaged record or when memory is short. It keeps within both sizes, whatever the record
// holds. Any thread; one that expands keeps about 130 KB of tables for this until it ends.
int Expand_Text(const uint8_t* rec, char* out);
