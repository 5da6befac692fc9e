// List files: "!name=value" settings, ";" comments, and KEY=VALUE lines with the '=' in a fixed column. Table n is the
// file SUBJXnnn.LST in the INI directory. In table 0, the subject file, the keys are subject codes and the lines are
// sorted by value; in the others the keys are values of table 0.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSubjectCodeLength = 5;
constexpr size_t kListLinks = 4;

struct LSTELEM {
  const char* value;  // its key stands fixed_size + 1 characters before it
  uint16_t number;    // the subject code
};

enum ListFlag : uint16_t { kLoadOnFirstUse = 0x0001, kLoadFailed = 0x8000 };

struct LSTDESC {
  uint16_t number_elements;
  uint16_t flags;
  LSTELEM* elements;  // the start of one block that also holds the file's text; null until loaded
  uint16_t fixed_size;
  uint16_t max_var_size;
  uint8_t link[kListLinks];  // the tables to try next; 0 ends them
  char* version;             // null without one, or with an empty one
};

// The keys of table 0, parallel to its elements.
inline const char** subjx_keys;

// 0, or the platform's code for a file that cannot be opened for update or read, or for lack of memory.
uint16_t Load_Subjx_Table(LSTDESC* tables, uint16_t n);

// With `first`, only the count: 0, or 9 when the text has none. Without it, the other settings.
uint16_t Parse_List_Header(char* text, LSTDESC* table, int first);

// Cuts the text into the elements of table n. The last byte of the text is not data. Answers 0.
uint16_t Parse_List_Body(char* text, size_t length, LSTDESC* tables, uint16_t n);

// By value, without regard to case; null when there is none.
const LSTELEM* Find_Subjx(const LSTDESC* table, const char* text);
int Cmp_Subjx(const LSTELEM* a, const LSTELEM* b);
