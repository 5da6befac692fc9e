/*
 * Steps through list text and cuts it in place. Nearly all of it rests on Skip_While, with a
 * different test for each function. The cuts write a NUL into the caller's text, so whatever
 * stands behind one is out of reach for a later Find_Key from the same start.
 */
#include "vocab/list_text.h"

#include <algorithm>
#include <cstring>

#include "services/text.h"

namespace {

// Stops at the terminating NUL whatever the test says, and hands back a null pointer unchanged.
template <typename Char, typename Test>
Char* Skip_While(Char* s, Test test) {
  while (s && *s && test(*s)) ++s;
  return s;
}

bool Is_Not_Space(char c) { return !Is_Space(c); }

}  // namespace

uint16_t Token_Len(const char* s) { return Skip_While(s, Is_Not_Space) - s; }

char* Cut_At_Space(char* s) {
  if (s) *Skip_While(s, Is_Not_Space) = '\0';
  return s;
}

// The search begins at the second character, so a control character in the first place stays.
char* Cut_At_Ctrl(char* s) {
  if (!s || !*s) return s;
  char* end = Skip_While(s + 1, [](char c) { return !Is_Control(c); });
  *end = '\0';
  return end;
}

char* Skip_Spaces(char* s) { return Skip_While(s, Is_Space); }

char* Skip_To_Digit(char* s) {
  return Skip_While(s, [](char c) { return !Is_Digit(c); });
}

char* Skip_Digits(char* s) { return Skip_While(s, Is_Digit); }

// From "3,7" this goes to "7", and from there to the terminating NUL, which ends the loop in
// Parse_Links.
char* Next_Number(char* s) { return Skip_To_Digit(Skip_Digits(Skip_To_Digit(s))); }

int Find_Key(char* text, const char* key, char** value) {
  *value = std::strstr(text, key);
  if (!*value) return 0;
  // A value ends with its line, so a key with nothing behind it must not take the next line for its value.
  *value = Skip_While(*value + std::strlen(key), [](char c) { return Is_Space(c) && !Is_Line_End(c); });
  return !Is_Line_End(**value) && **value != '\0';
}

int Get_Key_Num(char* text, const char* key, uint16_t* number) {
  char* value;
  // When nothing is found `value` may still point at a line end, so the answer decides and not the
  // pointer.
  const int found = Find_Key(text, key, &value);
  *number = found ? Leading_Number(value) : 0;
  return found;
}

uint16_t Wild_To_Zero(char* s) {
  if (!s) return 0;
  char* end = s + std::strlen(s);
  const uint16_t count = std::count(s, end, '?');
  std::replace(s, end, '?', '0');
  return count;
}
