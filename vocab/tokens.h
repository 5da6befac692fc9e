// The characters of story text, and its words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "services/text.h"

enum CharClass : uint8_t {
  kBlankClass = 0x01,
  kDigitClass = 0x02,
  kUpperClass = 0x04,  // and '&'
  kLowerClass = 0x08,
  kPunctuationClass = 0x10,
  kControlClass = 0x20,
  kSignClass = 0x40,
};

inline constexpr std::array<uint8_t, 256> char_class = [] {
  std::array<uint8_t, 256> classes{};
  for (int code = 0; code < 128; ++code) {
    const char c = code;
    if (Is_Space(c) || Is_Control(c)) {
      classes[code] = (Is_Space(c) ? kBlankClass : 0) | (Is_Control(c) ? kControlClass : 0);
    } else if (Is_Digit(c) || Is_Letter(c) || c == '&') {
      classes[code] = Is_Digit(c) ? kDigitClass : Is_Lower(c) ? kLowerClass : kUpperClass;
    } else {
      classes[code] =
          kSignClass | (std::string_view("<@^_`{|}~").find(c) == std::string_view::npos ? kPunctuationClass : 0);
    }
  }
  return classes;
}();

constexpr bool Is_Word_Char(char c) { return char_class[uint8_t(c)] & (kDigitClass | kUpperClass | kLowerClass); }

// The length and start of the next run of word characters, with the character behind it; 0 at the end of the text.
// *saw_newline tells whether a line ended before it.
inline int Next_Token(const char* text, char* next_char, const char** start, uint8_t* saw_newline) {
  bool newline = false;
  for (; *text && !Is_Word_Char(*text); ++text) newline |= Is_Line_End(*text);
  *saw_newline = newline;
  *start = text;
  int length = 0;
  while (Is_Word_Char(text[length])) ++length;
  if (length > 0) *next_char = text[length];
  return length;
}
