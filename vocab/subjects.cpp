/*
 * Finds subjects by bisection and keeps, for each table, a sorted index of the group codes with a
 * running mark for each group. Build_Groups makes the index, Count_Subject finds a row and moves
 * the marks of the groups that cover it, and Clear_Subject_Marks resets them. Both codings share
 * this code: `use_file` picks the rows in Subject_At and the index in Groups_Of. An index has to
 * be built before anything is counted in it.
 */
#include "vocab/subjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "services/bitmap.h"
#include "services/text.h"
#include "services/values.h"
#include "store/memory.h"
#include "vocab/builtin_subjects.h"
#include "vocab/subject_translation.h"

namespace {

struct Alias {
  std::string_view from;
  const char* to;
};

// Two names may share a target: NYEM and SYEM both give YEMN. The table for the way back has to
// choose, so YEMN returns as NYEM, while targets such as AUSL and SHIP are not in it and stay as
// they are.
constexpr Alias subj_alias[] = {
    {"CSTK", "IMCS"}, {"EURP", "EURO"}, {"FXAU", "AUSL"}, {"FXCH", "SWIT"}, {"FXDE", "GERM"}, {"FXJP", "FXTO"},
    {"FXNL", "NETH"}, {"FXNZ", "NZEA"}, {"FXUK", "ENGL"}, {"GOS", "G7"},    {"IBED", "IBMC"}, {"IMCA", "IMCF"},
    {"IMJP", "IMTO"}, {"ISAE", "IMAE"}, {"ISAP", "IMAP"}, {"ISAU", "IMAU"}, {"ISBM", "IMBR"}, {"ISBS", "IMBS"},
    {"ISTK", "IMKT"}, {"MARN", "SHIP"}, {"NYEM", "YEMN"}, {"OILP", "EMKT"}, {"SYEM", "YEMN"}};

constexpr Alias subj_alias_back[] = {{"EMKT", "OILP"}, {"EURO", "EURP"}, {"G7", "GOS"},    {"IBMC", "IBED"},
                                     {"IMAE", "ISAE"}, {"IMAP", "ISAP"}, {"IMAU", "ISAU"}, {"IMBS", "ISBS"},
                                     {"IMCF", "IMCA"}, {"IMCS", "CSTK"}, {"IMTO", "IMJP"}, {"YEMN", "NYEM"}};

// Letter case counts here, unlike in the subject lookups. Without an alias the answer is the
// caller's own pointer, so it lives no longer than the argument.
const char* Map_Through(std::span<const Alias> aliases, const char* mnemonic) {
  const auto alias = std::ranges::find(aliases, std::string_view(mnemonic), &Alias::from);
  return alias == aliases.end() ? mnemonic : alias->to;
}

uint16_t Rows_Of(bool use_file) { return use_file ? subjx_desc[0].number_elements : kBuiltinSubjects; }

// Find_Row bisects with this, so both tables must be sorted by name without regard to case.
int Cmp_Subject_Name(std::string_view mnemonic, Subject subject) { return Compare_No_Case(mnemonic, subject.name); }

int Cmp_Subject_Code(Subject a, Subject b) { return std::strcmp(a.code_text, b.code_text); }

// The row, or -1 with *code 0.
int Find_Row(bool use_file, std::string_view mnemonic, uint16_t* code) {
  const int row = Bisect(Rows_Of(use_file), [&](int i) { return Cmp_Subject_Name(mnemonic, Subject_At(use_file, i)); });
  *code = row < 0 ? 0 : Subject_At(use_file, row).code;
  return row;
}

bool Is_Group(Subject subject) { return std::strchr(subject.code_text, '?') != nullptr; }

struct Bucket {
  int first_digit, second;
};

// A code text that starts with "16" falls in {1, 6}, one that starts with "1?" in {1, 10}. The
// first character has to be a digit, as there are ten rows of buckets.
Bucket Bucket_Of(const char* code_text) {
  return {code_text[0] - '0', code_text[1] == '?' ? Subject_Groups::kWildSecond : code_text[1] - '0'};
}

// `most` is the number of rows, which is enough even if each one is a group. The old arrays are
// freed first, so that an index can be built again.
bool Alloc_Groups(Subject_Groups* groups, uint16_t most) {
  for (void* array : std::initializer_list<void*>{groups->marks, groups->digits, groups->rows}) std::free(array);
  *groups = {};
  groups->marks = Make_Scratch<int16_t>(most).release();
  groups->digits = Make_Scratch<uint8_t>(most).release();
  groups->rows = Make_Scratch<uint16_t>(most).release();
  return groups->marks && groups->digits && groups->rows;
}

int Build_Groups(bool use_file) {
  Subject_Groups& groups = Groups_Of(use_file);
  if (!Alloc_Groups(&groups, Rows_Of(use_file))) return Fail_With(kErrNoMemory);
  db_errno = 0;
  for (uint16_t row = 0; row < Rows_Of(use_file); ++row) {
    if (Is_Group(Subject_At(use_file, row))) groups.rows[groups.count++] = row;
  }
  std::stable_sort(groups.rows, groups.rows + groups.count, [&](uint16_t a, uint16_t b) {
    return Cmp_Subject_Code(Subject_At(use_file, a), Subject_At(use_file, b)) < 0;
  });

  // An empty bucket keeps 65535 in `first` and 0 in `n`, with which the loop in Count_In_Bucket
  // ends before its first step.
  std::memset(groups.first, 0xFF, sizeof groups.first);
  for (uint16_t place = 0; place < groups.count; ++place) {
    const Subject group = Subject_At(use_file, groups.rows[place]);
    const auto [first_digit, second] = Bucket_Of(group.code_text);
    if (groups.n[first_digit][second]++ == 0) groups.first[first_digit][second] = place;
    groups.digits[place] = std::strcspn(group.code_text, "?");
    if (std::string_view(group.name).starts_with("NOAM")) groups.noam = place;
  }
  return 0;
}

// Raises the subject's own mark if it is a group of the bucket, and lowers that of each group around it.
void Count_In_Bucket(bool use_file, Bucket bucket, uint16_t row) {
  Subject_Groups& groups = Groups_Of(use_file);
  const char* code_text = Subject_At(use_file, row).code_text;
  const int first = groups.first[bucket.first_digit][bucket.second];
  // Backwards: the groups in front of the subject's own place are narrower ones.
  for (int place = first + groups.n[bucket.first_digit][bucket.second] - 1; place >= first; --place) {
    if (groups.rows[place] == row) {
      ++groups.marks[place];
      return;
    }
    const char* around = Subject_At(use_file, groups.rows[place]).code_text;
    if (std::strncmp(code_text, around, groups.digits[place]) == 0) --groups.marks[place];
  }
}

}  // namespace

