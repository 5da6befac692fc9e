/*
 * Checks how the stories behind a bitmap id are listed, as pages of headers with ranks inside one
 * pack and as addresses that run through the ring. A test fills the database by running number,
 * then compares a listing with hand-worked entries or with what Expected derives from the same
 * numbers. Page keeps the output buffers and the summary, so an expectation on its sum reads what
 * the latest call left there. Both helpers record a failure for a negative count and go on with an
 * empty list.
 */
#include "search/listings.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "search/bitmap_ids.h"
#include "store/errors.h"
#include "store/user_maps.h"
#include "tests/search/numbered_stories.h"
#include "tests/support/faults.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

using Listings = NumberedStoriesTest;
using Ranked = std::vector<std::pair<int, int>>;  // story and rank

// For user 1, in a pack whose sequence numbers are its story numbers.
struct Page {
  STORYHDR headers[kHeadersPerPage];
  uint16_t stories[kHeadersPerPage], ranks[kHeadersPerPage];
  BMSUM sum = {kNone, {}};

  int List(uint16_t id, uint16_t pack, uint16_t start, uint16_t count, uint8_t dir) {
    return List_Bitmap_Headers(1, id, pack, start, count, dir, headers, stories, ranks, &sum);
  }
  int List_Newest(uint16_t pack, uint8_t* bitmap, uint16_t count) {
    return List_Newest_Headers(pack, bitmap, count, headers, stories, ranks, &sum, 1);
  }

  // A rank counts from 0 within the stories that the sum covers: of 0, 4, 8, 12, 16, 20 and 24,
  // story 20 has rank 5. The key divided by 2048 has to give back the story number.
  Ranked Entries(int listed) const {
    EXPECT_GE(listed, 0);
    Ranked entries;
    for (int i = 0; i < listed; ++i) {
      EXPECT_EQ(headers[i].story_key / 2048, stories[i]);
      entries.emplace_back(stories[i], ranks[i]);
    }
    return entries;
  }
};

std::vector<STORYADDR> Addresses(uint16_t id, STORYADDR from, uint16_t max, uint8_t dir, uint16_t user = 2) {
  std::vector<STORYADDR> listed(max);
  const int count = List_Bitmap_Stories(user, id, from.pack, from.story, max, dir, listed.data());
  EXPECT_GE(count, 0);
  listed.resize(std::max(count, 0));
  return listed;
}

TEST_F(Listings, APageHasHeadersAndRanksInEitherDirection) {
  Open_With(30);
  // Id 1002 selects profile 2, and pack 0 holds stories 0 to 24, so the sum is 7 however few
  // entries the page shows.
  constexpr uint16_t kEveryFourth = 1002;
  const struct {
    uint16_t start, count;
    uint8_t dir;
    Ranked entries;
  } cases[] = {{0, 3, kForward, {{0, 0}, {4, 1}, {8, 2}}},
               {17, 22, kForward, {{20, 5}, {24, 6}}},
               {25, 22, kForward, {}},
               {11, 22, kBackward, {{8, 2}, {4, 1}, {0, 0}}},
               {12, 1, 7, {{12, 3}}},
               {4095, 2, kBackward, {{24, 6}, {20, 5}}},
               {0, 0, kForward, {}}};
  for (const auto& [start, count, dir, entries] : cases) {
    Page page;
    EXPECT_EQ(page.Entries(page.List(kEveryFourth, 0, start, count, dir)), entries) << start;
    EXPECT_EQ(page.sum.count, 7);
  }

  // 30 stories do not reach pack 2, which makes an empty page and not an error. A count of 23,
  // pack 4 in a ring of 4, and the profile of another user are errors.
  Page page;
  EXPECT_EQ(page.List(0, 2, 0, 22, kBackward), 0);
  EXPECT_EQ(page.List(0, 0, 0, 23, kForward), kErrBadArgument);
  EXPECT_EQ(page.List(0, 4, 0, 22, kForward), kErrBadArgument);
  EXPECT_EQ(page.List(1003, 0, 0, 22, kForward), kErrBadArgument);
  Arm_Fault({{os::FileOp::kRead}, "np0", 2});
  EXPECT_EQ(page.List(0, 0, 0, 22, kForward), kErrRead);
}

