/*
 * Bytes are sorted into classes by a 256-entry table, and text is cut into runs of word
 * characters.
 */
#include "vocab/tokens.h"

#include <gtest/gtest.h>

namespace {

// Bytes from 128 up have no class. Below that, 0x20 remains for the control characters not listed,
// and those that also count as blanks have 0x21.
TEST(Tokens, EveryByteHasItsClass) {
  const std::pair<std::string_view, uint8_t> members[] = {{" ", 0x01},
                                                          {"0123456789", 0x02},
                                                          {"ABCDEFGHIJKLMNOPQRSTUVWXYZ&", 0x04},
                                                          {"abcdefghijklmnopqrstuvwxyz", 0x08},
                                                          {"\t\n\v\f\r", 0x21},
                                                          {"<@^_`{|}~", 0x40},
                                                          {"!\"#$%'()*+,-./:;=>?[\\]", 0x50}};
  std::array<uint8_t, 256> expected{};
  std::fill_n(expected.begin(), 128, 0x20);
  for (const auto& [characters, bits] : members) {
    for (const uint8_t c : characters) expected[c] = bits;
  }
  EXPECT_EQ(char_class, expected);
}

// The newline flag tells of a line end skipped before the token, not of one after it, so "x\r\n"
// leaves it 0. Without a token the length is 0, the start is the end of the text and `next` is not
// written, so its '#' stays.
TEST(Tokens, AreRunsOfWordCharacters) {
  constexpr struct {
    const char* text;
    int start, length;
    char next;
    uint8_t newline;
  } kCases[] = {{"  Hello, world", 2, 5, ',', 0}, {"\r--A&B.", 3, 3, '.', 1}, {"\n3m", 1, 2, '\0', 1},
                {"\t\xE9x\r\n", 2, 1, '\r', 0},   {"...", 3, 0, '#', 0},      {".\r\n", 3, 0, '#', 1}};
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.text);
    char next = '#';
    const char* start = nullptr;
    uint8_t newline = 9;
    EXPECT_EQ(Next_Token(expected.text, &next, &start, &newline), expected.length);
    EXPECT_EQ(start - expected.text, expected.start);
    EXPECT_EQ(next, expected.next);
    EXPECT_EQ(newline, expected.newline);
  }
}

}  // namespace
