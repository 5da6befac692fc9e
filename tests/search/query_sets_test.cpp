/*
 * Exercises query sets, whose bitmaps are computed pack by pack, either when a pack is read or
 * ahead of time by worker threads. A test creates a set, triggers one of the ways to compute it,
 * and looks at Pack_States to see which packs were stored and at Stories_Of to see whether the
 * contents are right. Since workers run in the background, the states are read after Await_Workers
 * wherever one may have been started. Several tests depend on slots being reused, as a set's id is
 * its slot plus a constant.
 */
#include "search/query_sets.h"

#include <gmock/gmock.h>

#include "lifecycle/rollover.h"
#include "search/bitmap_ids.h"
#include "search/view_sets.h"
#include "store/errors.h"
#include "store/locks.h"
#include "tests/search/numbered_stories.h"
#include "tests/support/faults.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr PackBitmap kFourPacks = {0xF};

class QuerySets : public NumberedStoriesTest {
 protected:
  // The stories of the set in one pack; the workers that this starts have ended.
  uint16_t Read_Pack(const QuerySet& set, uint16_t pack) {
    StoryBitmap bitmap;
    EXPECT_EQ(Get_Bitmap(set.id, pack, 1, bitmap), 0);
    Await_Workers();
    return Bm_Count(bitmap);
  }
};

bool Has_Both_Words(unsigned n) { return Has_Quartz(n) && Has_Zebra(n); }

TEST_F(QuerySets, ASetNarrowsAnyBase) {
  Open_With(140);
  // The combined set asks for profile 3 in one row and profile 0 in the other, and both rows must
  // hold. The feed mask 0b1010 stands for slots 1 and 3.
  const std::pair<uint16_t, StoryFilter> bases[] = {
      {kAllStoriesId, Any_Story},
      {kUserAlertsId, In_Profile_3},
      {1000, In_Profile_0},
      {New_Cset(2, {3, 0}, {0b01, 0b10}), [](unsigned n) { return In_Profile_3(n) && In_Profile_0(n); }},
      {New_Fset(2, 0b1010), [](unsigned n) { return In_Slots(n, 0b1010); }},
      {New_Qset("KEY=(zebra)", 2).id, Has_Zebra}};
  for (const auto& base : bases) {
    EXPECT_EQ(Stories_Of(New_Qset("KEY=(quartz)", 2, base.first).id, 2),
              Expected(2, [&](unsigned n) { return base.second(n) && Has_Quartz(n); }))
        << base.first;
  }
}

TEST_F(QuerySets, CreationTakesTheLowestFreeSlot) {
  Open_With(1);
  const QUERYREC query{};
  Arm_Fault({{os::FileOp::kWrite}, "query.dat"});
  // The failed creation must give its slot back, or the loop below would not start at 0.
  EXPECT_EQ(Create_Qset(&query, 1, 0, kFourPacks), kErrWrite);
  // Even slots go to user 1 and odd ones to user 2.
  for (int slot = 0; slot < 1024; ++slot) ASSERT_EQ(Create_Qset(&query, 1 + slot % 2, 0, kFourPacks), slot);
  EXPECT_EQ(Create_Qset(&query, 1, 0, kFourPacks), kErrNoRoom);

  // Ids run from 10000 to 11023, so the first and last are out of range, and 10001 is user 2's.
  // Just slots 6 and 8 become free.
  for (const uint16_t id : {9999, 10001, 10006, 10008, 11024}) Delete_Qset(1, id);
  // A base must exist and belong to the same owner: 10001 is user 2's, and 10006 is deleted.
  EXPECT_EQ(Create_Qset(&query, 1, 10001, kFourPacks), kErrBadArgument);
  EXPECT_EQ(Create_Qset(&query, 1, 10006, kFourPacks), kErrBadArgument);
  EXPECT_EQ(Create_Qset(&query, 2, 10001, kFourPacks), 6);
  Delete_Owner_Qsets(2);
  // User 2 had the odd slots and the new 6, all free now, and 8 was still free. The gaps are
  // filled from the lowest up.
  for (const int slot : {1, 3, 5, 6, 7, 8, 9, 11}) EXPECT_EQ(Create_Qset(&query, 3, 0, kFourPacks), slot);
}