TEST_F(Listings, APageKeepsToOneHalfOfThePackUnlessTheUserIsFlagged) {
  Open_With(0);
  for (uint16_t seq = 0; seq < 4099; ++seq) ASSERT_EQ(Add_Story({.seq = seq}), (STORYADDR{0, seq}));
  Page page;
  // The halves meet between 4095 and 4096. Going forward from 4094 ends at 4095 although three
  // more stories follow, and ranks begin again at 0 in the upper half.
  EXPECT_THAT(page.Entries(page.List(0, 0, 4094, 4, kForward)), ElementsAre(Pair(4094, 4094), Pair(4095, 4095)));
  EXPECT_EQ(page.sum.count, 4096);
  EXPECT_THAT(page.Entries(page.List(0, 0, 4096, 4, kBackward)), ElementsAre(Pair(4096, 0)));
  EXPECT_EQ(page.sum.count, 3);
  EXPECT_THAT(Addresses(0, {0, 4095}, 2, kForward), ElementsAre(STORYADDR{0, 4095}, STORYADDR{0, 4096}));

  StoryBitmap bitmap;
  Bm_Range(bitmap, 4094, 4095);
  Set_Bit(bitmap, 5000);  // no such story
  EXPECT_THAT(page.Entries(page.List_Newest(0, bitmap, 4)), ElementsAre(Pair(4095, 1), Pair(4094, 0)));
  Bm_Range(bitmap, 4095, 4097);
  // Pack 1 has no stories, yet the sum still counts the three bits of the bitmap.
  EXPECT_THAT(page.Entries(page.List_Newest(1, bitmap, 4)), IsEmpty());
  EXPECT_EQ(page.sum.count, 3);
  // The newest story, 4097, decides for the upper half, so 4095 falls out.
  EXPECT_THAT(page.Entries(page.List_Newest(0, bitmap, 4)), ElementsAre(Pair(4097, 1), Pair(4096, 0)));
  EXPECT_EQ(page.sum.count, 2);
  // The call cuts the caller's own bitmap down to the listed half, so the bitmap has to be filled
  // anew before it is used again.
  EXPECT_EQ(Bm_Count(bitmap), 2);

  Set_Bit(user_flag_set, 1);
  EXPECT_THAT(page.Entries(page.List(0, 0, 4096, 2, kBackward)), ElementsAre(Pair(4096, 4096), Pair(4095, 4095)));
  Bm_Range(bitmap, 4095, 4096);
  EXPECT_THAT(page.Entries(page.List_Newest(0, bitmap, 4)), ElementsAre(Pair(4096, 1), Pair(4095, 0)));
}

TEST_F(Listings, AddressesRunFromPackToPackToTheEndOfTheRing) {
  Open_With(140);  // from pack 2 to pack 1
  const std::vector<STORYADDR> all = Expected(2, In_Profile_3);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(Addresses(1003, all[i], 100, kForward), std::vector(all.begin() + i, all.end()));
    // The start is included in both directions; for i = 0 this range is just the oldest story.
    EXPECT_EQ(Addresses(1003, all[i], 100, kBackward), std::vector(all.rend() - i - 1, all.rend()));
  }
  EXPECT_EQ(Addresses(1003, {2, 0}, 11, kForward), std::vector(all.begin(), all.begin() + 11));
  // kNone lies behind the last story of the newest pack: backward the listing begins with the
  // newest story, forward nothing is left.
  EXPECT_EQ(Addresses(1003, {1, kNone}, 11, kBackward), std::vector(all.rbegin(), all.rbegin() + 11));
  EXPECT_THAT(Addresses(1003, {1, kNone}, 11, kForward), IsEmpty());
  EXPECT_THAT(Addresses(1003, {2, 0}, 0, kForward), IsEmpty());
  // The profile of another user gives an empty listing here, where the page call answers an error.
  EXPECT_THAT(Addresses(1001, {2, 0}, 100, kForward), IsEmpty());
  EXPECT_EQ(List_Bitmap_Stories(2, 0, 4, 0, 1, kForward, nullptr), kErrBadArgument);

  Arm_Fault({{os::FileOp::kRead}, "/alert1"});
  // The pack that cannot be read is passed over and the listing goes on behind it; only stories 75
  // to 99 are absent.
  EXPECT_EQ(Addresses(1003, {2, 0}, 100, kForward),
            Expected(2, [](unsigned n) { return In_Profile_3(n) && n / 25 != 3; }));
}

TEST_F(Listings, APositionStepsBackAcrossPacksButForwardOnlyWithinOne) {
  Open_With(30, 5);
  const struct {
    uint8_t dir;
    STORYADDR from, to;
    int rc;
  } cases[] = {
      {kForward, {0, 24}, {0, 25}, 0}, {kForward, {0, 8191}, {0, 8192}, 0}, {kForward, {0, 8192}, {0, 8192}, -1},
      {kBackward, {5, 1}, {5, 1}, -1}, {kBackward, {1, 1}, {1, 0}, 0},      {kBackward, {1, 0}, {0, 24}, 0},
      {kBackward, {0, 0}, {0, 0}, -1}, {kBackward, {2, 0}, {2, 0}, -1},     {2, {1, 1}, {1, 1}, 0}};
  // Stepping forward adds one, up to 8192, without asking whether the story exists: pack 0 ends at
  // 24, yet 25 is reached. Stepping back from story 0 goes to the last story of the pack before,
  // here 24. The unknown direction 2 leaves the position alone and still answers 0.
  for (const auto& [dir, from, to, rc] : cases) {
    STORYADDR position = from;
    EXPECT_EQ(Step_Story_Pos(dir, &position), rc) << testing::PrintToString(from);
    EXPECT_EQ(position, to);
  }
}

}  // namespace
