/*
 * Checks which stories and packs a bitmap id yields to a user, and how the bitmaps behind the ids
 * are kept in files. Ids fall into ranges: a few low ones, such as 0 for all stories, then
 * profiles from 1000, two kinds of view set from 4000 and 7000, and query sets from 10000. The
 * tests fill a database with numbered stories, make sets or folders, and read them back by id or
 * by slot. Stored counts matter as much as bitmaps: they help decide which packs are visited, and
 * a read can correct them.
 */
#include "search/bitmap_ids.h"

#include <gmock/gmock.h>

#include "search/bitmap_files.h"
#include "search/listings.h"
#include "search/query_sets.h"
#include "search/view_sets.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/pack_header.h"
#include "tests/search/numbered_stories.h"
#include "tests/support/faults.h"

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

using BitmapIds = NumberedStoriesTest;

std::vector<uint16_t> Bits_Of(const uint8_t* bits, uint16_t bytes = kBitmapBytes) {
  std::vector<uint16_t> set;
  For_Each_Bit(bits, bytes, [&](uint16_t n) { set.push_back(n); });
  return set;
}

std::vector<uint16_t> Packs_Of(uint16_t id, uint16_t user) {
  PackBitmap packs;
  // Filled first, so that Get_Bitmap_Packs has to clear the packs that do not belong, not just set
  // those that do.
  Bm_Fill(packs, sizeof packs);
  Get_Bitmap_Packs(id, user, packs);
  return Bits_Of(packs, sizeof packs);
}

// Stores the stories first to last, both included, but sets the count to 1 however many they are.
// That is enough for the pack to be visited, and reading the folder puts the number right.
void Put_In_Folder(uint16_t pack, uint16_t user, uint16_t first, uint16_t last) {
  StoryBitmap folder;
  Bm_Range(folder, first, last);
  ASSERT_EQ(Write_Ufold_Bms(pack, user, folder), 0);
  Set_Count(fold_knt[user], pack, 1);
}

// Profile p has the id 1000 + p, so 1002 is profile 2 and 2023 is the last one, 1023. Id 1 joins
// the user's own profiles. The negation of Any_Story accepts nothing, so those rows must come back
// empty.
TEST_F(BitmapIds, AUserSeesHisAlertsAndProfilesWithinHisFeeds) {
  Open_With(140);
  const struct {
    uint16_t id, user;
    StoryFilter filter;
  } cases[] = {{0, 0, Any_Story},
               {0, 1, Any_Story},
               {0, 2, Any_Story},
               {0, 3, Any_Story},
               {1, 1, [](unsigned n) { return In_Profile_1(n) || In_Profile_2(n); }},
               {1, 2, In_Profile_3},
               {1, 3, std::not_fn(Any_Story)},
               {1000, 2, In_Profile_0},
               {1000, 3, In_Profile_0},
               {1002, 1, In_Profile_2},
               {1003, 2, In_Profile_3},
               {2023, 3, std::not_fn(Any_Story)}};
  for (const auto& [id, user, filter] : cases) {
    EXPECT_EQ(Stories_Of(id, user), Expected(user, filter)) << "id " << id << ", user " << user;
  }
  EXPECT_THAT(Stories_Of(0, 255), IsEmpty());
  EXPECT_THAT(Stories_Of(1000, 255), IsEmpty());
}

