// What the random queries cannot see: the packs that are passed over, the counts, and files that fail or are damaged.
#include <gtest/gtest.h>

#include <array>
#include <future>

#include "intake/global_entries.h"
#include "lifecycle/rollover.h"
#include "search/bitmap_ids.h"
#include "search/density.h"
#include "search/field_criteria.h"
#include "search/pack_search.h"
#include "search/query_parser.h"
#include "search/query_sets.h"
#include "services/text.h"
#include "store/pack_header.h"
#include "store/user_maps.h"
#include "tests/support/database.h"
#include "tests/support/faults.h"
#include "vocab/symbols.h"

namespace {

using std::string;
using Stories = std::vector<uint16_t>;

Stories Stories_Set_In(const StoryBitmap& bitmap) {
  Stories stories;
  For_Each_Bit(bitmap, sizeof bitmap, [&](uint16_t story) { stories.push_back(story); });
  return stories;
}

// Only the day changes; year and month stay at the story's defaults, which the queries below take
// to be March 1995.
sample::Story On_March(uint8_t day, sample::Story story) {
  story.time.day = day;
  return story;
}

// Packs 0 and 1 are rolled, 2 is the current one, and 3 has never been used.
class Criteria : public DatabaseTest {
 protected:
  // Each rollover closes the current pack, so the order of these lines decides which pack a story
  // is in. Pack 0 spans March 1 to 4 with nothing on the days between, and no pack covers March 5.
  void SetUp() override {
    Create_Database();
    Open_Database();
    Add_Story(
        On_March(1, {.feed = 1, .headline = "Wheat export K5 Q22", .tickers = {"M"}, .subjects = {"AUTM", "AUTP"}}));
    Add_Story(On_March(4, {.feed = 5, .headline = "Export of wheat Q22 K5", .tickers = {"M", "T"}}));
    Add_Story(On_March(4, {.feed = 8, .headline = "Wheat export K5 Q22 K5", .subjects = {"AUTM"}, .temporary = true}));
    ASSERT_EQ(Pack_Rollover(), 0);
    Add_Story(On_March(6, {.headline = "Oil export Z1", .tickers = {"F"}, .subjects = {"COCO"}}));
    ASSERT_EQ(Pack_Rollover(), 0);
    Add_Story(On_March(8, {.feed = 5, .headline = "Wheat K5 Z7", .tickers = {"T", "A"}, .subjects = {"AUTM", "AUTP"}}));
    Add_Story(On_March(8, {.feed = 8, .headline = "Tariff", .tickers = {"T"}}));
  }

  // Into q_. Answers the packs that are left of `allowed`.
  int Select(string query, uint8_t allowed = 0b1111) {
    PackBitmap packs = {allowed};
    int32_t slot;
    const int count = Parse_Query(query.data(), 1, kAllStoriesId, &q_, packs, &slot);
    EXPECT_EQ(count, Bm_Count(packs, sizeof packs)) << query;
    // Clears away what parsing has made for user 1, so that the many queries do not use up the
    // slots; q_ keeps the parsed query for Search.
    Delete_Owner_Qsets(1);
    return packs[0];
  }

  // With every story number as a candidate.
  Stories Search(uint16_t pack) {
    StoryBitmap bitmap;
    // Every bit is set, so whatever Search_Pack fails to rule out shows up, numbers without a
    // story included.
    Bm_Fill(bitmap);
    const uint16_t count = Search_Pack(pack, &q_, bitmap);
    EXPECT_EQ(count, Bm_Count(bitmap));
    return Stories_Set_In(bitmap);
  }

