#include "convertdb/reformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convertdb/old_reader.h"
#include "services/values.h"

namespace {

using std::string;

std::vector<string> Lines_Of(const string& text) {
  std::vector<string> lines;
  char line[kMaxLineLength + 1];
  for (const char* rest = text.c_str(); Get_Story_Line(&rest, line) > 0;) lines.push_back(line);
  return lines;
}

TEST(OldText, IsCutIntoLinesWithoutLosingACharacter) {
  const string a100(100, 'a'), a118(118, 'a');
  const struct {
    string text;
    std::vector<string> lines;
  } cases[] = {
      {"one\r\n\r\ntwo\nthree", {"one\r\n\r\n", "two\n", "three"}},
      {a118 + "b\r\n\r\n", {a118 + "b\r", "\n\r\n"}},
      {a100 + " R&D4567890123456789\r\n", {a100 + " ", "R&D4567890123456789\r\n"}},
      {a118 + "b\xE4xyz", {a118 + "b\xE4", "xyz"}},
      {a118 + "bcdefghijklm\r\n", {a118 + "\r\n", "bcdefghijklm\r\n"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(Lines_Of(text), lines);
}

class Reformatting : public testing::Test {
 protected:
  static void SetUpTestSuite() { Alloc_CV_Buffers(); }

  // The headline part, the body, and the page, ticker and subject lines; nothing when the story is refused.
  static std::vector<string> Parts_Of(const string& text) {
    std::strcpy(cv_stybuf + sizeof(Stybuf_Header), text.c_str());
    if (Make_Stybuf(0) != 0) return {};
    const auto header = Load_Unaligned<Stybuf_Header>(cv_stybuf);
    const auto part = [](uint16_t offset, uint16_t length) {
      EXPECT_TRUE(length == 0 || offset >= sizeof(Stybuf_Header));
      return string(cv_stybuf + offset, length);
    };
    return {part(header.hl_off, header.hl_len), part(header.body_off, header.body_len),
            part(header.page_off, header.page_len), part(header.tkr_off, header.tkr_len),
            part(header.subj_off, header.subj_len)};
  }
};

TEST_F(Reformatting, TakesTheFieldLinesOutOfTheBody) {
  const string head = "Head\r\n:SUBJECT: STAYS\r\n\r\n";
  EXPECT_EQ(Parts_Of(head + ":TICKER: OLD\r\none\r\n:SUBJECT: AIR\r\n:INTCKR: X\r\n:PAGE: 7\r\n\r\n:TICKER:two\r\n"
                            ":TICKER: NEW\r\n"),
            (std::vector<string>{head, "one\r\n:TICKER:two\r\n", ":PAGE: 7\r\n\r\n", ":TICKER: NEW\r\n",
                                 ":SUBJECT: AIR\r\n"}));
  EXPECT_TRUE(Parts_Of("Head\r\nbody\r\n").empty());
}

TEST_F(Reformatting, FindsTheEmptyLineBehindAHeadlineOfAnyLength) {
  for (size_t length = 112; length <= 121; ++length) {
    const string head = "A " + string(length - 2, 'h') + "\r\n\r\n";
    EXPECT_EQ(Parts_Of(head + "body\r\n\r\nmore"), (std::vector<string>{head, "body\r\n\r\nmore", "", "", ""}));
  }
}

TEST_F(Reformatting, HasRoomForTheLongestTextAsOneWord) {
  constexpr size_t kLetters = 0x7FFB - 5;
  string body = Parts_Of("H\r\n\r\n" + string(kLetters, 'w')).at(1);
  EXPECT_EQ(body.size(), kLetters + kLetters / 118 * 2);
  EXPECT_EQ(std::erase(body, 'w'), kLetters);
}

}  // namespace
