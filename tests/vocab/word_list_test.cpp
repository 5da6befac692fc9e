/*
 * Sorted word lists are searched for an entry's index, or -1. The text of all entries is stored in
 * one run, with offsets marking where each begins and ends. Coded lists let an entry share the
 * beginning of the one before it; plain lists store whole words.
 */
#include "vocab/word_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct List {
  std::vector<uint8_t> text;
  // Entry i runs from off[i] to off[i + 1], so there is one offset more than entries. Offsets have
  // 16 bits, which limits the text to 65535 bytes.
  std::vector<uint16_t> off{0};

  explicit List(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      text.insert(text.end(), entry.begin(), entry.end());
      off.push_back(text.size());
    }
  }

  int Find_Coded(const std::string& word) const {
    return Find_Coded_Word(reinterpret_cast<const uint8_t*>(word.c_str()), off.size() - 1, text.data(), off.data());
  }

  int Find_Plain(const std::string& word) const {
    // The plain search gets the length separately, and here no terminator follows the word that it
    // could rely on.
    const std::vector<uint8_t> unterminated(word.begin(), word.end());
    return Find_Plain_Word(unterminated.data(), word.size(), off.size() - 1, text.data(), off.data());
  }
};

// A first byte of 252 or more means that 257 less that byte are shared with the entry before:
// "\374G" is 252, so the five bytes ABCDE and then G. Word codes end at 242 and cannot be taken
// for it. The list grows by one row a round, so the search meets the shared entries in different
// places.
TEST(WordList, FindsWholeAndSharingEntriesWhereverTheSearchMeetsThem) {
  const std::pair<std::string, std::string> rows[] = {
      {"AB", "AB"},      {"ABC", "\377C"},   {"ABCDEF", "ABCDEF"}, {"ABCDEG", "\374G"}, {"ABCDX", "\375X"},
      {"ABCY", "\376Y"}, {"ABZZ", "\377ZZ"}, {"B", "B"},           {"\362A", "\362A"},  {"\362A\310", "\377\310"}};
  std::vector<std::string> stored;
  for (const auto& row : rows) {
    stored.push_back(row.second);
    const List list(stored);
    for (size_t i = 0; i < std::size(rows); ++i) {
      EXPECT_EQ(list.Find_Coded(rows[i].first), i < stored.size() ? int(i) : -1) << i << " of " << stored.size();
    }
    for (const char* absent : {"", "A", "ABCD", "ABCDE", "ABCDEGG", "ABZ", "AC", "G", "\362", "\377C"}) {
      EXPECT_EQ(list.Find_Coded(absent), -1) << absent << " among " << stored.size();
    }
  }
  // With no entries the null pointers must not be followed.
  EXPECT_EQ(Find_Coded_Word(reinterpret_cast<const uint8_t*>("AB"), 0, nullptr, nullptr), -1);
}

// Order is by length first and then by bytes. 120 bytes is the longest word searched for; the one
// of 121 is stored and still not found.
TEST(WordList, APlainListHasTheShorterWordsFirst) {
  const std::vector<std::string> words{"Z", "\362", "ZZ", "AAA", "AAB", std::string(120, 'A'), std::string(121, 'A')};
  const List list(words);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.Find_Plain(words[i]), i);
  EXPECT_EQ(list.Find_Plain("AA"), -1);
  EXPECT_EQ(list.Find_Plain(words[6]), -1) << "too long to be searched";
}

// Three entries would need the last offset, 4, which falls back below 5.
TEST(WordList, OffsetsAscendWithinTheText) {
  const uint16_t off[] = {0, 2, 5, 4};
  EXPECT_TRUE(Has_Sound_Offsets(2, off, 5));
  EXPECT_FALSE(Has_Sound_Offsets(2, off, 4));
  EXPECT_FALSE(Has_Sound_Offsets(3, off, 5));
}

}  // namespace
