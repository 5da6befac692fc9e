/*
 * Checks the small pure helpers on tables of inputs and results: packing and splitting of keys and
 * references, date codes, two orders of byte strings, two kinds of binary search, and case-blind
 * text comparison. Many inputs have the top bit of a byte or word set, because a signed comparison
 * or a wrong shift would show there first.
 */
#include "services/values.h"

#include <gtest/gtest.h>

#include <string_view>
#include <tuple>

#include "services/text.h"

namespace {

TEST(Values, KeysAndReferencesPackAndSplit) {
  uint8_t low, high;
  uint16_t mid;
  // The second part is shifted by 11 bits and the first fills the low 8: 3 * 0x800 + 7 = 0x1807.
  EXPECT_EQ(Make_Story_Key(7, 3), 0x1807u);
  EXPECT_EQ(Make_Story_Key(0xFF, 0xFFFF), 0x07FFF8FFu);
  // Bits 8 to 10 and those above 26 are set here but belong to neither part. Shifting right by 11
  // gives 0x1F8003, which is cut to 0x8003.
  Split_Story_Key(0xFC001F87, &low, &mid);
  EXPECT_EQ(std::tuple(low, mid), std::tuple(0x87, 0x8003));

  EXPECT_EQ(Make_Ref32(0x81, 0x9382, 0xF4), 0xF4938281);
  Split_Ref32(0xF4938281, &low, &mid, &high);
  EXPECT_EQ(std::tuple(low, mid, high), std::tuple(0x81, 0x9382, 0xF4));
}

TEST(Values, DateCodesWrapAtSixteenBits) {
  // The code is ((year - 1990) * 12 + month) * 31 + day, cut to 16 bits. 19940315 gives 50 * 31 +
  // 15 + 31 = 1596 when months count from 0, and an impossible date such as 19901332 is computed
  // like the rest: 13 * 31 + 32 = 435.
  const std::pair<uint32_t, int> cases[] = {{19900101, 32},    {19940315, 1596}, {19891231, 31},
                                            {21660201, 65535}, {21660202, 0},    {19901332, 435}};
  for (const auto& [date, code] : cases) EXPECT_EQ(Date_Code(date), code) << date;
}

TEST(Values, TheTwoOrdersOfByteStrings) {
  const struct {
    std::string_view a, b;
    int dictionary, by_length;
  } cases[] = {
      {"b", "aa", 1, -1}, {"ab", "abc", -1, -1}, {"a\xF0", "a\x10", 224, 224}, {"ab", "ab", 0, 0}, {"abc", "", 3, 3}};
  for (const auto& c : cases) {
    const auto *a = reinterpret_cast<const uint8_t*>(c.a.data()), *b = reinterpret_cast<const uint8_t*>(c.b.data());
    EXPECT_EQ(Cmp_Bytes(a, b, c.a.size(), c.b.size()), c.dictionary) << c.a;
    EXPECT_EQ(Cmp_Len_Bytes(a, b, c.a.size(), c.b.size()), c.by_length) << c.a;
  }
}

TEST(Values, TheSearchesFindTheFloorOrTheMatch) {
  // 40000 does not fit a signed 16-bit number, so a signed comparison would misplace it. For key
  // 150 the floor is index 1, since 100 <= 150 < 40000, and there is no match.
  const uint16_t array[] = {10, 100, 40000};
  const struct {
    uint16_t key, count;
    int floor, match;
  } cases[] = {{5, 3, -1, -1},   {10, 3, 0, 0},     {150, 3, 1, -1},   {100, 3, 1, 1},
               {40000, 3, 2, 2}, {65535, 3, 2, -1}, {40000, 2, 1, -1}, {10, 0, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Bsearch_U16(c.key, array, c.count), c.floor) << c.key;
    EXPECT_EQ(Bisect(c.count, [&](int i) { return Three_Way(c.key, array[i]); }), c.match) << c.key;
  }
}

TEST(Text, OnlyAsciiLettersHaveACase) {
  EXPECT_TRUE(Equal_No_Case("azAZ", "AZaz"));
  // These two pairs differ only in bit 0x20, as the two cases of a letter do, yet they are not
  // letters of ASCII.
  EXPECT_FALSE(Equal_No_Case("[", "{"));
  EXPECT_FALSE(Equal_No_Case("\xC4", "\xE4"));
  // "_" lies between the upper and the lower case letters, so this order shows that letters are
  // folded to lower case.
  EXPECT_LT(Compare_No_Case("_", "A"), 0);
  EXPECT_LT(Compare_No_Case("z", "\x80"), 0);
  EXPECT_LT(Compare_No_Case("A", "ab"), 0);
  EXPECT_FALSE(Starts_No_Case("a", "AB") || Ends_No_Case("b", "AB"));
}

}  // namespace