TEST_F(BitmapIds, NobodyGetsWhatIsAnotherUsersOrNobodys) {
  Open_With();
  // Two sets of each kind, all owned by user 1 and each checked to give him stories, so that a
  // refusal to user 2 is not just an empty set.
  for (int twice = 0; twice < 2; ++twice) {
    for (const int id : {New_Cset(1, {1}, {1}), New_Fset(1, 0b111), int{New_Qset("KEY=(quartz)").id}}) {
      EXPECT_FALSE(Stories_Of(id, 1).empty());
    }
  }
  // Tries a rolled pack, 0, and the current one, 3. The bitmap is filled first, so a refusal has
  // to empty it.
  const auto expect_refused = [](uint16_t id, uint16_t user) {
    for (const uint16_t pack : {0, 3}) {
      StoryBitmap bitmap;
      Bm_Fill(bitmap);
      EXPECT_EQ(Get_Bitmap(id, pack, user, bitmap), kErrBadArgument) << "id " << id << ", user " << user;
      EXPECT_EQ(Bm_Count(bitmap), 0);
    }
  };
  // These lie in the gaps between the kinds: 2024 is 1000 + 1024, 4512 is 4000 + 512 and 11024 is
  // 10000 + 1024, each one past the last id of its kind.
  for (const uint16_t id : {2, 4, 999, 2024, 3999, 4512, 6999, 7512, 9999, 11024, 65535}) expect_refused(id, 1);
  // These lie within a kind's range but belong to user 1, as 10000 does, or to nobody, as 11023
  // does.
  for (const uint16_t id : {1001, 1004, 4001, 4511, 7001, 7511, 10000, 10001, 11023}) expect_refused(id, 2);
  EXPECT_THAT(Stories_Of(4000, 2), IsEmpty());
  EXPECT_THAT(Stories_Of(7000, 2), IsEmpty());

  // Nor by way of a set of his own.
  for (const uint16_t base : {1001, 4000, 4001, 7000, 7001}) {
    EXPECT_THAT(Stories_Of(New_Qset("KEY=(quartz)", 2, base).id, 2), IsEmpty()) << base;
  }

  // The second of these is also the mark of a free slot or profile.
  for (const uint16_t user : {256, 0xFFFF}) {
    // 1004, 4002 and 7002 are free, and their owner mark equals the user 0xFFFF, so merely
    // comparing owners would let him in.
    for (const uint16_t id : {0, 1, 3, 1000, 1004, 4000, 4002, 7002, 11023}) expect_refused(id, user);
    EXPECT_THAT(Packs_Of(0, user), IsEmpty());
    EXPECT_EQ(New_Cset(user, {0}, {1}), kErrBadArgument);
    EXPECT_EQ(New_Fset(user, 1), kErrBadArgument);
    EXPECT_EQ(Eval_Fset_All(2, user, nullptr, nullptr, nullptr, 4), kErrBadArgument);
    const QUERYREC query{};
    const PackBitmap packs = {0xF};
    EXPECT_EQ(Create_Qset(&query, user, 0, packs), kErrBadArgument);
    EXPECT_EQ(List_Bitmap_Stories(user, 0, 0, 0, 1, kForward, nullptr), 0);  // no pack's bitmap can be had
    // Nor may a deletion for such a user take free slots for his: the counts stay at the two sets
    // of each kind made above.
    Delete_Owner_Csets(user);
    Delete_Fset(user, 7002);
    EXPECT_EQ(cset_count, 2);
    EXPECT_EQ(fset_count, 2);
  }
}

TEST_F(BitmapIds, AFolderComesAsItWasStoredAndIsCountedAnew) {
  Open_With();
  Put_In_Folder(1, 3, 24, 25);  // a story outside his feeds, and one that does not exist
  Put_In_Folder(3, 3, 2, 2);
  EXPECT_THAT(Stories_Of(kFolderId, 3), ElementsAre(STORYADDR{1, 24}, STORYADDR{1, 25}, STORYADDR{3, 2}));
  EXPECT_EQ(Count_Of(fold_knt[3], 1), 2);
  EXPECT_THAT(Stories_Of(kFolderId, 2), IsEmpty());
}

