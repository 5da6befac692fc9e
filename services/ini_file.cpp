/*
 * Reads INI files by loading the whole text and moving a position through it. Read_Ini_Token
 * classifies a line and leaves the position behind the name, Read_Ini_Rest takes what follows, and
 * Skip_Ini_Line goes on to the next line. Find_Key_Line joins these into a walk over a section's
 * keys, which the profile functions use for lookups and listings; each such call loads the file
 * anew.
 */
#include "services/ini_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/file.h"
#include "services/text.h"

namespace {

// NUL must not count as blank, or Trim_Blanks would run past the end of the string.
bool Is_Blank(char c) { return c == ' ' || (c != '\0' && Is_Control(c)); }

// Calls visit(name) for the key lines of the section, with the stream behind the '=', until it answers true.
template <typename Visit>
bool Find_Key_Line(IniStream* stream, const char* section, Visit visit) {
  char line[kIniLineSize];
  bool in_section = false;
  while (const int token = Read_Ini_Token(line, sizeof line, stream)) {
    if (token == kIniSection) in_section = Equal_No_Case(Trim_Blanks(line), section);
    // Returning before the skip leaves the stream at the value.
    if (token == kIniKey && in_section && visit(Trim_Blanks(line))) return true;
    Skip_Ini_Line(stream);
  }
  return false;
}

int List_Keys(IniStream* stream, const char* section, char* buf, int size) {
  int used = 0;
  Find_Key_Line(stream, section, [&](std::string_view name) {
    if (used >= size - 1) return true;
    // Two bytes are kept for the NULs. With size 10, the keys "abc" and "defgh" give "abc" and
    // "defg", and the answer is 8.
    used += name.copy(buf + used, size - 2 - used);
    buf[used++] = '\0';
    return false;
  });
  buf[used] = '\0';
  return used - 1;
}

}  // namespace

bool Open_Ini(const char* file, IniStream* stream) {
  const os::FileGuard ini(os::Open(file, "rb"));
  *stream = {};
  if (os::Read_Whole(ini.get(), &stream->text) == os::kOk) return true;
  // An unreadable file thus reads as an empty one, and lookups in it give the default.
  stream->text.clear();
  return false;
}

int Read_Ini_Token(char* buf, int n, IniStream* stream) {
  const size_t start = stream->position;
  if (!Read_Ini_Rest(buf, n, stream)) return kIniEnd;
  // The line was read only to look at it; the position goes back and then moves past the name
  // alone. For "abc=12" it moves 4.
  stream->position = start;
  if (buf[0] == ';') return kIniOther;
  // A '[' without a ']' within the characters read falls through and may still be a key line.
  if (const char* bracket = buf[0] == '[' ? std::strchr(buf, ']') : nullptr) {
    stream->position += bracket - buf + 1;
    Fill_Field(buf, n, {buf + 1, bracket});
    return kIniSection;
  }
  char* equals = std::strchr(buf, '=');
  if (!equals) return kIniOther;
  stream->position += equals - buf + 1;
  *equals = '\0';
  return kIniKey;
}

int Read_Ini_Rest(char* buf, int n, IniStream* stream) {
  std::string_view rest = std::string_view(stream->text).substr(stream->position);
  if (const size_t end = rest.find('\n'); end != rest.npos) rest = rest.substr(0, end + 1);
  // Moves on only by what fitted, so the remainder of a long line is still ahead.
  stream->position += Fill_Field(buf, n, rest);
  return !rest.empty();
}

void Skip_Ini_Line(IniStream* stream) {
  const size_t end = stream->text.find('\n', stream->position);
  stream->position = end == std::string::npos ? stream->text.size() : end + 1;
}

char* Trim_Blanks(char* s) {
  char* end = s + std::strlen(s);
  while (end > s && Is_Blank(end[-1])) *--end = '\0';
  while (Is_Blank(*s)) ++s;
  return s;
}

int Get_Profile_String(const char* section, const char* key, const char* deflt, char* buf, int size, const char* file) {
  if (size < 1) return 0;
  IniStream stream;
  Open_Ini(file, &stream);
  if (!key) return List_Keys(&stream, section, buf, size);
  if (!Find_Key_Line(&stream, section, [&](std::string_view name) { return Equal_No_Case(name, key); })) {
    return Fill_Field(buf, size, deflt ? deflt : "");
  }
  Read_Ini_Rest(buf, size, &stream);
  // The trimmed value may begin inside buf, so it is moved to the front.
  return Fill_Field(buf, size, Trim_Blanks(buf));
}

int Get_Profile_Int(const char* section, const char* key, int deflt, const char* file) {
  // Room for nine characters, so the number stays within 999999999 and fits the int.
  char digits[10];
  if (Get_Profile_String(section, key, "", digits, sizeof digits, file) == 0) return deflt;
  return std::max(Leading_Number(digits), 0L);
}
