/*
 * Ticker symbols are packed into 32-bit codes, the exchange suffixes of the newswires are reduced
 * to a few letters, and tokens are recognised as symbols by the bracket that closes them.
 * Encode_Symbol() accepts just the letters that Map_Exchange() writes, so a wire's suffix is
 * mapped first and encoded after. Both work in place on the caller's text. Which suffixes and
 * brackets count depends on the feed number.
 */
#include "vocab/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A character counts as its ASCII code less 32, and '&' as 59, one more than Z; the five places
// are shifted by 20, 15, 10, 5 and 0 bits and added. ABC gives 33 << 20 plus 34 << 15 plus 35 <<
// 10, or 0x2218C00. The exchange goes above bit 25: C is 1, so it adds 0x4000000. The values are
// wider than their 5-bit steps and overlap, so AP and B0 share a code. 0 stands for text that is
// no symbol.
TEST(Symbols, AreCodedWithTheirExchange) {
  const std::pair<std::string, uint32_t> cases[] = {{"ABC", 0x2218C00},
                                                    {"abc", 0x2218C00},
                                                    {"ABC.C", 0x6218C00},
                                                    {"abc.l", 0xA218C00},
                                                    {"ABC.G", 0xE218C00},
                                                    {"ABC.J", 0x12218C00},
                                                    {"ABC.O", 0x16218C00},
                                                    {"A", 0x2100000},
                                                    {"A&B", 0x22E0800},
                                                    {"&&&&&", 63861659},
                                                    {"AP", 0x2280000},
                                                    {"B0", 0x2280000},
                                                    {"", 0},
                                                    {".C", 0},
                                                    {"ABC.", 0},
                                                    {"ABC. ", 0},
                                                    {"abc.x", 0},
                                                    {"ABC.CO", 0},
                                                    {"A.B.C", 0},
                                                    {"abcdef", 0},
                                                    {"AB-C", 0},
                                                    {"A\xC9", 0}};
  // Bound by value because the ticker is turned into capitals in place, even when it is refused.
  for (auto [ticker, code] : cases) {
    EXPECT_EQ(Encode_Symbol(ticker.data()), code) << ticker;
    EXPECT_TRUE(std::ranges::none_of(ticker, Is_Lower)) << ticker;
  }
}

// One suffix can mean different exchanges: T becomes J on feed 11, C on feed 5 and O on feed 1. A
// suffix the feed does not know, the empty one and lower-case ones among them, becomes O with
// index 63.
TEST(Symbols, EachWiresSuffixesBecomeExchangeLetters) {
  const struct {
    std::vector<uint8_t> feeds;
    const char *suffixes, *letter;
    uint16_t index;
  } cases[] = {{{11, 40}, "A,B,C,N,O,P,W,X,MW,PH,TH", " ", 0},
               {{11, 40}, "K,V,M,AL,CN,TO", "C", 1},
               {{11, 40}, "L", "L", 2},
               {{11, 40}, "D,F,H,BE,BM,HA,MU,SG", "G", 3},
               {{11, 40}, "T", "J", 4},
               {{11, 40}, ",U,n,NN,TOR", "O", 63},
               {{5, 6, 22, 29, 35}, "X", " ", 0},
               {{5, 6, 22, 29, 35}, "T,M", "C", 1},
               {{5, 6, 22, 29, 35}, "U", "L", 2},
               {{5, 6, 22, 29, 35}, "G", "G", 3},
               {{5, 6, 22, 29, 35}, "J", "J", 4},
               {{5, 6, 22, 29, 35}, ",TO,L,t", "O", 63},
               {{1, 7, 21, 36}, "X,T,TO", "O", 63}};
  for (const auto& [feeds, suffixes, letter, index] : cases) {
    std::istringstream list(suffixes);
    for (std::string given; std::getline(list, given, ',');) {
      for (const uint8_t feed : feeds) {
        // Three letters and the terminator. It is filled anew for each feed because the call
        // overwrites it with the letter.
        char suffix[4];
        Fill_Field(suffix, sizeof suffix, given);
        EXPECT_EQ(Map_Exchange(feed, suffix), index) << +feed << ' ' << given;
        EXPECT_STREQ(suffix, letter) << +feed << ' ' << given;
      }
    }
  }
}

// The result is 1 for a bare symbol, 2 for one with a suffix and 0 for none. Before '>' a symbol
// has up to five letters of either case and up to two suffix characters; before ')' it has
// capitals only and up to four. The last case hides its bracket behind a terminator, where the
// scan has to stop.
TEST(Symbols, AreRecognisedByTheWiresClosingBracket) {
  const struct {
    std::string token, rest;
    int angle, round;
  } cases[] = {{"ABCDE", ">", 1, 0},  {"Abc", ">", 1, 0},      {"ABC", ".>", 2, 0},       {"ABC", ".n>", 2, 0},
               {"ABC", ".T1>", 2, 0}, {"ABC", ".TOR>", 0, 0},  {"ABCDE", ")", 0, 1},      {"Abc", ")", 0, 0},
               {"ABC", ".)", 0, 2},   {"ABC", ".TOKY)", 0, 2}, {"ABC", ".TOKYO)", 0, 0},  {"ABC", ".t)", 0, 0},
               {"ABCDEF", ">", 0, 0}, {"ABCDEF", ")", 0, 0},   {"A1", ">", 0, 0},         {"A&B", ")", 0, 0},
               {"ABC", " >", 0, 0},   {"ABC", "", 0, 0},       {"ABC", {".\0>", 3}, 0, 0}};
  for (const auto& [token, rest, angle, round] : cases) {
    const std::string text = token + rest;
    // If `rest` is empty, rest[0] is the terminator, which std::string lets one read.
    const auto form = [&](uint8_t feed) { return Is_Symbol_Token(text.c_str(), rest[0], token.size(), feed); };
    for (const uint8_t feed : {11, 40}) EXPECT_EQ(form(feed), angle) << +feed << ' ' << text;
    for (const uint8_t feed : {5, 6, 22, 25, 30}) EXPECT_EQ(form(feed), round) << +feed << ' ' << text;
    for (const uint8_t feed : {1, 23}) EXPECT_EQ(form(feed), 0) << +feed << ' ' << text;
  }
}

}  // namespace