// Sixty stories fill packs 0 and 1 and part of pack 2, the current one; pack 3 is unused. View
// sets get all four, query sets only the packs that their query has kept, and an id that names
// nothing gets none.
TEST_F(BitmapIds, ThePacksOfAnIdAreThoseWithACountAndTheCurrentOne) {
  Open_With(60);
  Put_In_Folder(1, 2, 0, 0);
  EXPECT_THAT(Packs_Of(0, 3), ElementsAre(0, 1, 2));
  EXPECT_THAT(Packs_Of(0, 200), ElementsAre(2));
  EXPECT_THAT(Packs_Of(1, 2), ElementsAre(0, 1, 2));
  EXPECT_THAT(Packs_Of(1, 3), ElementsAre(2));
  EXPECT_THAT(Packs_Of(3, 2), ElementsAre(1, 2));
  EXPECT_THAT(Packs_Of(1001, 999), ElementsAre(0, 1, 2));
  EXPECT_THAT(Packs_Of(New_Cset(1, {1}, {1}), 1), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(Packs_Of(New_Fset(1, 1), 1), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(Packs_Of(New_Qset("KEY=(alpha)").id, 1), ElementsAre(0, 2));
  EXPECT_THAT(Packs_Of(2, 1), IsEmpty());
}

// Even packs go to file 0 and odd ones to file 1, and pack / 2 picks the part within the file. An
// alert part has 1024 bitmaps of 1024 bytes, so pack 2 begins at 1048576. The second kind of view
// set follows both parts of the first. Query bitmaps are grouped by slot instead: slot 5, pack 3
// is bitmap 5 * 2 + 1 = 11, at 11264.
TEST_F(BitmapIds, EveryBitmapHasItsPlaceInItsFile) {
  Open_With();
  const struct {
    int (*write)(uint16_t pack, uint16_t index, const uint8_t* bitmap);
    uint16_t pack, index;
    const char* file;
    uint32_t offset;
  } cases[] = {{Write_Alert_Bms, 2, 1023, "data/alert0.np", 1048576 + 1023 * 1024},
               {Write_Alert_Bms, 1, 5, "data/alert1.np", 5 * 1024},
               {Write_Ufold_Bms, 3, 7, "data/ufold1.bms", 262144 + 7 * 1024},
               {Write_Cview_Bms, 2, 9, "cview0.bms", 524288 + 9 * 1024},
               {Write_Cview_Bms, 1, 9, "cview1.bms", 9 * 1024},
               {Write_Cview2_Bms, 1, 9, "cview1.bms", 1048576 + 9 * 1024},
               {Write_Cview2_Bms, 2, 511, "cview0.bms", 2 * 1048576 - 1024},
               {Write_Query_Bms, 3, 5, "query1.bms", 11264}};
  StoryBitmap bitmap = {};
  for (const auto& [write, pack, index, file, offset] : cases) {
    // Changes the last byte for every row, so that bytes left by an earlier row cannot pass for
    // this one's and a transfer cut short is noticed.
    ++bitmap[kBitmapBytes - 1];
    EXPECT_EQ(write(pack, index, bitmap), 0);
    EXPECT_TRUE(Read_File(file, offset, kBitmapBytes) == Bytes_Of(bitmap)) << file << " at " << offset;
  }

  // For the current pack the call succeeds without writing to a file.
  Arm_Fault({{os::FileOp::kWrite}, "", 0});
  EXPECT_EQ(Write_Alert_Bms(cur_pack, 1, bitmap), 0);
  EXPECT_EQ(Disarm_Fault(), 0);
}

TEST_F(BitmapIds, AReaderDropsStoriesThatAreGoneAndCountsAgain) {
  Open_With();
  const QuerySet set = New_Qset("KEY=(alpha)");
  Continue_Qset(1, set.slot, 0);
  Clear_Bit(pack_hdr[0]->story_bm, 0);  // it is in every profile
  StoryBitmap bitmap;
  EXPECT_EQ(Read_Alert_Bms(0, 2, bitmap), 0);
  EXPECT_THAT(Bits_Of(bitmap), ElementsAre(4, 8, 12, 16, 20, 24));
  EXPECT_EQ(Count_Of(prf_knt[2], 0), 6);
  EXPECT_EQ(Read_Alert_Bms(0, 0, bitmap), 0);
  EXPECT_EQ(Bm_Count(bitmap), 8);
  // Unlike the count of profile 2, this one stays as it was, though the bitmap has one story
  // fewer.
  EXPECT_EQ(Count_Of(prf_knt[0], 0), 9);
  EXPECT_EQ(Read_Query_Bms(0, set.slot, bitmap), 0);
  EXPECT_EQ(Bm_Count(bitmap), 24);
  EXPECT_EQ(Sum_Qset_Hits(set.slot), 24u);
}

TEST_F(BitmapIds, AFailedTransferIsReportedAndLeavesNothing) {
  Open_With();
  Put_In_Folder(0, 2, 0, 0);
  const uint16_t cset = New_Cset(2, {3}, {1});
  Stories_Of(cset, 2);
  // A worker still running could use up the armed fault in place of the read under test.
  Await_Workers();
  StoryBitmap bitmap;
  // The name is matched within the path: the slash in /alert0 keeps it from matching ualert0 as
  // well.
  const std::pair<uint16_t, const char*> reads[] = {
      {0, "user0"}, {1, "ualert0"}, {3, "ufold0"}, {1003, "/alert0"}, {cset, "cview0"}};
  for (const auto& [id, file] : reads) {
    // Only one read fails, so the same call made again succeeds.
    Arm_Fault({{os::FileOp::kRead}, file});
    EXPECT_EQ(Get_Bitmap(id, 0, 2, bitmap), kErrRead) << id;
    EXPECT_EQ(Bm_Count(bitmap), 0);
    EXPECT_EQ(Get_Bitmap(id, 0, 2, bitmap), 0);
    EXPECT_GT(Bm_Count(bitmap), 0) << id;
  }

  // What a failed write has left in the file is not read.
  Arm_Fault({{os::FileOp::kRead, os::FileOp::kWrite}, "", 1, Fault::kFailFromThenOn});
  EXPECT_EQ(Write_Alert_Bms(0, 3, bitmap), kErrWrite);
  EXPECT_EQ(Write_Ufold_Bms(0, 2, bitmap), kErrWrite);
  for (const auto& [read, index] : {std::pair{&Read_Alert_Bms, 3}, std::pair{&Read_Ufold_Bms, 2}}) {
    Bm_Fill(bitmap);
    // The fault is still armed and every read would fail, so an answer of 0 means that none was
    // tried.
    EXPECT_EQ(read(0, index, bitmap), 0);
    EXPECT_THAT(bitmap, Each(0));
  }
  Disarm_Fault();
}

}  // namespace