TEST_F(QuerySets, WorkersComputeTheRingInTwoHalvesAndLeaveTheCurrentPack) {
  // 190 stories end in turn 7, which is pack 1 of 6. Going back from it come 0 and 5, the newer
  // half, then 4, 3 and 2.
  Open_With(190, 6);  // the current pack is 1
  const QuerySet set = New_Qset("KEY=(quartz)");
  EXPECT_EQ(Pack_States(set.id), "??????");
  // The third run finds nothing left to do and does not touch the current pack.
  for (const char* states : {"+????+", "+?++++", "+?++++"}) {
    Continue_Qset(1, set.slot, 1);
    Await_Workers();
    EXPECT_EQ(Pack_States(set.id), states);
  }

  const QuerySet at_once = New_Qset("KEY=(quartz)");
  // With 0 as the last argument the work is done in the calling thread, and both halves in one
  // call, so nothing is awaited.
  Continue_Qset(1, at_once.slot, 0);
  EXPECT_EQ(Pack_States(at_once.id), "+?++++");

  const QuerySet by_progress = New_Qset("KEY=(quartz)");
  Qset_Progress(&by_progress.query, cur_pack, 1, 0, by_progress.slot);
  EXPECT_EQ(Pack_States(by_progress.id), "+????+");
}

TEST_F(QuerySets, TheSecondReadOfAMissingPackHasTheOlderHalfComputed) {
  Open_With(140, 6);
  const QuerySet set = New_Qset("KEY=(quartz)");
  // Pack 5 is the current one, and the first read stores that pack alone.
  Read_Pack(set, 5);
  EXPECT_EQ(Pack_States(set.id), "?????+");
  // Packs 0 to 2 are the older half. Pack 3 is left out and is computed when Stories_Of reads it.
  Read_Pack(set, 4);
  EXPECT_EQ(Pack_States(set.id), "+++?++");
  EXPECT_EQ(Stories_Of(set.id), Expected(1, Has_Quartz));
}

TEST_F(QuerySets, TheFirstLookStopsAtTheNewestPackWithAStory) {
  Open_With();
  const struct {
    const char* query;
    uint16_t pack;
    const char* states;
    int state;
  } cases[] = {{"KEY=(quartz)", 3, "???+", 0},
               {"KEY=(quartz - gamma)", 2, "??+0", 1},
               {"KEY=(quartz - gamma delta)", 1, "?+00", 1},
               {"KEY=(quartz + alpha)", 0, "+000", 2}};
  StoryBitmap bitmap;
  for (const auto& [query, pack, states, state] : cases) {
    const QuerySet set = New_Qset(query);
    EXPECT_EQ(Refresh_Qset(&set.query, 1, 0, set.slot, bitmap), pack);
    EXPECT_EQ(Pack_States(set.id), states);
    EXPECT_EQ(qset_tab[set.slot].state, state);
    // The current pack has just 15 stories, so the comparison stops there for the others too.
    for (unsigned story = 0; story < 15; ++story) {
      EXPECT_EQ(Test_Bit(bitmap, story), Has_Quartz(pack * kStoriesPerPack + story));
    }
  }

  const QuerySet base = New_Qset("KEY=(zebra)"), empty = New_Qset("KEY=(quartz - quartz)");
  // The answer 4, the number of packs, means that no story was found. The set is then deleted,
  // which is why the next one gets its slot.
  EXPECT_EQ(Refresh_Qset(&empty.query, 1, 0, empty.slot, bitmap), 4);
  const QuerySet narrowed = New_Qset("KEY=(quartz)", 1, base.id);
  EXPECT_EQ(narrowed.slot, empty.slot);

  // One worker for the pack that was read from the base, and one that goes on with the base.
  EXPECT_EQ(Refresh_Qset(&narrowed.query, 1, base.id, narrowed.slot, bitmap), 3);
  Await_Workers();
  EXPECT_EQ(Pack_States(base.id), "++++");
  EXPECT_EQ(Pack_States(narrowed.id), "???+");
}

