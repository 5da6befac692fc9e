/*
 * Tests how stories are located by day, by minute, and by day, feed and number, and how the slot
 * table places their texts. The fixture gives every test a newly created, open database.
 * Add_Three_Packs rolls packs 0 and 1 over and leaves pack 2 current, so the expected addresses
 * follow from its list. Read faults come after the lookups that need a readable index.
 */
#include <gmock/gmock.h>

#include "lifecycle/rollover.h"
#include "search/name_lookup.h"
#include "search/story_slots.h"
#include "search/time_lookup.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "tests/support/database.h"
#include "tests/support/faults.h"

namespace {

using testing::ElementsAre;

constexpr uint32_t March(uint32_t day) { return 19950300 + day; }

class StoryLookup : public DatabaseTest {
 protected:
  StoryLookup() {
    Create_Database();
    Open_Database();
  }

  static void Add(uint8_t day, uint8_t minute, uint16_t seq = 0, uint8_t feed = 1) {
    Add_Story({.feed = feed, .seq = seq, .time = {0, minute, 0, 1995, 3, day}});
  }

  // Day and minute of each story. Minute 40 of the 5th lies in two packs.
  static void Add_Three_Packs() {
    const std::vector<std::pair<uint8_t, uint8_t>> packs[] = {{{2, 10}, {2, 20}, {3, 15}},
                                                              {{5, 10}, {5, 20}, {5, 20}, {5, 20}, {5, 40}},
                                                              {{5, 40}, {5, 50}, {7, 10}, {7, 30}, {8, 20}}};
    for (const auto& pack : packs) {
      if (&pack != packs) {
        ASSERT_EQ(Pack_Rollover(), 0);
      }
      for (const auto& [day, minute] : pack) Add(day, minute);
    }
  }
};

TEST_F(StoryLookup, DatesAreCountedBackOnceEachAcrossPacks) {
  Add_Three_Packs();
  // The 5th lies in packs 1 and 2 but counts as one day: two stored days before the 8th is the
  // 5th, in pack 2, and three is the 3rd, in pack 0. When the days run out the date is 0 and the
  // pack the oldest.
  const struct {
    uint32_t day;
    uint16_t n;
    uint32_t date;
    uint16_t pack;
  } cases[] = {{8, 0, 0, 2},        {8, 1, March(7), 2}, {8, 2, March(5), 2}, {8, 3, March(3), 0},
               {8, 4, March(2), 0}, {8, 5, 0, 0},        {9, 1, March(8), 2}, {9, 3, March(5), 2}};
  for (const auto& [day, n, date, pack] : cases) {
    EXPECT_EQ(Find_Date_Before(March(day), n), date) << day << " less " << n;
    EXPECT_EQ(Find_Pack_Before(March(day), n), pack) << day << " less " << n;
  }
  EXPECT_EQ(Find_Date_Before(March(5), 1), March(3));
}

TEST_F(StoryLookup, AMinuteGivesItsStoriesOrThoseAroundIt) {
  STORYADDR bounds[2];
  EXPECT_EQ(Find_Story_By_Time(March(5), 0, bounds), 1);
  EXPECT_THAT(bounds, ElementsAre(STORYADDR{1, 0}, STORYADDR{1, 0}));

  Add_Three_Packs();
  // Stories at the minute give the first and last of them, otherwise the neighbours on both sides:
  // minute 20 gives stories 1 to 3, minute 30 gives 3 and 4. Beyond either end both bounds are the
  // outermost story.
  const struct {
    uint32_t day;
    uint16_t minute;
    STORYADDR lower, upper;
  } cases[] = {{5, 20, {1, 1}, {1, 3}}, {5, 30, {1, 3}, {1, 4}},  {5, 40, {1, 4}, {2, 0}}, {5, 10, {1, 0}, {1, 0}},
               {5, 5, {0, 2}, {1, 0}},  {4, 0, {0, 2}, {1, 0}},   {6, 10, {2, 1}, {2, 2}}, {7, 10, {2, 2}, {2, 2}},
               {7, 50, {2, 3}, {2, 4}}, {8, 20, {2, 4}, {2, 4}},  {8, 21, {2, 4}, {2, 4}}, {9, 0, {2, 4}, {2, 4}},
               {2, 20, {0, 1}, {0, 1}}, {1, 1439, {0, 0}, {0, 0}}};
  for (const auto& [day, minute, lower, upper] : cases) {
    EXPECT_EQ(Find_Story_By_Time(March(day), minute, bounds), 1);
    EXPECT_THAT(bounds, ElementsAre(lower, upper)) << "day " << day << ", minute " << minute;
  }
  EXPECT_EQ(Find_Story_By_Time(March(5), 1440, bounds), 0);

  // A pack whose index cannot be read is passed over.
  Arm_Fault({{os::FileOp::kRead}, "time.idx"});
  // Without pack 1 the neighbours are the last story of pack 0 and the first of pack 2.
  EXPECT_EQ(Find_Story_By_Time(March(5), 20, bounds), 1);
  EXPECT_THAT(bounds, ElementsAre(STORYADDR{0, 2}, STORYADDR{2, 0}));
}

TEST_F(StoryLookup, ThePacksTimeIndexSaysOnWhichSideAMinuteLies) {
  Add_Three_Packs();
  const auto find = [](uint16_t pack, uint16_t minute) {
    uint16_t first = 0, last = 4;
    return Find_Pack_Time(pack, {minute, 0}, &first, &last);
  };
  // Negative results lie outside the pack, -2 before and -1 after. The positive ones fit a count
  // of stories: three at minute 20, and the two neighbours of minute 21. Pack 3 was never filled
  // and gives 0.
  EXPECT_EQ(find(1, 9), -2);
  EXPECT_EQ(find(1, 20), 3);
  EXPECT_EQ(find(1, 21), 2);
  EXPECT_EQ(find(1, 41), -1);
  EXPECT_EQ(find(3, 20), 0);
  Arm_Fault({{os::FileOp::kRead}, "time.idx"});
  EXPECT_EQ(find(1, 20), kErrRead);
}

TEST_F(StoryLookup, AStoryIsFoundByDayFeedAndNumberBeforeAndAfterTheRollover) {
  EXPECT_EQ(Lookup_Name_Key(0, March(5), 1, 7), kNone);
  // Some names differ in a single part, so a lookup that ignored the day, the feed or the number
  // would return a wrong position.
  const struct {
    uint8_t day, feed;
    uint16_t seq;
  } names[] = {{5, 1, 7}, {5, 31, 7}, {2, 1, 7}, {9, 5, 65535}, {5, 1, 0}, {2, 8, 3}, {9, 1, 7}};
  for (const auto& [day, feed, seq] : names) Add(day, 0, seq, feed);
  for (const bool is_rolled : {false, true}) {
    if (is_rolled) {
      ASSERT_EQ(Pack_Rollover(), 0);
    }
    for (uint16_t story = 0; const auto& [day, feed, seq] : names) {
      EXPECT_EQ(Lookup_Name_Key(0, March(day), feed, seq), story++) << is_rolled;
    }
    EXPECT_EQ(Lookup_Name_Key(0, March(3), 1, 7), kNone);
    EXPECT_EQ(Lookup_Name_Key(0, March(5), 8, 3), kNone);
    for (const uint16_t pack : {1, 2, 4}) EXPECT_EQ(Lookup_Name_Key(pack, March(5), 1, 7), kNone);
  }
  Arm_Fault({{os::FileOp::kRead}, "name.idx"});
  EXPECT_EQ(Lookup_Name_Key(0, March(5), 1, 7), kNone);

  // Of two with one name in the current pack, the later.
  for (int twice = 0; twice < 2; ++twice) Add(5, 0, 7);
  EXPECT_EQ(Lookup_Name_Key(1, March(5), 1, 7), 1);
}

TEST_F(StoryLookup, TheSlotTableBeginsASegmentAtEvery64Kilobytes) {
  PACKHDR& hdr = *cur_pack_hdr;
  // 100 + 65436 fills the first segment exactly, so story 2 starts the next one at 0. Story 3
  // starts at 65436 and crosses the limit, so story 4 begins the third segment at 65436 + 300 -
  // 65536 = 200. The last seg_first entry compared is the story count.
  for (const uint16_t length : {100, 65436, 65436, 300, 50}) {
    Add_Story_Slot(length);
    ++hdr.stor;
  }
  EXPECT_THAT(std::vector(slot_tab, slot_tab + 6), ElementsAre(0, 100, 0, 65436, 200, 250));
  EXPECT_THAT(std::vector(hdr.seg_first, hdr.seg_first + 4), ElementsAre(0, 2, 4, 5));
  EXPECT_EQ(int{hdr.nseg}, 3);
  EXPECT_EQ(uint32_t{hdr.txtsize}, 2 * 65536u + 250);
}

}  // namespace
