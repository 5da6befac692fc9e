// From a token of a story or a query to the word that is indexed: is it dropped, a common word, a core word, or
// another? A word id is a core word's index in the core list, or kCoreWords + c for common word c.
#pragma once

#include <cstdint>

#include "services/text.h"
#include "store/layout.h"
#include "vocab/word_code.h"

// The core word list of core.dic (vocab/word_list.h). Loaded when the database is opened, and constant from then on.
constexpr uint16_t kCoreDictVersion = 4;
inline uint16_t core_count;
inline uint16_t* core_off;
inline uint8_t* core_text;

// Call it when the list has been loaded: it notes where the words of each first byte begin.
void Index_Core_Words();

// 0: number words are dropped, from stories and from queries alike.
inline uint32_t keep_numbers;

enum NumberMode : uint8_t {
  kNoNumberTest = 0,
  kDigitsWithoutCapitals = 1,
  kAnyDigit = 2,
};

// 1 for a token, as it was written, that counts as a number. "1990S" always does, "1st" never.
int Is_Number_Word(const char* word, int len, int mode);

constexpr int kKeepWord = 0, kDropWord = 1;

// kKeepWord, kDropWord, or ~c for common word c. `before` and `after` are the characters around the token, which is at
// most kMaxWordLength long and is upper-cased in place (unless it is dropped as a field label).
int Check_Stop_Word(char* word, char before, char after);

// The characters around a token can only get it dropped, and only when this holds.
constexpr bool May_Drop_By_Context(char first, char before, char after) {
  return Is_Digit(first) || before == '\'' || Is_One_Of(after, '\'', ':');
}

constexpr uint16_t Common_Word_Id(int verdict) { return kCoreWords + ~verdict; }

struct CodedWord {
  int core_id;  // -1: not a core word
  uint8_t length;
  uint8_t bytes[kMaxWordLength + 1];
};

// Stems, codes and looks up a word that Check_Stop_Word has kept.
CodedWord Code_Word(const char* word);
