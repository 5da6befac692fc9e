/*
 * Subject tables are parsed from text files of "!" settings and "key=value" lines, and then
 * searched by value. Most cases write a file, load it into the shared `tables` and compare the
 * elements, as rendered by Loaded(), with the expected text. Table 0 turns a value into a numeric
 * code; a further table leads from its own value to a key that is looked up in table 0, which
 * therefore has to be loaded first. Cases that check printed messages run through In_Child, which
 * returns the output.
 */
#include "vocab/list_file.h"

#include <gmock/gmock.h>

#include <array>
#include <filesystem>
#include <string>
#include <tuple>

#include "services/text.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/scratch.h"
#include "vocab/subject_translation.h"
#include "vocab/subjects.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Printed after a load even if the table came out short or empty; a complaint about the count
// precedes it.
constexpr char kComplete[] = "Loading Subject Translation Table 000 Complete!\n";

// Tables are kept until the process ends.
LSTDESC tables[3];

using ListFile = ScratchTest;

// The fixed size is the width of the key, so '=' must stand in the sixth place after leading
// blanks.
std::string Header(int count) { return Format("!number_elements=%d\r\n!fixed_size=5\r\n", count); }

void Load(const std::string& text) {
  Write_File("SUBJX000.LST", text);
  // The elements of the previous load are released here, as the next one replaces the pointer.
  // Before the first load it is null, which free accepts.
  std::free(tables[0].elements);
  ASSERT_EQ(Init_Subjx_Tables(tables, 0), 0);
}

// "key=value:number " for every element.
std::string Loaded() {
  std::string all;
  for (int i = 0; i < tables[0].number_elements; ++i) {
    all += Format("%s=%s:%u ", subjx_keys[i], tables[0].elements[i].value, tables[0].elements[i].number);
  }
  return all;
}

TEST_F(ListFile, LoadsAlikeWithEitherLineEnd) {
  const std::string text =
      "\n; The subjects\n!number_elements= 4\n!fixed_size=5\n!max_var_size=3\n!version=3.1 \n!link=3, 7\n"
      "21030=AERO\n21035=air  and a remark\n\n  16??\?=INTL\n;1234=NO\n!1234=NO\n123=NO\nabcd\n=NO\n42   =ZZ\n";
  std::string with_returns;
  // Appends one return before a newline and none before other characters, as the comparison gives
  // the count 1 or 0.
  for (const char c : text) with_returns.append(c == '\n', '\r') += c;
  for (const std::string& form : {with_returns, text}) {
    Load(form);
    EXPECT_EQ(Loaded(), "21030=AERO:21030 21035=air:21035 16??\?=INTL:16000 42=ZZ:42 ");
    EXPECT_STREQ(tables[0].version, "3.1 ");
    EXPECT_THAT(tables[0].link, ElementsAre(3, 7, 0, 0));
    EXPECT_EQ(tables[0].max_var_size, 4);
  }
}

// Codes run from 1 to 65534. 75537 would wrap to 10001 in 16 bits and must be refused, not stored.
// Refused lines do not use up the count: with 2 announced, both good lines after seven bad ones
// are loaded. With 242 blanks before it, the count setting is no longer taken, so nothing is
// loaded and nothing reported missing.
TEST_F(ListFile, TakesTheUsableLinesUpToItsCount) {
  const std::string two = "10001=A\r\n10002=B\r\n", first = "10001=A:10001 ", both = first + "10002=B:10002 ";
  const struct {
    std::string text, loaded, complaint = "";
  } cases[] = {
      {Header(1) + two, first},
      {Header(3) + two, both, "For 0 founded 2 should be 3\n"},
      {Header(2) + "00000=A\r\n0???\?=A\r\n65535=A\r\n75537=A\r\n?1234=A\r\n1X234=A\r\n+1234=A\r\n" + two, both},
      {Header(1) + "65534=A\r\n", "65534=A:65534 "},
      {Header(1) + "10001=AB", first},
      {Header(2) + ";\t" + two, both},
      {"!number_elements=2\r\n" + two, "", "For 0 founded 0 should be 2\n"},
      {std::string(241, ' ') + Header(2) + two, both},
      {std::string(242, ' ') + Header(2) + two, ""},
      {"", ""}};
  for (const auto& [text, loaded, complaint] : cases) {
    SCOPED_TRACE(text);
    const std::string output = In_Child([&] {
      Load(text);
      EXPECT_EQ(Loaded(), loaded);
    });
    EXPECT_EQ(output, complaint + kComplete);
  }
}

