/*
 * Tests the operations on bitmaps of 8192 stories, where story n is bit n % 8 of byte n / 8. Each
 * operation is compared with a slow but obvious computation, on byte vectors or lists of story
 * numbers, and buffers are filled with noise or odd values where leftovers would show.
 */
#include "services/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Bitmap_Of(const std::vector<int>& stories) {
  Bytes bitmap(1024);
  for (const int story : stories) bitmap[story / 8] |= 1 << story % 8;
  return bitmap;
}

// The same seed gives the same bytes on each run, so a failure can be repeated.
Bytes Noise(size_t size, unsigned seed) {
  Bytes bytes(size);
  std::ranges::generate(bytes, std::mt19937(seed));
  return bytes;
}

TEST(Bitmap, CombiningChangesExactlyTheBytesAskedFor) {
  const struct {
    void (*combine)(uint8_t*, const uint8_t*, uint16_t);
    int (*per_byte)(int, int);
  } cases[] = {
      {Bm_And, [](int a, int b) { return a & b; }},
      {Bm_Or, [](int a, int b) { return a | b; }},
      {Bm_Xor, [](int a, int b) { return a ^ b; }},
      {Bm_AndNot, [](int a, int b) { return a & ~b; }},
      {[](uint8_t* dst, const uint8_t*, uint16_t n) { Bm_Not(dst, n); }, [](int a, int) { return ~a; }},
  };
  const Bytes src = Noise(1040, 1);
  for (const auto& c : cases) {
    // Starting at byte 1 and using lengths that are no multiple of 8 tests unaligned data and odd
    // tails. Byte 0 and the bytes after n must stay as they were.
    for (const int n : {0, 3, 8, 15, 1024, 1027}) {
      Bytes dst = Noise(1040, 2), expected = dst;
      for (int i = 1; i <= n; ++i) expected[i] = c.per_byte(dst[i], src[i]);
      c.combine(&dst[1], &src[1], n);
      EXPECT_EQ(dst, expected) << "row " << &c - cases << ", " << n << " bytes";
    }
  }
}

TEST(Bitmap, ARangeHoldsExactlyItsStoriesAndNoneWhenReversed) {
  const int ends[] = {0, 1, 3, 5, 7, 8, 12, 15, 16, 127, 128, 8183, 8184, 8191, 8192};
  for (const int first : ends) {
    for (const int last : ends) {
      std::vector<int> stories;
      // 8192 is one past the last story, so a range up to it ends at 8191 and one that starts
      // there is empty.
      for (int story = first; story <= last && story < 8192; ++story) stories.push_back(story);
      Bytes bitmap = Noise(1024, 3);
      Bm_Range(bitmap.data(), first, last);
      ASSERT_EQ(bitmap, Bitmap_Of(stories)) << first << ".." << last;
    }
  }
}

// The ten bytes are a count, low byte first, and 64 chunk bits for 128 stories each. Story 8191 is
// in chunk 63, so the last byte is 0x80; 1024 and 1025 share chunk 8, the first bit of the second
// byte. A full bitmap counts 8192, or 0x2000.
TEST(Bitmap, TheSummaryIsTheCountAndTheChunksInUse) {
  const std::pair<Bytes, Bytes> cases[] = {
      {Bitmap_Of({}), Bytes(10)},
      {Bitmap_Of({8191}), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {Bitmap_Of({0, 128}), {2, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
      {Bitmap_Of({127, 1024, 1025}), {3, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
      {Bytes(1024, 0xFF), {0, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& [bitmap, expected] : cases) {
    BMSUM summary{9, {9, 9, 9, 9, 9, 9, 9, 9}};
    Bm_Summary(bitmap.data(), &summary);
    EXPECT_EQ(Bytes_Of(summary), std::string(expected.begin(), expected.end()));
  }
}

TEST(Bitmap, RankingAndSteppingAgreeWithAListOfTheStories) {
  const std::vector<int> cases[] = {{}, {0, 8, 9}, {6, 8, 63, 64, 65, 4000, 8191}, {16, 17, 18, 19, 20, 21, 22, 23}};
  for (const std::vector<int>& stories : cases) {
    const Bytes bitmap = Bitmap_Of(stories);
    for (int at = 0; at < 8192; ++at) {
      const auto from = std::ranges::lower_bound(stories, at), behind = std::ranges::upper_bound(stories, at);
      // Mode 0 counts the stories before `at`, mode 2 also `at` itself. For {0, 8, 9} and 8 that
      // is 1 and 2.
      ASSERT_EQ(Bm_Rank(bitmap.data(), at, 0), from - stories.begin()) << at;
      ASSERT_EQ(Bm_Rank(bitmap.data(), at, 2), behind - stories.begin()) << at;
      // Both searches include `at`, and 0xFFFF means that there is none.
      ASSERT_EQ(Bm_Next_Set(bitmap.data(), 1024, at), from == stories.end() ? 0xFFFF : *from) << at;
      ASSERT_EQ(Bm_Prev_Set(bitmap.data(), 0, at), behind == stories.begin() ? 0xFFFF : behind[-1]) << at;
    }
    EXPECT_EQ(Bm_Rank(bitmap.data(), 8192, 0), stories.size());
    std::vector<int> visited;
    For_Each_Bit(bitmap.data(), 1024, [&](int story) { visited.push_back(story); });
    EXPECT_EQ(visited, stories);
  }
  // Story 16 is in byte 2, just outside the two bytes searched.
  EXPECT_EQ(Bm_Next_Set(Bitmap_Of({16}).data(), 2, 0), 0xFFFF);
}

}  // namespace