TEST_F(QuerySets, TheSearchForTheFirstStoryTurnsToTheOldestPackAfterFiveWithStories) {
  Open_With(14 * kStoriesPerPack, 14);
  const QuerySet set = New_Qset("KEY=(quartz - alpha)");  // not in packs 0, 4, 8 and 12
  BMSUM estimate[14];
  uint32_t total;
  STORYADDR first = kNoStory;
  // The packs from 12 back to 7 are the newer half; only four of them have stories.
  EXPECT_EQ(Qset_Hits(&set.query, 13, 1, 0, set.slot, estimate, &total, &first), 11);
  EXPECT_EQ(Pack_States(set.id), "0+?????+0+++0?");
  // Pack 0 turned out empty, so the search went on to pack 1, whose first story is number 25, and
  // 25 % 7 = 4 is even.
  EXPECT_EQ(first, (STORYADDR{1, 0}));

  const QuerySet dense = New_Qset("KEY=(zebra)");
  EXPECT_EQ(Qset_Hits(&dense.query, 13, 1, 0, dense.slot, estimate, &total, &first), 14);
  // Packs 12 to 8 make up the five with stories, and the sixth computed pack is the oldest, 0.
  EXPECT_EQ(Pack_States(dense.id), "+???????+++++?");
  EXPECT_EQ(first, (STORYADDR{0, 0}));
  EXPECT_EQ(qset_tab[dense.slot].state, kNewerHalfToDo);
  EXPECT_EQ(total, Expected(1, [](unsigned n) { return Has_Zebra(n) && (n < 25 || (n >= 200 && n < 325)); }).size());
  EXPECT_EQ(Sum_Qset_Hits(dense.slot), total);
  // A pack not computed yet is estimated as the average of the six that are, rounded up.
  EXPECT_EQ(estimate[1].count, (total + 5) / 6);
  EXPECT_EQ(estimate[1].chunks[0], 0xFF);
  EXPECT_EQ(estimate[1].chunks[1], 0);
}

// 4 packs, the last one current, one story of the set in each.
TEST_F(QuerySets, ARunTakesItsStartModuloTheRing) {
  Open_With(0);
  for (uint8_t pack = 0; pack < 4; ++pack) {
    if (pack > 0) {
      ASSERT_EQ(Pack_Rollover(), 0);
    }
    for (const char* headline : {"Unicorn", "Wheat"}) {
      Add_Story({.time = {9, 30, 0, 1995, 3, uint8_t(1 + pack)}, .headline = headline});
    }
  }
  ASSERT_EQ(cur_pack, 3);
  BMSUM estimate[4];
  uint32_t total = 0;
  for (const uint16_t start : {0, 4}) {
    const QuerySet set = New_Qset("KEY=(unicorn)");
    // Start 4 is pack 0 again in a ring of 4, so both runs must end alike.
    EXPECT_EQ(Qset_Hits(&set.query, start, 1, 0, set.slot, estimate, &total, nullptr), 4) << start;
    EXPECT_EQ(total, 4u) << start;
    EXPECT_EQ(Pack_States(set.id), "++++") << start;
  }

  // The first run from P + N/2 + 1 only ends the newer half, the second computes the older one.
  for (const uint16_t start : {2, 6}) {
    const QuerySet set = New_Qset("KEY=(unicorn)");
    for (const char* states : {"????", "++??"}) {
      os::Request_Mutex(qset_tab[set.slot].mtx);
      Start_Qset_Worker(&set.query, start, 1, 0, set.slot);
      Await_Workers();
      EXPECT_EQ(Pack_States(set.id), states) << start;
    }
    // Only packs that have been computed are summed: 0 and 1, with one story each.
    EXPECT_EQ(Sum_Qset_Hits(set.slot), 2u) << start;
  }
}

