// The coded form in which words are indexed and searched: every group of capitals becomes one byte.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMaxWordLength = 120;

// Takes the longest group at each place and copies any other byte. `out` needs the word's length + 1 bytes. Answers the
// address of the closing NUL.
uint8_t* Compress_Word(const char* word, uint8_t* out);
