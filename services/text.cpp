/*
 * Compares, copies and formats text without depending on the locale's letter case.
 */
#include "services/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int Compare_No_Case(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    // Compared as unsigned bytes, so that those of 128 and above sort after ASCII.
    if (const int difference = uint8_t(To_Lower(a[i])) - uint8_t(To_Lower(b[i]))) return difference;
  }
  // With equal beginnings the shorter text comes first: "DB" against "db.log" gives -1.
  return (a.size() > b.size()) - (a.size() < b.size());
}

std::string_view Field_Text(const char* field, size_t size) { return {field, strnlen(field, size)}; }

size_t Fill_Field(char* field, size_t size, std::string_view text) {
  if (size == 0) return 0;
  const size_t length = std::min(text.size(), size - 1);
  // memmove allows the text to lie within the field itself.
  if (length > 0) std::memmove(field, text.data(), length);
  std::memset(field + length, 0, size - length);
  return length;
}

long Leading_Number(const char* text) { return std::strtol(text, nullptr, 10); }

std::string Format(const char* format, ...) {
  va_list measured, written;
  va_start(measured, format);
  // The measuring pass uses up its argument list, so the writing pass needs its own copy. A
  // formatting error counts as length 0.
  va_copy(written, measured);
  std::string text(std::max(std::vsnprintf(nullptr, 0, format, measured), 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, written);
  va_end(written);
  va_end(measured);
  return text;
}