Subject Subject_At(bool use_file, uint16_t row) {
  if (use_file) return {subj_file_rows[row].value, subjx_keys[row], subj_file_rows[row].number};
  return {subj_builtin[row].name, subj_builtin_code[row], subj_builtin[row].code};
}

int Load_Subject_Groups() {
  if (Init_Subjx(0) != 0) {
    std::printf("-- ERROR -- Problem Loading Subject File!\n");
    return kErrStructure;
  }
  // Subject_At reads the file's rows through this pointer, so it must be set before the index is
  // built.
  subj_file_rows = subjx_desc[0].elements;
  if (const int rc = Build_Groups(true)) return rc;
  return Init_Subject_Groups();
}

int Init_Subject_Groups() { return Build_Groups(false); }

int Check_Subject_Version() {
  const char* version = subjx_desc[0].version;
  return version && std::strcmp(version, "2.00.1") != 0;
}

const char* Find_Subject(const char* mnemonic, uint16_t* code, int use_file) {
  return use_file ? Translate_Src_Subj(kSubjectFileSource, mnemonic, code) : Find_Subject_Builtin(mnemonic, code);
}

const char* Find_Subject_Builtin(const char* mnemonic, uint16_t* code) {
  const int row = Find_Row(false, mnemonic, code);
  return row < 0 ? nullptr : subj_builtin_code[row];
}

const char* Count_Subject(const char* mnemonic, uint16_t* code, int use_file) {
  // A null mnemonic leaves *code as it was, while an unknown one sets it to 0.
  const int row = mnemonic ? Find_Row(use_file, mnemonic, code) : -1;
  if (row < 0) return nullptr;
  const Subject subject = Subject_At(use_file, row);
  const Bucket bucket = Bucket_Of(subject.code_text);
  Count_In_Bucket(use_file, bucket, row);
  // Groups with '?' as their second character can cover the subject too, but have a bucket of
  // their own. A subject that is itself in that bucket must not be counted there twice.
  if (bucket.second != Subject_Groups::kWildSecond) {
    Count_In_Bucket(use_file, {bucket.first_digit, Subject_Groups::kWildSecond}, row);
  }
  // The United States have a range of their own behind that of North America, so for a code such
  // as 16310 this takes the place of a match by leading digits.
  if (!use_file && *code >= kFirstUsaCode && *code <= kLastUsaCode) --builtin_groups.marks[builtin_groups.noam];
  return Is_Group(subject) ? nullptr : subject.name;
}

const char* Count_Subject_Builtin(const char* mnemonic, uint16_t* code) { return Count_Subject(mnemonic, code, 0); }

const char* Count_Subject_File(const char* mnemonic, uint16_t* code) { return Count_Subject(mnemonic, code, 1); }

void Clear_Subject_Marks() {
  for (Subject_Groups* groups : {&builtin_groups, &file_groups}) std::fill_n(groups->marks, groups->count, 0);
}

const char* Map_Subject_Alias(const char* mnemonic) { return Map_Through(subj_alias, mnemonic); }

const char* Map_Subject_Alias_Back(const char* mnemonic) { return Map_Through(subj_alias_back, mnemonic); }