TEST_F(QuerySets, ASetKeepsWhatItFoundUntilThePackIsUsedAgain) {
  Open_With();
  const QuerySet read = New_Qset("KEY=(quartz)"), unread = New_Qset("KEY=(quartz)");
  Stories_Of(read.id);
  Add_Stories(20);
  // Pack 3 was stored with 15 stories, so numbers 90 to 99, added to it later, do not appear.
  // Numbers below 25 are gone as well, since turn 4 took over pack 0.
  EXPECT_EQ(Stories_Of(read.id), Expected(1, [](unsigned n) { return Has_Quartz(n) && n < 90; }));
  // This set had nothing stored and sees pack 3 as it is now, but the new stories of pack 0 do not
  // belong to it.
  EXPECT_EQ(Stories_Of(unread.id), Expected(1, [](unsigned n) { return Has_Quartz(n) && n < 100; }));
  // 180 stories reach turn 7, so each of the four packs has been used again.
  Add_Stories(70);
  EXPECT_THAT(Stories_Of(read.id), IsEmpty());
}

TEST_F(QuerySets, AnotherUserCanNeitherSpoilNorDeleteASet) {
  Open_With();
  const QuerySet set = New_Qset("KEY=(quartz)");
  StoryBitmap bitmap;
  BMSUM estimate[4];
  uint32_t total;
  // Besides an ordinary other user, this tries numbers beyond one byte.
  for (const uint16_t user : {3, 256, 0xFFFF}) {
    Continue_Qset(user, set.slot, 0);
    Continue_Qset(user, set.slot, 1);
    Qset_Progress(&set.query, 3, user, 0, set.slot);
    EXPECT_EQ(Qset_Hits(&set.query, 3, user, 0, set.slot, estimate, &total, nullptr), 0);
    EXPECT_EQ(Refresh_Qset(&set.query, user, 0, set.slot, bitmap), 4);
    Get_Qset_Bitmap(0, user, 0, set.slot, bitmap);
    // The bitmap has to be cleared by the refused call, not left as it was.
    EXPECT_EQ(Bm_Count(bitmap), 0);
    Finish_Dependent_Qsets(user, 0);
    Delete_Qset(user, set.id);
    Delete_Owner_Qsets(user);
  }
  // Slots end at 1023, so this one must be ignored.
  Continue_Qset(1, 1024, 0);
  Await_Workers();
  EXPECT_EQ(Pack_States(set.id), "????");
  // The set still works for its owner, so none of the deletions above took effect.
  EXPECT_EQ(Stories_Of(set.id), Expected(1, Has_Quartz));
}

TEST_F(QuerySets, AWorkerLeavesTheNextSetInItsSlotAlone) {
  Open_With();
  const QuerySet old_set = New_Qset("KEY=(quartz)");
  {
    // While this object lives the worker cannot begin, so the set is replaced between the start of
    // the worker and its work.
    RingWriter workers_wait;
    Continue_Qset(1, old_set.slot, 1);
    EXPECT_EQ(Workers(), 1);
    Delete_Qset(1, old_set.id);
    // The new set has the same slot and id, so the id alone cannot tell the waiting worker that
    // its set is gone.
    EXPECT_EQ(New_Qset("KEY=(zebra)").id, old_set.id);
  }
  Await_Workers();
  // Had the worker carried on, packs of the new set would hold results for "quartz".
  EXPECT_EQ(Pack_States(old_set.id), "????");
  EXPECT_EQ(Stories_Of(old_set.id), Expected(1, Has_Zebra));
}

TEST_F(QuerySets, ASetIsCompletedBeforeItsBaseGoes) {
  Open_With();
  const QuerySet base = New_Qset("KEY=(zebra)"), set = New_Qset("KEY=(quartz)", 1, base.id);
  // The dependent set is computed in full first, since it could not be narrowed from the base
  // afterwards.
  Delete_Qset(1, base.id);

  // The base's slot closes what would be a loop.
  const QuerySet over_it = New_Qset("KEY=(alpha gamma)", 1, set.id);
  EXPECT_EQ(over_it.id, base.id);
  // Alpha or gamma leaves packs 0 and 3, that is n below 25 or from 75 on. This read needs the
  // stored bitmaps of the other set, whose own base id now names this very set.
  EXPECT_EQ(Stories_Of(over_it.id), Expected(1, [](unsigned n) { return Has_Both_Words(n) && (n < 25 || n >= 75); }));
  EXPECT_EQ(Stories_Of(set.id), Expected(1, Has_Both_Words));
}

