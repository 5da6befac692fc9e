/*
 * Fills a ring of packs with generated wire stories, past two full laps, and compares what the
 * searches find with what arithmetic on the story index predicts. Because the place of a story
 * follows from its index, a test only has to name the range of indexes that should be left. Most
 * stories are added in child processes, so that the next process to open the database sees only
 * what reached the files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "intake/story_state.h"
#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "search/bitmap_ids.h"
#include "services/text.h"
#include "store/cur_tables.h"
#include "store/ring.h"
#include "tests/lifecycle/small_ring.h"
#include "tools/sample/wire.h"
#include "vocab/words.h"

namespace {

constexpr int kPerPack = 150;  // more than the header ring holds

// Wire stories in packs of kPerPack, so that the place of each follows from its index.
class Ring : public SmallRingTest, public testing::WithParamInterface<int> {
 protected:
  Ring() {
    Create_Database(packs_);
    max_pack_stories = kPerPack;
    keep_numbers = 1;
    for (int i = 0; i < int(stories_.size()); ++i) {
      stories_[i].headline = Shared(i) + ' ' + Unique(i) + ' ' + stories_[i].headline;
    }
  }

  // A word that becomes a global one, and one that stays local.
  static std::string Shared(int index) { return Format("Z%d", index / 100); }
  static std::string Unique(int index) { return Format("%dz", 1000 + index); }

  // With four packs, story 610 has gone round once: 610 / 150 is 4, which wraps to pack 0, and the
  // remainder 10 is its place there.
  STORYADDR Place(int index) const { return {uint16_t(index / kPerPack % packs_), uint16_t(index % kPerPack)}; }

  void Add(int first, int end) {
    for (int i = first; i < end; ++i) ASSERT_EQ(Add_Story(stories_[i]), Place(i));
  }

  void Expect_Exactly(int first, int end) {
    const auto those = [&](auto matches) {
      Addresses places;
      for (int i = first; i < end; ++i) {
        if (matches(i)) places.push_back(Place(i));
      }
      return places;
    };
    const auto naming = [&](auto list, const auto& item) {
      return those([&](int i) { return std::ranges::count(stories_[i].*list, item) > 0; });
    };
    ASSERT_EQ(Stories_Of(kAllStoriesId), those([](int) { return true; }));
    for (int i = first; i < end; ++i) Expect_Stored(Place(i), stories_[i]);

    EXPECT_EQ(Stories_Of(kAllStoriesId, 3), those([&](int i) { return stories_[i].feed >= 28; }));
    EXPECT_EQ(Stories_Of(kProfileIds.Id(1)), naming(&sample::Story::profiles, 1));
    EXPECT_EQ(Find("SUBJ=(DRUG)"), naming(&sample::Story::subjects, "DRUG"));
    // Starts at 0 and not at `first`: the unique word of an overwritten story must find nothing,
    // and a shared word only what is left. Z1 covers stories 100 to 199, so without pack 0 it
    // finds 150 to 199.
    for (int asked = 0; asked < end; asked += 71) {
      EXPECT_EQ(Find("KEY=(" + Shared(asked) + ")"), those([&](int i) { return Shared(i) == Shared(asked); }));
      EXPECT_EQ(Find("KEY=(" + Unique(asked) + ")"), those([&](int i) { return i == asked; }));
      for (const std::string& ticker : stories_[asked].tickers) {
        EXPECT_EQ(Find("SYM=(" + ticker + ")"), naming(&sample::Story::tickers, ticker));
      }
    }
  }

  // `turn` counts the rollovers so far.
  void Expect_Survivors(int turn, int end) {
    // The current pack and the packs_ - 1 before it survive. With four packs and five rollovers,
    // pack 1 is current, the oldest turn is 2, and the stories from 300 on must be found.
    const int oldest_turn = std::max(turn + 1 - packs_, 0);
    EXPECT_EQ(cur_pack, turn % packs_);
    EXPECT_EQ(oldest_pack, oldest_turn % packs_);
    Expect_Exactly(oldest_turn * kPerPack, end);
  }

  void Make_Backup_The_Main_Set() {
    setenv("NPDIR", Path("backup").c_str(), 1);
    unsetenv("BACKUP");
  }

  const int packs_ = GetParam(), lap_ = packs_ * kPerPack;
  std::vector<sample::Story> stories_ = sample::Wire_Stories(2 * lap_ + 2 * kPerPack);
};

TEST_P(Ring, KeepsItsNewestStoriesThroughWrapsAndReopenings) {
  const struct {
    int end;
    bool closes_pack;
    int header_ring;
  } visits[] = {{100, false, 128},        {128, false, 128},        {133, false, 409},
                {kPerPack, false, 128},   {lap_, true, 128},        {lap_ + 140, false, 409},
                {lap_ + 310, false, 128}, {2 * lap_ + 1, false, 7}, {2 * lap_ + kPerPack, true, 128}};
  int stored = 0, turn = 0;
  for (const auto& visit : visits) {
    SCOPED_TRACE(visit.end);
    // A full pack rolls only when the next story comes: 150 stories give 149 / 150 = 0 rollovers,
    // and 151 give 1. An explicit Pack_Rollover() adds one more.
    const int last_turn = (visit.end - 1) / kPerPack + visit.closes_pack;
    In_Child([&] {
      HDR_RING = visit.header_ring;
      Open_Database();
      Expect_Survivors(turn, stored);
      Add(stored, visit.end);
      EXPECT_EQ(visit.closes_pack ? Pack_Rollover() : Save_DB(0), 0);
      Expect_Survivors(last_turn, visit.end);
    });
    stored = visit.end;
    turn = last_turn;
  }
  Open_Database();
  Expect_Survivors(turn, stored);
}

TEST_P(Ring, TheBackupSetHoldsTheRolledPacks) {
  Add_Backup_Set();
  const int rolled = lap_ + kPerPack;
  for (const auto& [first, end] : {std::pair{0, 200}, {200, lap_ + 10}, {lap_ + 10, rolled + 20}}) {
    In_Child([&] {
      Open_Database();
      Add(first, end);
      EXPECT_EQ(Save_DB(0), 0);
    });
    In_Child([&] {
      // The Backup set has only the rolled packs: of 200 stories it holds 150, followed by an
      // empty current pack 1. The environment changes in this child alone, so the next round adds
      // to the usual Main set again.
      Make_Backup_The_Main_Set();
      Open_Database();
      Expect_Survivors(end / kPerPack, end - end % kPerPack);
    });
  }
}

TEST_P(Ring, AMirroredCheckpointLetsTheBackupSetCarryOn) {
  Add_Backup_Set();
  In_Child([&] {
    Open_Database();
    Add(0, 140);
    EXPECT_EQ(Save_DB(-1), 0);
    Add(140, 290);
    EXPECT_EQ(Save_DB(-1), 0);
  });
  In_Child([&] {
    Open_Database();
    Expect_Survivors(1, 290);
    EXPECT_EQ(Read_File("backup/header.np", 4404, 1), "\1");
    EXPECT_EQ(Read_File("data/header.np", 4404, 1), std::string(1, '\0'));
    // No story was added since the opening, yet this checkpoint has to make the Backup set
    // complete, although its mark still stood at 1.
    EXPECT_EQ(Save_DB(-1), 0);
  });
  Make_Backup_The_Main_Set();
  Open_Database();
  Expect_Survivors(1, 290);
  Add(290, 310);
  Expect_Survivors(2, 310);
}

// With nine, the row of packs of a dictionary entry has a second byte.
INSTANTIATE_TEST_SUITE_P(Packs, Ring, testing::Values(4, 5, 9));

}  // namespace
