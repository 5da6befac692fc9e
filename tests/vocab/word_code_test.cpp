/*
 * Words are shortened by replacing groups of capitals with one-byte codes, ended by a 0 byte. One
 * test checks whole words, the other recovers the table of groups by trying short texts and checks
 * its numbering.
 */
#include "vocab/word_code.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "services/text.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Code_Of(const std::string& word) {
  // A code stands for at least one letter, so the output never needs more than the word's length
  // and the final 0. The fill of 0xEE proves that the 0 was written.
  Bytes out(word.size() + 1, 0xEE);
  const uint8_t* end = Compress_Word(word.c_str(), out.data());
  EXPECT_EQ(*end, 0) << word;
  out.resize(end - out.data());
  return out;
}

// Tries every text of up to four capitals that continues `start`, in alphabetical order.
void Collect_Groups(const std::string& start, Bytes* codes, int* by_length) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string text = start + letter;
    // A text is a group exactly when it shrinks to one byte. Four single codes and the final 0 are
    // the most that can be written.
    if (uint8_t out[5]; Compress_Word(text.c_str(), out) == out + 1) {
      codes->push_back(out[0]);
      ++by_length[text.size() - 1];
    }
    if (text.size() < 4) Collect_Groups(text, codes, by_length);
  }
}

// INTERNATIONAL starts with the five-letter group 151, not the shorter 150. ADD is a group
// although AD is not, so a search that grew letter by letter would miss it. PSYCE falls back to
// five single letters when PSYCH does not fit.
TEST(WordCode, TakesTheLongestGroupAndCopiesOtherBytes) {
  const std::pair<const char*, Bytes> cases[] = {{"", {}},
                                                 {"INTERNATIONAL", {151, 173, 226, 10}},
                                                 {"PSYCHOLOG", {196, 176, 164, 128}},
                                                 {"XYZ", {240, 241, 242}},
                                                 {"ADD", {6}},
                                                 {"AD", {1, 85}},
                                                 {"ABL", {2, 160}},
                                                 {"INTE", {150, 222}},
                                                 {"INTERN", {151, 172}},
                                                 {"PSYCE", {184, 205, 241, 28, 103}},
                                                 {"3M", {'3', 165}},
                                                 {"A&B", {1, '&', 20}},
                                                 {"abc", {'a', 'b', 'c'}},
                                                 {"ADd@[\xE9", {1, 85, 'd', '@', '[', 0xE9}}};
  for (const auto& [word, coded] : cases) EXPECT_EQ(Code_Of(word), coded) << word;
}

TEST(WordCode, NumbersTheGroupsAlphabetically) {
  Bytes codes, expected;
  int by_length[4] = {};
  Collect_Groups("", &codes, by_length);
  for (int code = 1; code <= 242; ++code) {
    // The free ranges 32 to 64 and 91 to 96 take in the digits and '&', so these can be copied
    // without looking like a group.
    const bool is_free = (code > 31 && code < 65) || (code > 90 && code < 97) || Is_One_Of(code, 177, 206, 220);
    // Texts are tried up to four letters only, so these two codes cannot turn up.
    const bool has_five_letters = Is_One_Of(code, 151, 196);
    if (!is_free && !has_five_letters) expected.push_back(code);
  }
  EXPECT_EQ(codes, expected);
  EXPECT_THAT(by_length, testing::ElementsAre(26, 101, 55, 16));
}

}  // namespace