TEST_F(QuerySets, ASetIsNeverComputedOverTheNextSetInItsBasesSlot) {
  Open_With();
  const QuerySet over_cset = New_Qset("KEY=(quartz)", 1, New_Cset(1, {1}, {1}));
  const QuerySet over_fset = New_Qset("KEY=(quartz)", 1, New_Fset(1, 0b11));
  // Pack 3 alone is stored while the bases still exist.
  for (const QuerySet& set : {over_cset, over_fset}) Read_Pack(set, 3);
  Delete_Owner_Csets(1);
  Delete_Owner_Fsets(1);
  // The new sets get the ids that the query sets still name as their bases, but with other
  // contents.
  EXPECT_EQ(New_Cset(1, {2}, {1}), 4000);
  EXPECT_EQ(New_Fset(1, 0b1100), 7000);
  // Packs 0 to 2 were not computed before the base went and count as empty, rather than being
  // filled from profile 2.
  EXPECT_EQ(Stories_Of(over_cset.id),
            Expected(1, [](unsigned n) { return n >= 75 && Has_Quartz(n) && In_Profile_1(n); }));
  EXPECT_EQ(Stories_Of(over_fset.id),
            Expected(1, [](unsigned n) { return n >= 75 && Has_Quartz(n) && In_Slots(n, 0b11); }));
}

TEST_F(QuerySets, APackThatCannotBeHadCountsAsEmpty) {
  Open_With();
  const struct {
    os::FileOp op;
    const char* file;
    bool was_stored, is_delivered;
  } cases[] = {{os::FileOp::kRead, "query.dat", false, false},
               {os::FileOp::kRead, "/alert0", false, false},
               {os::FileOp::kWrite, "query0", false, true},
               {os::FileOp::kRead, "query0", true, false}};
  for (const auto& [op, file, was_stored, is_delivered] : cases) {
    SCOPED_TRACE(file);
    const QuerySet set = New_Qset("KEY=(quartz)", 1, 1001);
    // With the bitmap stored beforehand, the read under the fault goes to the stored file instead
    // of computing the pack again.
    if (was_stored) Read_Pack(set, 2);
    Arm_Fault({{op}, file});
    // If just the storing fails, the computed bitmap still reaches the caller.
    EXPECT_EQ(Read_Pack(set, 2) > 0, is_delivered);
    Disarm_Fault();
    // Pack 2 stays empty although the fault is gone by now; the other packs are not affected.
    EXPECT_EQ(Stories_Of(set.id),
              Expected(1, [](unsigned n) { return n / 25 != 2 && Has_Quartz(n) && In_Profile_1(n); }));
    Await_Workers();
    Delete_Qset(1, set.id);
  }

  const QuerySet set = New_Qset("KEY=(quartz)");
  Arm_Fault({{os::FileOp::kRead}, "query.dat"});
  Continue_Qset(1, set.slot, 0);
  // If the query record cannot be read at the start of a run, no pack is marked as empty, so the
  // set can still be computed later.
  EXPECT_EQ(Pack_States(set.id), "????");
}

TEST_F(QuerySets, APackWhoseBitmapCannotBeStoredKeepsTheChunksOfWhatWasFound) {
  Open_With();
  const QuerySet set = New_Qset("KEY=(quartz)");
  Arm_Fault({{os::FileOp::kWrite}, "query0"});
  EXPECT_GT(Read_Pack(set, 2), 0);
  Disarm_Fault();
  // All 25 stories of the pack lie in its first 128.
  const BMSUM entry = qset_tab[set.slot].sums[2];
  // The count says empty, while the chunks still tell where stories had been found.
  EXPECT_EQ(entry.count, 0);
  EXPECT_THAT(entry.chunks, ElementsAre(1, 0, 0, 0, 0, 0, 0, 0));
}

}  // namespace