// If parsing ran on over the line end, the first case would take 10001 as its count and the second
// would take 5 as its key width. An absent version is a null pointer, absent links are 0.
TEST_F(ListFile, ASettingWithoutAValueTakesNothingFromTheNextLine) {
  const std::string line = "10001=A\r\n", loaded = "10001=A:10001 ";
  const struct {
    std::string text, loaded;
    const char* version;
    std::array<uint8_t, 4> links;
    std::string complaint = "";
  } cases[] = {
      {"!fixed_size=5\r\n!number_elements=\r\n" + line, "", nullptr, {}},
      {"!number_elements=1\r\n!fixed_size= \t\r\n5\r\n" + line, "", nullptr, {}, "For 0 founded 0 should be 1\n"},
      {Header(1) + "!version= \r\n!link=\r\n3 7\r\n" + line, loaded, nullptr, {}},
      {Header(1) + "!link=\r\n!version=\r\n" + line, loaded, nullptr, {}},
      {Header(1) + "!version=\t1.0\r\n!link=  3 7\r\n" + line, loaded, "1.0", {3, 7, 0, 0}},
      {Header(1) + line + "!version=", loaded, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string output = In_Child([&] {
      Load(c.text);
      EXPECT_EQ(Loaded(), c.loaded);
      EXPECT_STREQ(tables[0].version, c.version);
      EXPECT_THAT(tables[0].link, ElementsAreArray(c.links));
    });
    EXPECT_EQ(output, c.complaint + kComplete);
  }
  // An empty version is no version, which the database does not accept.
  In_Child([&] {
    Write_File("SUBJX000.LST", "!version=\r\n" + Header(1) + line);
    ASSERT_EQ(Load_Subject_Groups(), 0);
    EXPECT_EQ(Check_Subject_Version(), 0);
  });
}

// Cuts the text after each possible byte. Past the header, 7 more bytes, "10001=A", give (7 + 2) /
// 9 = 1 element, while 6 give none; all 27 give 3.
TEST_F(ListFile, IsNeverParsedPastItsEnd) {
  const std::string head = Header(9) + "!version=1\r\n!link=1 2 3 4 5\r\n", line = "10001=A\r\n";
  const std::string text = head + line + line + line;
  for (size_t size = 0; size <= text.size(); ++size) {
    Load(text.substr(0, size));
    // A line counts from its '=' on, and the last byte is not data.
    EXPECT_EQ(tables[0].number_elements, size < head.size() ? 0 : (size - head.size() + 2) / line.size()) << size;
  }
  // Of the five links given, the four that fit are kept.
  EXPECT_THAT(tables[0].link, ElementsAre(1, 2, 3, 4));
  // A key width beyond the whole text must end the search for lines, not lead it past the buffer.
  Load("!number_elements=1\r\n!fixed_size=60000\r\n" + line);
  EXPECT_EQ(Loaded(), "");
}

// 9000 lines of 14 bytes are 126000 bytes, more than a 16-bit offset can reach. The last line is
// looked up, so the whole text must have been read.
TEST_F(ListFile, MayBeLargerThan64KB) {
  std::string text = Header(9000);
  for (int code = 10000; code < 19000; ++code) text += Format("%d=S%d\r\n", code, code);
  Load(text);
  uint16_t number;
  EXPECT_STREQ(Get_Subjx("s18999", tables, 0, &number), "18999");
  EXPECT_EQ(number, 18999);
}

TEST_F(ListFile, IsReadFromTheIniDirectory) {
  std::filesystem::create_directory("ini");
  setenv("TALVERON", Path("ini").c_str(), 1);
  Write_File("SUBJX000.LST", Header(1) + "10001=A\r\n");
  // An arbitrary mark: it must survive the failed loads, which shows that they leave the table as
  // it was.
  tables[0].number_elements = 77;
  EXPECT_EQ(Load_Subjx_Table(tables, 0), 2);

  Write_File("ini/SUBJX000.LST", Header(1) + "10002=B\r\n");
  Arm_Fault({{os::FileOp::kRead}});
  EXPECT_NE(Load_Subjx_Table(tables, 0), 0);
  EXPECT_EQ(tables[0].number_elements, 77);

  EXPECT_EQ(Load_Subjx_Table(tables, 0), 0);
  EXPECT_EQ(Loaded(), "10002=B:10002 ");
}

// "WORLD" is found as World, whose key intl matches INTL in table 0 and so gets 16000. NONE has no
// match there, so its value gives no key and code 0.
TEST_F(ListFile, AFurtherTableIsLoadedAndSortedOnFirstUse) {
  Load(Header(3) + "21030=AERO\r\n21035=AIR\r\n16??\?=INTL\r\n");
  Write_File("SUBJX001.LST", Header(4) + "intl =World\r\nNONE =lost\r\nAERO =Space\r\nAIR  =flight\r\n");
  tables[1].flags = tables[2].flags = kLoadOnFirstUse;
  const std::tuple<const char*, const char*, uint16_t> cases[] = {
      {"WORLD", "intl", 16000}, {"space", "AERO", 21030}, {"Flight", "AIR", 21035}, {"lost", nullptr, 0}};
  uint16_t number;
  for (const auto& [text, key, code] : cases) {
    EXPECT_STREQ(Get_Subjx(text, tables, 1, &number), key);
    EXPECT_EQ(number, code) << text;
  }
  EXPECT_EQ(tables[1].flags, 0);

  // The file does not exist yet. The failure is kept in the flags as 0x8000, which is why the copy
  // made next changes nothing.
  EXPECT_EQ(Get_Subjx("Space", tables, 2, &number), nullptr);
  std::filesystem::copy_file("SUBJX001.LST", "SUBJX002.LST");
  EXPECT_EQ(Get_Subjx("Space", tables, 2, &number), nullptr) << "a failed load is not tried again";
  EXPECT_EQ(tables[2].flags, 0x8000);
}

}  // namespace
