/*
 * Checks the story counts that a user gets for all feeds, all alerts or one profile. The rolled
 * packs answer their stored counts, while the current one is counted from its bitmap, so a story
 * that was just added has to show.
 */
#include "users/user_counts.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "store/count_rows.h"
#include "tests/users/filled_database.h"

namespace {

using testing::ElementsAre;

using UserCounts = FilledDatabase;

// The outputs, filled so that an untouched byte shows.
struct Counts {
  BMSUM row[4];
  StoryBitmap bitmap;

  Counts() {
    // 999 and a full bitmap cannot pass for a result, not even for the pack 3 that does not exist
    // yet and must count 0.
    std::ranges::fill(row, BMSUM{999, {}});
    Bm_Fill(bitmap);
  }

  void Expect(uint16_t rolled, uint16_t current, uint8_t first_stories) const {
    EXPECT_THAT((std::vector{row[0].count, row[1].count, row[2].count, row[3].count}),
                ElementsAre(rolled, rolled, current, 0));
    EXPECT_EQ(row[2].chunks[0], current > 0);
    EXPECT_EQ(bitmap[0], first_stories);
    EXPECT_EQ(Bm_Count(bitmap), current);
  }
};

TEST_F(UserCounts, TheCurrentPackIsCountedAfreshWithinTheUsersFeeds) {
  Fill_Database();
  Open_Database();
  Add_Story({.feed = sample::kFeeds[0], .seq = 99, .body = "News.\r\n", .profiles = {3}});

  const std::string stored = Bytes_Of(user_knt[2][2]);
  Counts feeds;
  uint16_t pack, stories;
  Get_User_Counts(2, &pack, &stories, feeds.row, feeds.bitmap);
  EXPECT_EQ(pack, 2);
  EXPECT_EQ(stories, 7);
  feeds.Expect(3, 4, 0b1000111);
  // Counting afresh must leave the stored row as it was.
  EXPECT_EQ(Bytes_Of(user_knt[2][2]), stored);

  // Both 1024 and 0xFFFF ask for all alerts of the user. For user 3 and profile 0 the rolled packs
  // count stories 2 and 5, but the current one only story 5, since slot 2 is not among the user's
  // feeds.
  constexpr struct {
    uint16_t user, index, rolled, current;
    uint8_t stories;
  } kCases[] = {{1, 1024, 5, 5, 0b0011111}, {2, 0xFFFF, 2, 3, 0b1000110}, {1, 2, 2, 2, 0b0010010},
                {3, 1023, 1, 1, 0b0010000}, {3, 0, 2, 1, 0b0100000},      {2, 1, 0, 0, 0}};
  for (const auto& expected : kCases) {
    SCOPED_TRACE(testing::Message() << "user " << expected.user << ", index " << expected.index);
    Counts alerts;
    Get_Alert_Counts(expected.user, expected.index, alerts.row, alerts.bitmap);
    alerts.Expect(expected.rolled, expected.current, expected.stories);
  }
}

}  // namespace
