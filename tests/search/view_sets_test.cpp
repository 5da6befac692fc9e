/*
 * Tests sets of stories that are computed pack by pack, either from rows of masks over a user's
 * profiles or from a mask of feed slots. Tests open a database of numbered stories, create sets,
 * and compare what is read back with a predicate over the story numbers. Reading a rolled pack
 * stores its bitmap and sets a worker on the other rolled packs, so tests that look at stored
 * state hold the workers back or wait for them. What both kinds must do runs through one table of
 * functions and expectations.
 */
#include "search/view_sets.h"

#include <gmock/gmock.h>

#include "search/bitmap_ids.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/pack_header.h"
#include "tests/search/numbered_stories.h"
#include "tests/support/faults.h"

namespace {

using testing::ElementsAre;

// What the two kinds share is tested on both, with a set of user 1.
struct Kind {
  const char* name;
  IdRange ids;
  int (*create)(uint16_t owner);
  bool (*filter)(unsigned n);
  decltype(&Eval_Cset_All) eval_all;
  decltype(&Delete_Cset) remove;
  decltype(&Delete_Owner_Csets) remove_all;
  // Part of the path of a file that pack 0 is computed from; a read fault is aimed at it.
  const char* source_file;
  decltype(&Eval_Cset_Pack) eval_pack;
  decltype(&Start_Cset_Worker) start_worker;
  decltype(&Estimate_Cset_Hits) estimate;
};
const Kind kKinds[] = {{"Combination", kCsetIds,
                        [](uint16_t owner) {
                          // With the first three rows empty, the set is all of the owner's stories
                          // less those of profile 0.
                          return New_Cset(owner, {0}, {0, 0, 0, 1});
                        },
                        [](unsigned n) { return !In_Profile_0(n); }, Eval_Cset_All, Delete_Cset, Delete_Owner_Csets,
                        "/alert0", Eval_Cset_Pack, Start_Cset_Worker, Estimate_Cset_Hits},
                       {"FeedMask", kFsetIds, [](uint16_t owner) { return New_Fset(owner, 0b101000); },
                        [](unsigned n) { return In_Slots(n, 0b101000); }, Eval_Fset_All, Delete_Fset,
                        Delete_Owner_Fsets, "src0", Eval_Fset_Pack, Start_Fset_Worker, Estimate_Fset_Hits}};

class EitherViewSet : public NumberedStoriesTest, public testing::WithParamInterface<Kind> {
 protected:
  const Kind& kind = GetParam();
};
INSTANTIATE_TEST_SUITE_P(, EitherViewSet, testing::ValuesIn(kKinds), [](const auto& test) { return test.param.name; });

using ViewSets = NumberedStoriesTest;

// Bit i of a row stands for `profiles[i]`. A row of 0 is left out, but a row whose bits meet only
// empty entries matches nothing: with one profile, {0b01, 0b10} gives no story at all, while 0b10
// as the last row takes nothing away.
TEST_F(ViewSets, RowsAreOredWithinAndAndedTogetherAndTheLastIsTakenAway) {
  Open_With();
  const struct {
    std::vector<uint16_t> profiles, rows;
    StoryFilter filter;
  } cases[] = {{{1, 2}, {0b11}, [](unsigned n) { return In_Profile_1(n) || In_Profile_2(n); }},
               {{1, 2, 0},
                {0b001, 0b010, 0b100},
                [](unsigned n) { return In_Profile_1(n) && In_Profile_2(n) && In_Profile_0(n); }},
               {{1, kNone, 2, 0},
                {0b0101, 0, 0, 0b1000},
                [](unsigned n) { return (In_Profile_1(n) || In_Profile_2(n)) && !In_Profile_0(n); }},
               {{1, 2}, {0, 0b11, 0, 0b10}, [](unsigned n) { return In_Profile_1(n) && !In_Profile_2(n); }},
               {{1, 2}, {0, 0, 0b10}, In_Profile_2},
               {{1}, {0b01, 0b10}, std::not_fn(Any_Story)},
               {{1}, {0b01, 0, 0, 0b10}, In_Profile_1},
               {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {0x7FFF, 0, 0, 0x8000}, [](unsigned n) {
                  // Bits 0 to 14 of 0x7FFF reach the fifteen entries of profile 0 and 0x8000 the
                  // sixteenth, so the whole width of a row is used.
                  return In_Profile_0(n) && !In_Profile_2(n);
                }}};
  for (const auto& [profiles, rows, filter] : cases) {
    const int id = New_Cset(1, profiles, rows);
    EXPECT_EQ(Stories_Of(id), Expected(1, filter)) << id;
  }

  // The rollover computes a pack in its own way.
  Add_Stories(40);
  // The sets got their ids from 4000 upwards in the order of the cases.
  for (uint16_t id = 4000; const auto& one : cases) EXPECT_EQ(Stories_Of(id++), Expected(1, one.filter));
}

TEST_F(ViewSets, ASetOfNothingOrOfAnotherUsersProfileIsRefused) {
  Open_With(0);
  EXPECT_EQ(New_Cset(1, {1}, {}), kErrBadArgument);
  EXPECT_EQ(New_Cset(1, {1}, {0b10}), kErrBadArgument);
  // The row uses profile 1 alone, yet the set is refused: the profiles listed are checked, not
  // just those that a row names.
  for (const uint16_t profile : {3, 4, 1024}) EXPECT_EQ(New_Cset(1, {1, profile}, {0b01}), kErrBadArgument);
  EXPECT_EQ(New_Fset(1, 0), kErrBadArgument);
  // A refused set takes no slot, so the next one still gets the first id.
  EXPECT_EQ(cset_count + fset_count, 0);
  EXPECT_EQ(New_Cset(3, {1023, 0}, {0b11}), 4000);
  EXPECT_EQ(New_Fset(3, 1u << 31), 7000);
}

// The row 0b10 over one profile earns kErrBadArgument while there is room, but kErrNoRoom once the
// table is full. Callers see this order of checks, so moving the search for a slot would change
// their error codes.
TEST_F(ViewSets, AFullTableIsToldOfAfterTheMasksAndTheProfilesButBeforeTheRowsAreFilled) {
  Open_With(0);
  for (int slot = 0; slot < 512; ++slot) ASSERT_EQ(New_Cset(1, {1}, {1}), 4000 + slot);
  EXPECT_EQ(New_Cset(1, {1}, {0b10}), kErrNoRoom);  // the row names only an empty entry
  EXPECT_EQ(New_Cset(1, {1}, {}), kErrBadArgument);
  EXPECT_EQ(New_Cset(1, {1, 3}, {0b01}), kErrBadArgument);
  EXPECT_EQ(cset_count, 512);
}

TEST_F(ViewSets, DroppingAProfileRebuildsTheOwnersSetsAfterTheirQuerySets) {
  Open_With();
  const uint16_t both = New_Cset(1, {0, 2}, {0b01, 0b10}), only = New_Cset(1, {0}, {1});
  const uint16_t without = New_Cset(1, {1}, {1}), of_another = New_Cset(2, {0}, {1});
  const QuerySet over_both = New_Qset("KEY=(quartz)", 1, both), over_only = New_Qset("KEY=(quartz)", 1, only);
  Drop_Component_Csets(1, 0);
  Await_Workers();
  // One character for each pack: '+' is a stored bitmap, '?' one not computed yet. The changed set
  // was computed again, the one without profile 0 was not touched.
  EXPECT_EQ(Pack_States(both), "+++?");
  EXPECT_EQ(Pack_States(without), "????");
  // Row 0 named profile 0 alone. It now counts as unused; as a row that matches nothing it would
  // have emptied the set.
  EXPECT_EQ(Stories_Of(both), Expected(1, In_Profile_2));
  EXPECT_EQ(Stories_Of(of_another, 2), Expected(2, In_Profile_0));
  // The set that had only profile 0 is gone, and its slot is the lowest free one.
  EXPECT_EQ(New_Cset(1, {1}, {1}), only);
  // Both query sets still hold what the sets contained before the drop, so they must have been
  // computed first.
  EXPECT_EQ(Stories_Of(over_both.id),
            Expected(1, [](unsigned n) { return Has_Quartz(n) && In_Profile_0(n) && In_Profile_2(n); }));
  EXPECT_EQ(Stories_Of(over_only.id), Expected(1, [](unsigned n) { return Has_Quartz(n) && In_Profile_0(n); }));
}

TEST_F(ViewSets, DroppingAFeedDoesTheSame) {
  Open_With();
  const uint16_t both = New_Fset(1, 0b101), only = New_Fset(1, 0b100), of_another = New_Fset(2, 0b100);
  const QuerySet over_both = New_Qset("KEY=(quartz)", 1, both);
  // A mask has bits 0 to 31. If 32 wrapped round to bit 0, `both` would lose slot 0 as well.
  Drop_Feed_Fsets(1, 32);
  Drop_Feed_Fsets(1, 2);
  Await_Workers();
  EXPECT_EQ(Pack_States(both), "+++?");
  EXPECT_EQ(Stories_Of(both), Expected(1, [](unsigned n) { return n % 6 == 0; }));
  EXPECT_EQ(Stories_Of(of_another, 2), Expected(2, [](unsigned n) { return n % 6 == 2; }));
  // 0b100 without slot 2 is an empty mask, so that set was freed and its id is given out again.
  EXPECT_EQ(New_Fset(1, 1), only);
  EXPECT_EQ(Stories_Of(over_both.id), Expected(1, [](unsigned n) { return Has_Quartz(n) && In_Slots(n, 0b101); }));
}

// The current pack's summary comes in after the last pack and lands in pack 3's place. Missing
// packs get the rounded mean of the known packs that have stories: 2, 0 and 8 give 10 / 2 = 5; 3,
// 4 and 0 give 3.5, so 4. A mean of 8192 is held to 8191, and without a known story nothing is
// filled in. The result counts the packs with stories, estimated ones included, but the total adds
// up only the known.
TEST_F(ViewSets, AnEstimateGivesThePacksThatAreMissingTheMeanOfTheKnown) {
  Open_With();
  const uint16_t slot = kFsetIds.Index(New_Fset(1, 1)), unknown = kNotComputed;
  pack_hdr[2]->stor = 1500;
  const struct {
    std::array<uint16_t, 4> counts, estimated;  // the last is the caller's
    uint16_t packs;
    uint32_t total;
  } cases[] = {{{0, unknown, unknown, 0}, {0, unknown, unknown, 0}, 0, 0},
               {{3, 4, unknown, 0}, {3, 4, 4, 0}, 3, 7},
               {{2, 0, unknown, 8}, {2, 0, 5, 8}, 3, 10},
               {{8192, 8192, unknown, unknown}, {8192, 8192, 8191, 8191}, 4, 16384}};
  for (const auto& [counts, estimated, packs, total] : cases) {
    for (int pack = 0; pack < 3; ++pack) fset_tab[slot].sums[pack] = {counts[pack], {}};
    BMSUM estimate[5];
    estimate[4] = {counts[3], {}};
    uint32_t known = 99;
    EXPECT_EQ(Estimate_Fset_Hits(slot, estimate, &known), packs);
    EXPECT_EQ(known, total);
    for (int pack = 0; pack < 4; ++pack) EXPECT_EQ(estimate[pack].count, estimated[pack]);
    if (packs > 0) {
      // Chunks are marked by whole bytes here. One byte covers 1024 stories, so the 1500 of pack 2
      // take two.
      EXPECT_THAT(estimate[2].chunks, ElementsAre(0xFF, 0xFF, 0, 0, 0, 0, 0, 0));
    }
  }
}

TEST_F(ViewSets, WithAnOddNumberOfPacksTheTwoKindsShareNoBitmap) {
  Open_With(5 * kStoriesPerPack, 5);
  for (const Kind& kind : kKinds) Stories_Of(kind.create(1));
  for (int turn = 0; turn < 3; ++turn) {
    Add_Stories(kStoriesPerPack);
    for (const Kind& kind : kKinds) EXPECT_EQ(Stories_Of(kind.ids.first), Expected(1, kind.filter)) << kind.name;
  }
  // Set 7001 is stored before the second combination, so reading it again shows whether the later
  // bitmaps ran into its own.
  Stories_Of(kKinds[1].create(1));
  Stories_Of(kKinds[0].create(1));
  EXPECT_EQ(Stories_Of(7001), Expected(1, kKinds[1].filter));
}

TEST_P(EitherViewSet, FollowsTheNewStoriesWithinTheOwnersFeeds) {
  Open_With(10);
  const uint16_t id = kind.create(3);
  // The last round compares 10 + 7 * 18 = 136 stories, so at 25 a pack the set is followed across
  // several rollovers.
  for (int round = 0; round < 8; ++round) {
    EXPECT_EQ(Stories_Of(id, 3), Expected(3, kind.filter)) << round;
    STORYADDR first = kNoStory;
    // Just one pack is asked for, yet `first` must be the oldest story of the whole set.
    EXPECT_EQ(kind.eval_all(0, 3, nullptr, nullptr, &first, 1), 0);
    EXPECT_EQ(first, Expected(3, kind.filter).front());
    Add_Stories(18);
  }
}

TEST_P(EitherViewSet, OnlyARolledPackIsStoredAndSetsAWorkerOnTheRest) {
  Open_With();
  const uint16_t id = kind.create(1);
  StoryBitmap bitmap;
  {
    // While this is held a worker can start but not finish, so the states below come from the
    // calls themselves.
    RingWriter workers_wait;
    // Pack 3 is the current one: its bitmap is handed out, but it is not stored and starts no
    // worker.
    EXPECT_EQ(Get_Bitmap(id, 3, 1, bitmap), 0);
    EXPECT_EQ(Pack_States(id), "????");
    EXPECT_EQ(Workers(), 0);
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(Get_Bitmap(id, 1, 1, bitmap), 0);
    EXPECT_EQ(Pack_States(id), "?+??");
    EXPECT_EQ(Workers(), 1);
  }
  Await_Workers();
  EXPECT_EQ(Pack_States(id), "+++?");
  // Number 0 makes no read fail and only counts them. The three reads match the three stored
  // packs; the current one needs none.
  Arm_Fault({{os::FileOp::kRead}, "", 0});
  EXPECT_EQ(Stories_Of(id), Expected(1, kind.filter));
  EXPECT_EQ(Disarm_Fault(), 3);
}

TEST_P(EitherViewSet, TheCurrentPackAndAWorkersRolledOnesAddUpToTheSet) {
  Open_With();
  const uint16_t slot = kind.ids.Index(kind.create(1));
  StoryBitmap current;
  ASSERT_EQ(kind.eval_pack(slot, cur_pack, current), 0);
  kind.start_worker(slot, 1, num_packs);
  Await_Workers();
  EXPECT_THAT(Pack_States(kind.ids.Id(slot)), testing::StartsWith("+++"));

  std::vector<BMSUM> estimate(num_packs + 1);
  // The set keeps no summary of the current pack, so the caller hands it in behind the others.
  // With all rolled packs computed nothing is estimated, and the total is exact.
  Bm_Summary(current, &estimate.back());
  uint32_t total;
  EXPECT_EQ(kind.estimate(slot, estimate.data(), &total), num_packs);
  EXPECT_EQ(total, Expected(1, kind.filter).size());
}

TEST_P(EitherViewSet, AWorkerLeavesTheNextSetInItsSlotAlone) {
  Open_With();
  const uint16_t id = kind.create(1);
  {
    RingWriter workers_wait;
    StoryBitmap bitmap;
    Get_Bitmap(id, 1, 1, bitmap);
    // The waiting worker was started for the first set, and the next one gets the same id. The
    // worker has to notice the change, or it would mark packs of a set that it did not compute.
    kind.remove(1, id);
    EXPECT_EQ(kind.create(1), id);
  }
  Await_Workers();
  EXPECT_EQ(Pack_States(id), "????");
}

TEST_P(EitherViewSet, TheWalkFindsTheOldestStoryAndComputesTheNewestPacks) {
  Open_With(110, 6);  // pack 4 is the current one, and pack 5 empty
  const uint16_t id = kind.create(1);
  // Slot 0 is user 1's and slot 1 is free, so neither call names a set of its user.
  EXPECT_EQ(kind.eval_all(0, 2, nullptr, nullptr, nullptr, 6), kErrBadArgument);
  EXPECT_EQ(kind.eval_all(1, 1, nullptr, nullptr, nullptr, 6), kErrBadArgument);
  EXPECT_EQ(kind.eval_all(0, 1, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(Pack_States(id), "??????");

  BMSUM estimate[7];
  // Stands in for the current pack's count, so the total takes 100 instead of the real stories
  // from 100 to 109.
  estimate[6] = {100, {}};
  uint32_t total;
  STORYADDR first = kNoStory;
  EXPECT_EQ(kind.eval_all(0, 1, estimate, &total, &first, 3), 0);
  EXPECT_EQ(first, (STORYADDR{0, 3}));
  // The newest three packs are 4, 3 and 2, and the current one is not stored. The search for the
  // oldest story goes round the ring from the pack after the current one: 5 is empty, shown as
  // '0', and 0 has story 3. Neither needs pack 1.
  EXPECT_EQ(Pack_States(id), "+?++?0");
  EXPECT_EQ(total, 100 + Expected(1, [&](unsigned n) { return kind.filter(n) && n / 25 != 1 && n < 100; }).size());

  // User 4 takes no feed.
  kind.create(4);
  // A set without stories is no error, and `first` keeps the value of the call before.
  EXPECT_EQ(kind.eval_all(1, 4, nullptr, nullptr, &first, 6), 0);
  EXPECT_EQ(first, (STORYADDR{0, 3}));
}

TEST_P(EitherViewSet, APackWhoseComputationFailedIsTriedAgain) {
  Open_With();
  const uint16_t id = kind.create(1);
  const std::pair<Fault, int> cases[] = {{{{os::FileOp::kRead}, kind.source_file}, kErrRead},
                                         {{{os::FileOp::kWrite}, "cview0"}, kErrWrite}};
  for (const auto& [fault, code] : cases) {
    StoryBitmap bitmap;
    Arm_Fault(fault);
    EXPECT_EQ(Get_Bitmap(id, 0, 1, bitmap), code);
    // The fault strikes once and is then spent, so the walk needs its own.
    Arm_Fault(fault);
    EXPECT_EQ(kind.eval_all(0, 1, nullptr, nullptr, nullptr, 4), code);
    EXPECT_EQ(Pack_States(id), "????");
  }
  EXPECT_EQ(Stories_Of(id), Expected(1, kind.filter));
}

TEST_P(EitherViewSet, OnlyTheOwnerFreesASlotAndTheLowestIsTakenNext) {
  Open_With();
  const uint16_t first = kind.ids.first;
  // Even slots go to user 1, odd ones to user 2.
  for (int slot = 0; slot < 512; ++slot) ASSERT_EQ(kind.create(1 + slot % 2), first + slot);
  // An id below the range, one of user 2's and one past the range: none of them frees a slot.
  for (const int id : {first - 1, first + 1, first + 512}) kind.remove(1, id);
  EXPECT_EQ(kind.create(1), kErrNoRoom);

  const QuerySet narrowed = New_Qset("KEY=(quartz)", 1, first + 10);
  kind.remove(1, first + 10);
  kind.remove_all(2);
  for (const int slot : {1, 3, 5, 7, 9, 10, 11, 13}) EXPECT_EQ(kind.create(3), first + slot);
  // The new set in slot 10 inherits no bitmaps, while the query set made from the old one keeps
  // its stories.
  EXPECT_EQ(Pack_States(first + 10), "????");
  EXPECT_EQ(Stories_Of(narrowed.id), Expected(1, [&](unsigned n) { return kind.filter(n) && Has_Quartz(n); }));
}

}  // namespace
