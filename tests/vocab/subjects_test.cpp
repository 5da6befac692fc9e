/*
 * Subjects are looked up by mnemonic in a built-in table or in one loaded from a file, and counted
 * in marks kept for groups, the codes that end in '?'. Naming a group adds 1 to its own mark;
 * naming any subject, group or not, takes 1 from the groups whose digits begin its code. The two
 * tables have separate marks, which last until Clear_Subject_Marks(), so the cases clear them
 * before they count. Load() has to come before any use of the file's table.
 */
#include "vocab/subjects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/errors.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "vocab/builtin_subjects.h"
#include "vocab/subject_translation.h"

namespace {

using Subjects = ScratchTest;
using Marks = std::map<std::string, int>;

constexpr char kLines[] =
    "16302=Ak\r\n16210=CAN\r\n16??\?=INTL\r\n162?\?=NOAM\r\n163?\?=USA\r\n1???\?=WORLD\r\n50001=ZINC\r\n";

void Load(const std::string& lines = kLines) {
  Write_File("SUBJX000.LST", "!number_elements=7\r\n!fixed_size=5\r\n" + lines);
  ASSERT_EQ(Load_Subject_Groups(), 0);
}

// Those that are not 0.
Marks Marks_Of(bool use_file) {
  // Marks are stored by group, not by subject: rows[i] is the table row of the group that marks[i]
  // belongs to.
  const Subject_Groups& groups = Groups_Of(use_file);
  Marks marks;
  for (int i = 0; i < groups.count; ++i) {
    if (groups.marks[i] != 0) marks[Subject_At(use_file, groups.rows[i]).name] = groups.marks[i];
  }
  return marks;
}

// Finding gives the code text, counting the name in the table's own spelling, "Ak" for "AK". A
// group is counted but gives no name, though its code is still set. An unknown mnemonic sets the
// code to 0, which the starting 9 makes visible.
TEST_F(Subjects, AreFoundInEitherTableWhateverTheirCase) {
  Load();
  constexpr struct {
    const char* mnemonic;
    int use_file;
    const char* code_text;
    uint16_t code;
    const char* counted_as;
  } kCases[] = {{"usa", 0, "163??", 16300, nullptr},  {"a&e", 0, "60020", 60020, "A&E"},
                {"Zimb", 0, "16698", 16698, "ZIMB"},  {"POL", 0, "2????", 20000, nullptr},
                {"ZINC", 0, nullptr, 0, nullptr},     {"", 0, nullptr, 0, nullptr},
                {"zinc", 1, "50001", 50001, "ZINC"},  {"AK", 1, "16302", 16302, "Ak"},
                {"Intl", 1, "16???", 16000, nullptr}, {"ZIMB", 1, nullptr, 0, nullptr}};
  for (const auto& [mnemonic, use_file, code_text, code, counted_as] : kCases) {
    SCOPED_TRACE(mnemonic);
    uint16_t found = 9, counted = 9;
    Clear_Subject_Marks();
    EXPECT_STREQ(Find_Subject(mnemonic, &found, use_file), code_text);
    // Looking up must not count, so this is checked before Count_Subject() runs.
    EXPECT_EQ(Marks_Of(use_file), Marks{});
    EXPECT_STREQ(Count_Subject(mnemonic, &counted, use_file), counted_as);
    EXPECT_EQ(found, code);
    EXPECT_EQ(counted, code);
  }
}

// Unlike an unknown mnemonic, an unknown source leaves the code untouched.
TEST_F(Subjects, NoOtherSourceHasATable) {
  Load();
  uint16_t code = 9;
  for (const int16_t source : {-2, 0, 1}) EXPECT_EQ(Translate_Src_Subj(source, "CAN", &code), nullptr);
  EXPECT_EQ(code, 9);
}

// AK and then USA: AK takes 1 from USA, INTL and NOAM; USA adds 1 to itself, which makes 0, and
// takes another 1 from INTL and NOAM, which makes -2. Marks_Of() leaves out the 0. In the built-in
// table NOAM also counts as a group around USA, in the file's it does not.
TEST_F(Subjects, AGroupStaysAboveZeroOnlyWithoutSubjectsUnderIt) {
  Load();
  const struct {
    bool use_file;
    std::vector<const char*> named;
    Marks marks;
  } cases[] = {{false, {"USA"}, {{"USA", 1}, {"INTL", -1}, {"NOAM", -1}}},
               {false, {"AK", "USA"}, {{"INTL", -2}, {"NOAM", -2}}},
               {false, {"NOAM", "CAN"}, {{"INTL", -2}}},
               {false, {"POL", "USPO"}, {{"USPO", 1}}},
               {false, {"ZINC", nullptr}, {}},
               {true, {"USA"}, {{"USA", 1}, {"INTL", -1}, {"WORLD", -1}}},
               {true, {"AK", "NOAM"}, {{"NOAM", 1}, {"USA", -1}, {"INTL", -2}, {"WORLD", -2}}},
               {true, {"WORLD", "ZINC", "WORLD"}, {{"WORLD", 2}}}};
  for (const auto& [use_file, named, marks] : cases) {
    Clear_Subject_Marks();
    uint16_t code;
    for (const char* mnemonic : named) Count_Subject(mnemonic, &code, use_file);
    EXPECT_EQ(Marks_Of(use_file), marks) << named[0];
    EXPECT_EQ(Marks_Of(!use_file), Marks{}) << named[0];
  }
}

TEST_F(Subjects, EveryBuiltInOneCountsAgainstAllGroupsAroundIt) {
  ASSERT_EQ(Init_Subject_Groups(), 0);
  EXPECT_EQ(builtin_groups.count, 101);
  for (uint16_t row = 0; row < kBuiltinSubjects; ++row) {
    const std::string_view code_text = subj_builtin_code[row];
    Marks expected;
    for (uint16_t other = 0; other < kBuiltinSubjects; ++other) {
      const std::string_view group = subj_builtin_code[other];
      if (!group.ends_with('?') || !code_text.starts_with(group.substr(0, group.find('?')))) continue;
      expected[subj_builtin[other].name] = other == row ? 1 : -1;
    }
    // The codes 163.. do not start with NOAM's digits, so the prefix test above misses this
    // enclosing group.
    if (code_text.starts_with("163")) expected["NOAM"] = -1;

    Clear_Subject_Marks();
    uint16_t code;
    Count_Subject_Builtin(subj_builtin[row].name, &code);
    EXPECT_EQ(code, subj_builtin[row].code) << subj_builtin[row].name;
    EXPECT_EQ(Marks_Of(false), expected) << subj_builtin[row].name;
  }
}

// The header still announces seven elements; a shorter file is accepted.
TEST_F(Subjects, AFileNeedsNoGroups) {
  Load("16302=AK\r\n");
  uint16_t code;
  EXPECT_STREQ(Count_Subject_File("ak", &code), "AK");
  EXPECT_EQ(file_groups.count, 0);
}

// 2.00.1 is refused, with or without a leading blank, and so is a file without a version. A
// trailing blank belongs to the version, so "2.00.1 " is a different one and passes.
TEST_F(Subjects, TheFileMustHaveAnAcceptedVersion) {
  const std::pair<std::string, int> cases[] = {{"", 0},
                                               {"!version=2.00.1\r\n", 0},
                                               {"!version= 2.00.1\n", 0},
                                               {"!version=2.00.2\r\n", 1},
                                               {"!version=2.00.1 \r\n", 1}};
  for (const auto& [line, accepted] : cases) {
    In_Child([&] {
      Load(line + kLines);
      EXPECT_EQ(Check_Subject_Version(), accepted) << line;
    });
  }
}

// The error is told by the result and the message; db_errno keeps the value it had.
TEST_F(Subjects, AMissingFileIsReported) {
  const std::string output = In_Child([] {
    db_errno = 5;
    EXPECT_EQ(Load_Subject_Groups(), -10);
    EXPECT_EQ(db_errno, 5);
  });
  EXPECT_EQ(output, "-- ERROR -- Problem Loading Subject File!\n");
}

// The two directions are not inverses: SYEM leads to YEMN, but YEMN leads back to NYEM. Names
// without an alias come back unchanged, and so does lower case.
TEST_F(Subjects, AliasesLeadFromOneCodingToTheOther) {
  constexpr const char* kCases[][3] = {{"CSTK", "IMCS", "CSTK"}, {"GOS", "G7", "GOS"},     {"SYEM", "YEMN", "NYEM"},
                                       {"FXDE", "GERM", "GERM"}, {"ISTK", "IMKT", "IMKT"}, {"fxde", "fxde", "fxde"},
                                       {"ZZZZ", "ZZZZ", "ZZZZ"}};
  for (const auto& [older, present, back] : kCases) {
    EXPECT_STREQ(Map_Subject_Alias(older), present);
    EXPECT_STREQ(Map_Subject_Alias_Back(present), back);
  }
}

}  // namespace