  QUERYREC q_;
};

// Selection is coarse and may keep a pack without a match: March 2 to 3 keeps pack 0, which has
// stories before and after but none on those days. March 5 falls between packs 0 and 1 and keeps
// none. Bit n stands for pack n.
TEST_F(Criteria, SelectOnlyThePacksThatCanHoldAMatch) {
  const struct {
    const char* query;
    int packs;
    uint8_t allowed = 0b1111;
  } cases[] = {
      {"DATE=(19950302-19950303)", 0b0001},
      {"DATE=(19950305-19950305)", 0},
      {"DATE=(19950304-19950308)", 0b0111},
      {"DATE=(19950304-19950308)", 0b0110, 0b1110},
      {"SYM=(M)", 0b0001},
      {"SYM=(T)", 0b0101},
      {"SYM=(A)", 0b0100},
      {"SYM=(Q)", 0},
      {"SUBJ=(CORP)", 0b0101},
      {"SUBJ=(COCO)", 0b0010},
      {"SUBJ=(AIR)", 0},
      {"KEY=(wheat)", 0b0101},
      {"KEY=(Z1 Z7)", 0b0110},
      {"KEY=(export + K5)", 0b0001},
      {R"(KEY=("export wheat" tariff))", 0b0101},
      {R"(KEY=("oil K5"))", 0},
      {"KEY=(oil - export)", 0b0010},
      {"KEY=(whether)", 0b1111},
      {"SUBJ=(TYP=01)", 0b1111},
      {"KEY=(export) SYM=(T)", 0b0001},
      // A pack number replaces the selection, unless a criterion has found no pack on its own.
      {"SUBJ=(NPK=02) SYM=(M) KEY=(oil)", 0b0100, 0b0001},
      {"SUBJ=(NPK=02) SYM=(Q)", 0},
  };
  for (const auto& [query, packs, allowed] : cases) EXPECT_EQ(Select(query, allowed), packs) << query;
}

TEST_F(Criteria, FindOnlyStoredStoriesAndNoneWithoutACriterion) {
  Select("KEY=(tariff)");
  // Turns the group of tariff into an exclusion. Key_Bitmap then leaves 8192 - 1 = 8191 numbers,
  // all but story 1, and Search_Pack cuts these down to the one stored story among them.
  q_.gexcl[0] = 1;
  StoryBitmap bitmap;
  EXPECT_EQ(Key_Bitmap(2, &q_, bitmap), 8191);
  EXPECT_EQ(Search(2), Stories{0});
  EXPECT_EQ(Search(3), Stories{});

  // Without a criterion the full candidate bitmap must not come back as a result, and the density
  // flag alone does not change that.
  Clear_Query(&q_);
  EXPECT_EQ(Search(0), Stories{});
  q_.flags = kDensityCriterion;
  EXPECT_EQ(Search(0), Stories{});
}

// The two queries with both fields swap the numbers. With NC=002 nothing is found, although NL=001
// alone finds all three stories, so it is NC that decides.
TEST_F(Criteria, NcGoesBeforeNl) {
  Select("SUBJ=(NL=001)");
  EXPECT_EQ(Search(0), (Stories{0, 1, 2}));
  Select("SUBJ=(NL=001) SUBJ=(NC=002)");
  EXPECT_EQ(Search(0), Stories{});
  Select("SUBJ=(NL=002) SUBJ=(NC=001)");
  EXPECT_EQ(Search(0), (Stories{0, 1, 2}));
}

TEST_F(Criteria, CountPostingsAndWords) {
  StoryBitmap bitmap;
  // The answer counts postings, but the bitmap holds stories: story 0 has two subjects in the
  // range and story 2 has one, so 3 postings make 2 stories.
  EXPECT_EQ(Subj_Bitmap(0, 21040, 21049, bitmap), 3);
  EXPECT_EQ(Stories_Set_In(bitmap), (Stories{0, 2}));
  EXPECT_EQ(Subj_Bitmap(2, 21040, 21049, bitmap), 2);
  EXPECT_EQ(Subj_Bitmap(0, 21040, 0xFFFF, bitmap), 0);
  EXPECT_EQ(Date_Range_Bitmap(0, 19950302, 19950303, bitmap), 0);
  EXPECT_EQ(Date_Range_Bitmap(0, 19950302, 19950304, bitmap), 2);
  EXPECT_EQ(Typ_Bitmap(0, 2, bitmap), 0);

  // All four calls add to these counts, one entry for each story number, and each answers how many
  // different words it met. Story 0 gets 2 + 2 from pack 0 and 1 + 2 from the current pack. K5
  // stands twice in story 2 of pack 0 but counts once.
  std::vector<uint32_t> counts(kPackStories);
  EXPECT_EQ(Count_Pack_Core_Refs(0, counts.data()), 2);
  EXPECT_EQ(Count_Pack_Lg_Refs(0, counts.data()), 2);
  EXPECT_EQ(Count_Cur_Core_Refs(counts.data()), 2);
  EXPECT_EQ(Count_Cur_Lg_Refs(counts.data()), 2);
  counts.resize(4);
  EXPECT_EQ(counts, (std::vector<uint32_t>{2 + 2 + 1 + 2, 2 + 2 + 1, 2 + 2, 0}));
}

TEST_F(Criteria, ASourceIsEveryFeedOfThatName) {
  Feed_Name[2] = Feed_Name[5] = Feed_Name[8] = "Xy";  // the first of them has no slot
  Select("SUBJ=(SRC=xY)");
  EXPECT_EQ(Search(0), (Stories{1, 2}));
  EXPECT_EQ(Search(2), (Stories{0, 1}));
  // The failing read is that of feed 5, so its story 1 is lost, while feed 8 is still looked up.
  Arm_Fault({{os::FileOp::kRead}, "src0.idx"});
  EXPECT_EQ(Search(0), Stories{2});
}

TEST_F(Criteria, WhicheverReadFailsNothingIsFoundAndNoLockStaysHeld) {
  const std::pair<const char*, Stories> cases[] = {
      {"SYM=(M)", {0, 1}},
      {"SUBJ=(AUTO)", {0, 2}},
      {"KEY=(wheat + K5 - of)", {0, 2}},
      {R"(KEY=("wheat export K5 Q22"))", {0, 2}},
      {"SUBJ=(NC=001)", {0, 1, 2}},
      {"SUBJ=(NL=001)", {0, 1, 2}},
  };
  for (const auto& [query, expected] : cases) {
    Select(query);
    // A first run with nothing failing counts the reads; the loop below then makes each of them
    // fail in turn.
    Arm_Fault({{os::FileOp::kRead}, "", 0});
    EXPECT_EQ(Search(0), expected) << query;
    const int reads = Disarm_Fault();
    EXPECT_GT(reads, 0) << query;
    for (int nth = 1; nth <= reads; ++nth) {
      Arm_Fault({{os::FileOp::kRead}, "", nth});
      EXPECT_EQ(Search(0), Stories{}) << query << ", read " << nth;
      // Run on another thread, which a lock left held by this one would block. The fault is spent,
      // so the full result is due again.
      EXPECT_EQ(std::async(std::launch::async, [&] { return Search(0); }).get(), expected) << query << ", read " << nth;
    }
  }
}

TEST_F(Criteria, ARunOfPostingsEndsWhereItIsDamaged) {
  // The first posting of each word, in story 0, stands in its head.
  for (const auto& [second, third] : {std::pair<uint16_t, uint16_t>{1, 0}, {1, 8192}, {1, 0xFFFF}}) {
    SCOPED_TRACE(third);
    for (const int block : {0, 1}) {
      // Overwrites the second and third posting of two words. The second is story 1; the third
      // goes back to 0 or lies past the last story number, 8191, so the run ends there and story 2
      // drops out of the results.
      Patch_File("data/cdict.np", 0x10F40 + 32 * block, Bytes_Of(std::array{second, third}));
    }
    Select("KEY=(wheat)");
    EXPECT_EQ(Search(0), (Stories{0, 1}));
    Select(R"(KEY=("wheat export"))");
    // Story 1 has both words but in the other order, so the phrase is left with story 0.
    EXPECT_EQ(Search(0), Stories{0});
    Select("SUBJ=(NC=001)");
    EXPECT_EQ(Search(0), (Stories{0, 1}));
  }
}

TEST_F(Criteria, TheCurrentPackIsSearchedForASymbolUnderItsGlobalNumberFirst) {
  // Its first story was posted under the local number of "A", and the next one under its global number.
  char ticker[] = "A";
  const uint32_t code = Encode_Symbol(ticker);
  ASSERT_GE(Add_Gsym(code, 0), 0);
  Add_Story(On_March(8, {.headline = "Tariff", .tickers = {"A"}}));
  StoryBitmap bitmap;
  EXPECT_EQ(Sym_Bitmap(2, code, bitmap), 1);
  EXPECT_EQ(Stories_Set_In(bitmap), Stories{2});
}

using FullSymbolTable = DatabaseTest;

TEST_F(FullSymbolTable, LeavesSymbolsLocalThatAreFoundAlsoOnceTheyHaveBecomeGlobal) {
  constexpr int kPerStory = 20;
  // Writes n in base 26 as three letters: 1000 is 1 * 676 + 12 * 26 + 12, which gives BMM.
  const auto ticker = [](int n) { return Format("%c%c%c", 'A' + n / 676, 'A' + n / 26 % 26, 'A' + n % 26); };
  // Takes the tickers from first up to, but not including, end. Each story takes a full twenty, so
  // the distance has to be a multiple of 20.
  const auto roll_pack = [&](int first, int end) {
    for (int n = first; n < end;) {
      sample::Story story;
      while (story.tickers.size() < kPerStory) story.tickers.push_back(ticker(n++));
      Add_Story(story);
    }
    ASSERT_EQ(Pack_Rollover(), 0);
  };
  Create_Database();
  Open_Database();
  // The table has 6144 slots. The first thousand are free again when the last of these packs is rolled.
  for (int i = 0; i < 9; ++i) roll_pack(i < 5 ? 0 : 1000, std::min(i + 1, 7) * 1000);
  // The seventh pack, in place 2 of the ring, brought the tickers up to 7000, so 856 found no slot
  // and stayed local. The ninth, in place 0, replaced the last pack that had the first thousand,
  // and its own 6000 all fit.
  ASSERT_EQ(pack_hdr[2]->lsym, 7000 - 6144);
  ASSERT_EQ(pack_hdr[0]->lsym, 0);

  for (int n = 1000; n < 7000; n += 7) {
    // The last three packs all begin with ticker 1000, so a ticker has the same story number in
    // each: 1020 is in story 1.
    const uint16_t story = (n - 1000) / kPerStory;
    ASSERT_EQ(Find(Format("SYM=(%s)", ticker(n).c_str())),
              (std::vector<STORYADDR>{{2, story}, {3, story}, {0, story}}));
  }
}

}  // namespace
