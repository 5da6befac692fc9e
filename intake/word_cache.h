// What becomes of a word in the index, whatever stands around it. That depends on its letters and on core.dic alone, so
// the answers for the words met last are kept: stemming, testing, coding and searching are most of a story's cost.
#pragma once

#include <cstdint>
#include <string_view>

#include "vocab/word_code.h"

constexpr uint16_t kDroppedWord = 0xFFFF, kWithoutId = 0xFFFE;

struct IndexForm {
  uint16_t id;  // a word id, or one of the two above

  // Of a word without id. The bytes last until the next call.
  uint8_t length;
  const uint8_t* coded;
};

// The word has only word characters. This also starts to fetch its entry from memory, so call it some words ahead.
using WordKey = uint64_t;
WordKey Key_Of_Word(std::string_view word);

// The word has at most kMaxWordLength characters.
IndexForm Index_Form_Of(std::string_view word, WordKey key);

// Such a word with a NUL behind it.
struct WordCopy {
  explicit WordCopy(std::string_view word) { text[word.copy(text, kMaxWordLength)] = '\0'; }

  char text[kMaxWordLength + 1];
};
