// Plain ASCII text, whatever the locale: bytes of 128 and above are neither letters nor digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool Is_Upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool Is_Lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool Is_Letter(char c) { return Is_Upper(c) || Is_Lower(c); }
constexpr bool Is_Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool Is_Control(char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7F; }
constexpr bool Is_Line_End(char c) { return c == '\r' || c == '\n'; }

constexpr char To_Upper(char c) { return Is_Lower(c) ? c - 'a' + 'A' : c; }
constexpr char To_Lower(char c) { return Is_Upper(c) ? c - 'A' + 'a' : c; }

template <typename T, typename... Choices>
constexpr bool Is_One_Of(T value, Choices... choices) {
  return ((value == choices) || ...);
}

inline void Upper_Case(char* text) {
  for (; *text; ++text) *text = To_Upper(*text);
}

// Orders as the lower-case forms do.
int Compare_No_Case(std::string_view a, std::string_view b);
inline bool Equal_No_Case(std::string_view a, std::string_view b) { return Compare_No_Case(a, b) == 0; }
inline bool Starts_No_Case(std::string_view text, std::string_view start) {
  return Equal_No_Case(text.substr(0, start.size()), start);
}
inline bool Ends_No_Case(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && Equal_No_Case(text.substr(text.size() - end.size()), end);
}

// The text of a fixed field, which may be filled to its end without a NUL.
std::string_view Field_Text(const char* field, size_t size);

// Copies what fits in front of a NUL and clears the rest of the field. Answers the characters copied.
size_t Fill_Field(char* field, size_t size, std::string_view text);

// The number that the text begins with, after white space and a sign; 0 without one. It saturates.
long Leading_Number(const char* text);

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
