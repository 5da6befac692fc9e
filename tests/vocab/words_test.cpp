/*
 * Tokens are judged as stop words, numbers or common words, and a kept word is stemmed, coded and
 * looked up in the core list. Check_Stop_Word() gives 1 for a token to drop, 0 for one to keep and
 * a negative number for a common word. It needs the characters on both sides of the token, and
 * turns the token into capitals in place.
 */
#include "vocab/words.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "services/text.h"

namespace {

// Mode 1 mostly refuses tokens with capitals, yet takes 1990S and 100M; mode 2 takes them. The
// ordinals 1st to 4th are no numbers in either, while 5th and 21st are.
TEST(Words, NumbersAreToldByTheMode) {
  constexpr struct {
    std::string_view token;
    int without_capitals, any_digit;
  } kCases[] = {{"1st", 0, 0},  {"2nd", 0, 0},   {"3rd", 0, 0},  {"4th", 0, 0}, {"5th", 1, 1},  {"1ST", 0, 1},
                {"21st", 1, 1}, {"1990S", 1, 1}, {"100M", 1, 1}, {"10M", 0, 1}, {"1X0M", 0, 1}, {"b52", 1, 1},
                {"B52", 0, 1},  {"7", 1, 1},     {"word", 0, 0}, {"WORD", 0, 0}};
  for (const auto& [token, without_capitals, any_digit] : kCases) {
    // The X9 behind the token would change the answer for "word" if the given length were not
    // respected.
    const std::string text = std::string(token) + "X9";
    EXPECT_EQ(Is_Number_Word(text.data(), token.size(), 1), without_capitals) << token;
    EXPECT_EQ(Is_Number_Word(text.data(), token.size(), 2), any_digit) << token;
  }
}

// Each token stands between the two characters that surround it in the text.
void Expect_Verdict(int verdict, std::initializer_list<std::string> texts) {
  for (const std::string& text : texts) {
    std::string token = text.substr(1, text.size() - 2), capitals = token;
    Upper_Case(capitals.data());
    EXPECT_EQ(Check_Stop_Word(token.data(), text.front(), text.back()), verdict) << text;
    EXPECT_EQ(token, capitals);
    // Where the context is said not to matter, blanks on both sides must give the same verdict.
    // The token is already in capitals here.
    EXPECT_TRUE(May_Drop_By_Context(token[0], text.front(), text.back()) ||
                Check_Stop_Word(token.data(), ' ', ' ') == verdict)
        << text;
  }
}

// A label needs capitals and a colon. A piece such as t or don is dropped only next to its
// apostrophe.
TEST(Words, LabelsStopWordsAndPiecesOfContractionsAreDropped) {
  Expect_Verdict(1, {" SUBJECT:", " TICKER:", "'t ", "'re ", "'LL ", "'s ", " don'", " Can'", " wouldn'", " a ",
                     " your ", " having ", " Saying ", " & "});
  Expect_Verdict(0, {" Subject:", " TICKER ", " t ", " re ", "'ve ", "'d ", "'m ", " don ", " John'", " A&B ",
                     " " + std::string(120, 'x') + " "});
}

// Three and five digits may be a name, as in 747, but one, two or six may not. V with four digits
// is dropped, with three or five it is kept.
TEST(Words, OnlyNumbersThatMayBeNamesAreKept) {
  Expect_Verdict(1, {" 1 ", " 12 ", " 123456 ", " 1abcde ", "$100 ", ".5x ", ",500m ", ":30pm ", ":30AM ", " 1990,",
                     " 1990.", ",000 ", " v1234 "});
  Expect_Verdict(0, {" 747 ", " 12345 ", " 3m ", " 3m.", " 500M ", ",500K ", " 30AM ", ":3XPM ", ":30XM ", "$US ",
                     " V123 ", " V12345 ", " V123X ", " W1234 "});
}

TEST(Words, CommonWordsKeepTheirCodes) {
  Expect_Verdict(-1, {" about "});
  Expect_Verdict(-14, {" For "});
  Expect_Verdict(-44, {" WITH "});
  Expect_Verdict(-45, {" can "});
  Expect_Verdict(-49, {" well ", " wells "});
  // The id is 8679 less the verdict: -49 gives 8728.
  EXPECT_EQ(Common_Word_Id(-1), 8680);
  EXPECT_EQ(Common_Word_Id(-49), 8728);
}

TEST(Words, AKeptWordIsStemmedCodedAndLookedUp) {
  // The entries are coded as in word lists: 255 shares two bytes, so the second is 21, 172, 159,
  // or BANK after BAND. BANDS loses its S and matches the first; BAN is only the beginning of both
  // and is not found.
  static uint8_t text[] = {21, 172, 85, 255, 159, 215, 180, 242, 176, 176};
  static uint16_t off[] = {0, 3, 5, 7, 10};
  core_text = text;
  core_off = off;
  core_count = 4;
  // The index is built from the three variables above, so they have to be set before.
  Index_Core_Words();
  const std::pair<const char*, int> cases[] = {{"BANDS", 0}, {"BANKS", 1}, {"STOPPED", 2},
                                               {"ZOO", 3},   {"AX", -1},   {"BAN", -1}};
  for (const auto& [word, id] : cases) EXPECT_EQ(Code_Word(word).core_id, id) << word;
  const CodedWord other = Code_Word("BOXES");
  EXPECT_EQ(other.core_id, -1);
  EXPECT_THAT(std::vector(other.bytes, other.bytes + other.length), testing::ElementsAre(25, 240));
}

}  // namespace
