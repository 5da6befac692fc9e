// INI files: "[section]" lines, "key=value" lines and ";" comments. Names ignore letter case.
#pragma once

#include <cstddef>
#include <string>

// Only the first kIniLineSize - 1 characters of a line decide its kind.
constexpr int kIniLineSize = 100;

// The bytes of an INI file and a reading position in them.
struct IniStream {
  std::string text;
  size_t position = 0;
};

enum IniToken { kIniEnd = 0, kIniSection = 1, kIniKey = 2, kIniOther = 3 };

// False when the file cannot be read.
bool Open_Ini(const char* file, IniStream* stream);

// The kind of the next line. For a section or key, buf holds the untrimmed name and the stream stands behind the ']' or
// '='; for any other line it has not moved.
int Read_Ini_Token(char* buf, int n, IniStream* stream);

// At most n - 1 characters, up to and including the line feed. 0 at the end of the file.
int Read_Ini_Rest(char* buf, int n, IniStream* stream);
void Skip_Ini_Line(IniStream* stream);

// Cuts the blanks and control characters off the end, and answers the first character that is neither.
char* Trim_Blanks(char* s);

// The first value of the key in any occurrence of the section, else the default; answers its length. With a null key:
// the section's key names, each with a NUL and the last with two, and the bytes before those two (-1 without a name).
int Get_Profile_String(const char* section, const char* key, const char* deflt, char* buf, int size, const char* file);

// Never negative; the default also for an empty value.
int Get_Profile_Int(const char* section, const char* key, int deflt, const char* file);

// Sets a key. A null value removes it, a null key removes all keys of the section. Answers 1, or 0 with the file as it
// was. The file is rewritten through one whose name ends in "imf", and keeps its permissions; of a symbolic link, the
// file that it leads to is rewritten.
int Write_Profile_String(const char* section, const char* key, const char* value, const char* file);
