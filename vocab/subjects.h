// Subjects in both codings: the built-in table for packs of the older coding, the subject file (`use_file`) for all
// others. Mnemonics ignore letter case. The lookups may run on any thread, the counting only on the one that adds
// stories.
#pragma once

#include <cstdint>

#include "vocab/list_file.h"

// The group codes of one table. While a story's subjects are counted, a group's mark goes up when it is named and down
// for every subject under it; a group that ends above 0 is posted itself.
struct Subject_Groups {
  static constexpr int kWildSecond = 10;

  int32_t count;
  int16_t* marks;
  uint8_t* digits;  // those in front of the first '?'
  uint16_t* rows;   // in the table; sorted by code text, so that narrow groups come before those around them

  // The groups by the first two characters of their code: where they start in `rows`, and how many there are.
  uint16_t first[10][kWildSecond + 1];
  uint16_t n[10][kWildSecond + 1];

  uint16_t noam;  // the place of North America, which the codes of the United States also lie under
};

inline Subject_Groups builtin_groups, file_groups;
inline const LSTELEM* subj_file_rows;

inline Subject_Groups& Groups_Of(bool use_file) { return use_file ? file_groups : builtin_groups; }

struct Subject {
  const char* name;
  const char* code_text;
  uint16_t code;
};
Subject Subject_At(bool use_file, uint16_t row);

// In the built-in table, the codes of North America and, right behind them, of the United States.
constexpr uint16_t kFirstNoamCode = 16200, kFirstUsaCode = 16300, kLastUsaCode = 16399;

// Loads the subject file and builds both indexes. 0, kErrStructure without the file, or kErrFailure without memory.
int Load_Subject_Groups();

// The built-in index alone.
int Init_Subject_Groups();

// 1 when the subject file has a version, and not the one that is no longer accepted.
int Check_Subject_Version();

// The code text, or null with *code 0.
const char* Find_Subject(const char* mnemonic, uint16_t* code, int use_file);
const char* Find_Subject_Builtin(const char* mnemonic, uint16_t* code);

// The same lookup, which also moves the marks. Answers the table's spelling, but null for a group.
const char* Count_Subject(const char* mnemonic, uint16_t* code, int use_file);
const char* Count_Subject_Builtin(const char* mnemonic, uint16_t* code);
const char* Count_Subject_File(const char* mnemonic, uint16_t* code);
void Clear_Subject_Marks();

// From a mnemonic of the older coding to the present one, and back. Any other is answered as it is.
const char* Map_Subject_Alias(const char* mnemonic);
const char* Map_Subject_Alias_Back(const char* mnemonic);
