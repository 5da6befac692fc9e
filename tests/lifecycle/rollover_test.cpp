/*
 * Rolls a small pack whose contents are worked out by hand and compares the written indexes,
 * dictionary and bitmaps byte for byte. Fill_Pack_1() rolls pack 0 first, because its words and
 * its symbol must have their global numbers before pack 1 uses them. Further tests look at what a
 * rollover changes for live sets and open chains, what it waits for, and how it reports tables
 * that disagree.
 */
#include "lifecycle/rollover.h"

#include <gmock/gmock.h>

#include <thread>

#include "lifecycle/saving.h"
#include "platform/thread.h"
#include "search/bitmap_ids.h"
#include "search/query_parser.h"
#include "search/view_sets.h"
#include "store/config.h"
#include "store/cur_tables.h"
#include "store/link_table.h"
#include "store/memory.h"
#include "store/pack_header.h"
#include "store/result_sets.h"
#include "tests/lifecycle/small_ring.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint16_t kNo = 0xFFFF;
constexpr auto& N = Bytes_Of_Numbers;

// Pack 0 makes Z1 and K5 the global words 0 and 1, and M the global symbol 0. Pack 1 is the one to look at.
class Rollover : public SmallRingTest {
 protected:
  Rollover() { Create_Small_Ring(); }

  static void Fill_Pack_1() {
    Open_Database();
    Roll_Pack({{.headline = "Z1 K5", .tickers = {"M"}, .subjects = {"AERO"}}});
    Add_Story(
        {8, 7, {9, 30, 0, 1995, 3, 2}, "X0007 Q22 K5 747 X0003 Q22 X0007", "", {"T", "M"}, {"DRUG", "AERO"}, {0, 1}});
    Add_Story({1, 9, {9, 30, 0, 1995, 3, 1}, "X0003 K5 1990 for Q22 386 Q22 1990 for", "", {"F"}, {"AIR"}, {2, 3}});
    Add_Story({28, 3, {9, 31, 0, 1995, 3, 2}, "K5 K5 1492 X0007", "", {"M", "T"}, {"AERO"}, {3, 1023}});
  }

  // User 1's profiles 1 or 2 but not 1, and his feed slots 0 and 4.
  static void Create_Sets() {
    Numbers profiles{1, 2};
    profiles.resize(16, kNo);
    // Bit n stands for entry n of `profiles`: 0b11 in the first row takes 1 or 2, and 0b01 in the
    // last one excludes 1. Unused entries stay kNo.
    const uint16_t rows[] = {0b11, 0, 0, 0b01};
    const uint8_t feed_slots[] = {0b10001, 0, 0, 0};
    EXPECT_EQ(Create_Cset(1, profiles.data(), rows), 0);
    EXPECT_EQ(Create_Fset(1, feed_slots), 0);
  }
};

std::string Bitmap(char first_stories) { return first_stories + std::string(1023, '\0'); }

// The four numbers of a word are its first story, the position there, the block of its further
// references, and the number of references. X0007 stands in story 0 at 0 and 6 and in story 2 at
// 3, which gives {0, 0, 1, 3}, with stories {0, 2} and positions {6, 3} in block 1, 32 bytes on. A
// word that occurs once, like 386, has kNo for the block.
void Expect_Rolled_Indexes() {
  // Times, symbols and subjects are sorted pairs of key and story. Minute 570 is 9:30, which
  // stories 0 and 1 share, and the pair names only the first. Symbols go by global number, M, T,
  // F, so story 1 with its F comes last.
  constexpr int kHeader = 4404, kCore = 3411776, kOther = 688130;
  // The dictionary counts packs, not occurrences: K5 is in packs 0 and 1, so its count is 2 and
  // its pack bits are 3. Word places are length and offset, so Q22 has 3 bytes at 4, and the four
  // words take the 11 bytes that the header gives. A tree pair names the smaller and the larger
  // child: M has F (2) and T (1).
  Expect_Files_Hold({
      {"ring position", "curperm.np", 0, N({2, 0})},
      {"mark and state", "header.np", kHeader, "\0\x08"s},
      {"counters", "header.np", kHeader + 0xA, N({3, 0, 1, 3, 3, 3, 10, 3, 5, 6, 1, 2, 4, 5, 0})},
      {"days", "header.np", kHeader + 0xD32, N({2, 1954, 0, 1955, 2})},
      {"times", "time.idx", 16384, N({570, 0, 571, 2})},
      {"names", "name.idx", 49152, N({0x0901, 0, 1, 0x031C, 0x0100, 2, 0x0708, 0x0100, 0})},
      {"symbols", "date.idx", 40960, N({0, 0, 0, 2, 1, 0, 1, 2, 2, 1})},
      {"no local symbols", "date.idx", 4 * 40960 + 4096, std::string(4096, '\0')},
      {"subjects", "subj.idx", 57344, N({21030, 0, 21030, 2, 21035, 1, 21386, 0})},

      {"X0003, X0004", "cdict.np", kCore + 3 * 8, N({0, 4, 0, 2, kNo, kNo, kNo, kNo})},
      {"X0007", "cdict.np", kCore + 7 * 8, N({0, 0, 1, 3})},
      {"FOR", "cdict.np", 4 * kCore + 2048 + 13 * 8, N({1, 3, 2, 2})},
      {"stories of X0003", "cdict.np", kCore + 69440, N({1})},
      {"stories of X0007", "cdict.np", kCore + 69440 + 32, N({0, 2})},
      {"stories of FOR", "cdict.np", kCore + 69440 + 64, N({1})},
      {"positions of X0003", "cdict.np", kCore + 1740608, N({0})},
      {"positions of X0007", "cdict.np", kCore + 1740608 + 32, N({6, 3})},
      {"positions of FOR", "cdict.np", kCore + 1740608 + 64, N({8})},

      {"local words", "lgdict.np", kOther, N({0, 3, 6, 10}) + "3867471492"},
      {"K5, Q22, 1990", "lgdict.np", kOther + 64514, N({0, 2, 0, 4, 0, 1, 2, 4, 1, 2, 4, 2})},
      {"386, 747, 1492", "lgdict.np", kOther + 64514 + 24, N({1, 5, kNo, 1, 0, 3, kNo, 1, 2, 2, kNo, 1})},
      {"their stories", "lgdict.np", kOther + 248834, N({1, 2, 2, 0, 0, 1, 1, 0, 1, 0})},
      {"their positions", "lgdict.np", kOther + 445442, N({1, 0, 1, 0, 5, 4, 6, 0, 7, 0})},
      {"their slots", "lgdict.np", kOther + 642050, N({1, 2, 3})},

      {"dictionary header", "glob0.dic", 0, "\0"s + N({30000, 6144, 27000, 3, 0, 4, 0}) + "\1"s + N({11})},
      {"that of the pack before", "glob1.dic", 7, N({1, 0, 2, 0}) + "\1"s + N({4})},
      {"symbol counts", "glob0.dic", 18, N({2, 1, 1, 0})},
      {"symbol packs", "glob0.dic", 12306, "\3\2\2\0"s},
      {"M, T, F", "glob0.dic", 18450, N({0, 0x2D0, 0, 0x340, 0, 0x260})},
      {"symbol tree", "glob0.dic", 43026, N({2, 1, kNo, kNo, kNo, kNo, kNo, kNo})},
      {"subject counts", "glob0.dic", 67602 + 2 * 21030, N({2, 0, 0, 0, 0, 1})},
      {"subject packs", "glob0.dic", 198672 + 21030, "\3\0\0\0\0\2"s},
      {"word counts", "glob0.dic", 264207, N({1, 2, 1, 1, 0})},
      {"word packs", "glob0.dic", 324207, "\1\3\2\2\0"s},
      {"word places", "glob0.dic", 354207, N({2, 0, 2, 2, 3, 4, 4, 7})},
      {"word tree", "glob0.dic", 474207, N({1, 2, kNo, kNo, kNo, 3, kNo, kNo, kNo, kNo})},
      {"Z1, K5, Q22, 1990", "glob0.dic", 594207, "\3621\2375\306221990"},
      {"core counts", "glob0.dic", 729207, N({0, 0, 0, 1, 0, 0, 0, 1, 0})},
      {"core packs", "glob0.dic", 746567, "\0\0\0\2\0\0\0\2\0"s},
  });
}

TEST_F(Rollover, WritesTheSortedIndexesAndTheDictionary) {
  Fill_Pack_1();
  ASSERT_EQ(Pack_Rollover(), 0);
  Expect_Rolled_Indexes();
}

TEST_F(Rollover, WritesTheSameOfAPackThatWasSavedAndLoaded) {
  In_Child([] {
    Fill_Pack_1();
    EXPECT_EQ(Save_DB(0), 0);
  });
  Open_Database();
  ASSERT_EQ(Pack_Rollover(), 0);
  Expect_Rolled_Indexes();
}

TEST_F(Rollover, WritesTheBitmapsAndCountsOfUsersAndSets) {
  const std::string output = In_Child([] {
    Fill_Pack_1();
    Create_Sets();
    EXPECT_EQ(Pack_Rollover(), 0);
  });
  // A row has ten bytes for each of the four packs, so + 10 picks pack 1. The rows of users start
  // at 32 in srcbms.knt and at 1024 in prfbms.knt.
  const auto count_of = [](int row) { return row * 40u + 10; };
  const auto count = [](uint16_t stories) { return N({stories, stories > 0, 0, 0, 0}); };
  // Bit n of a bitmap is story n. The counts respect a user's feeds: user 2 has alerts in stories
  // 1 and 2, but his feeds hold only 0 and 1, so the count is 1. The combination finds stories 0
  // and 1 by profile 1 or 2, and drops 0 for having profile 1.
  Expect_Files_Hold({
      {"feed slots", "src1.idx", 0, Bitmap(0b010) + Bitmap(0) + Bitmap(0b001) + Bitmap(0) + Bitmap(0b100)},
      {"profiles", "alert1.np", 0, Bitmap(0b001) + Bitmap(0b001) + Bitmap(0b010) + Bitmap(0b110)},
      {"users", "user1.bms", 0, Bitmap(0b111) + Bitmap(0b111) + Bitmap(0b011) + Bitmap(0b100) + Bitmap(0)},
      {"their alerts, in any feed", "ualert1.bms", 0, Bitmap(0) + Bitmap(0b011) + Bitmap(0b110) + Bitmap(0b100)},
      {"feed slot 4", "srcbms.knt", count_of(4), count(1)},
      {"user 2", "srcbms.knt", count_of(32 + 2), count(2)},
      {"user 4", "srcbms.knt", count_of(32 + 4), count(0)},
      {"profile 0, which nobody lists", "prfbms.knt", count_of(0), count(1)},
      {"profile 3, in its owner's feeds", "prfbms.knt", count_of(3), count(1)},
      {"alerts of user 1", "prfbms.knt", count_of(1024 + 1), count(2)},
      {"alerts of user 2, in his feeds", "prfbms.knt", count_of(1024 + 2), count(1)},
      {"combination", "../cview1.bms", 0, Bitmap(0b010)},
      {"feed mask", "../cview1.bms", 2 * 0x80000, Bitmap(0b110)},
  });
  EXPECT_THAT(output, testing::ContainsRegex(R"(Write Palerts
Convert_UserBMS\[knt_bm=267, knt_gen=516\] \([0-9]+ secs\)
Convert_UserBMS\[knt_bm=527, knt_gen=516\] \([0-9]+ secs\)
Convert_UserBMS\[knt_bm=532, knt_gen=516\] \([0-9]+ secs\)
Convert_UserBMS\[knt_bm=534, knt_gen=516\] \([0-9]+ secs\)
Convert Local Started!
Rebuild_Gwdict \([0-9]+ sec\)!
Delete_Gwdict \([0-9]+ sec\)!
Add_Gwdict \([0-9]+ sec\)!
Convert_Lword\(nl=3/5\) \[[0-9]+ sec\]!
$)"));
}

TEST_F(Rollover, LiveSetsFollowTheNewPackButAQuerySetDoesNot) {
  Fill_Pack_1();
  Create_Sets();
  PackBitmap packs = {0b1111};
  char text[] = "SYM=(M)";
  QUERYREC query;
  int32_t slot;
  ASSERT_GT(Parse_Query(text, 1, kAllStoriesId, &query, packs, &slot), 0);
  ASSERT_EQ(Pack_Rollover(), 0);
  EXPECT_EQ(uint16_t{cset_tab[0].sums[2].count}, 0xFFFF);
  EXPECT_EQ(uint16_t{fset_tab[0].sums[2].count}, 0xFFFF);

  // This story goes to {2, 0} and would match all three sets. The live ones find it, while the
  // query set keeps its earlier answer, although `packs` has the bit of pack 2.
  Add_Story({.tickers = {"M"}, .profiles = {2}});
  EXPECT_EQ(Stories_Of(kCsetIds.Id(0)), (Addresses{{1, 1}, {2, 0}}));
  EXPECT_EQ(Stories_Of(kFsetIds.Id(0)), (Addresses{{0, 0}, {1, 1}, {1, 2}, {2, 0}}));
  EXPECT_EQ(Stories_Of(kQsetIds.Id(slot)), (Addresses{{0, 0}, {1, 0}, {1, 2}}));
}

TEST_F(Rollover, LogsItsStagesAndMarksTheWordListsWhenAsked) {
  dump_words = 1;
  Fill_Pack_1();
  const std::string own = "--PACK_ROLLOVER--  ", conversion = "--PACK_ROLLOVER(Convert_All)--  ";
  EXPECT_THAT(Log_Entries(), ElementsAre(conversion + "Write Palerts"));

  Write_File("DB.LOG", "");
  verbose = 1;
  ASSERT_EQ(Pack_Rollover(), 0);
  EXPECT_THAT(
      Log_Entries(),
      ElementsAre(own + "Save Rollover", own + "Wait Tlist_Conv", own + "Processing Link Buffer", own + "Convert All",
                  conversion + "Write Palerts", conversion + "Convert_UserBMS", conversion + "Convert_Core",
                  conversion + "Convert_Local", conversion + "Convert_Name", conversion + "Convert_Sym",
                  conversion + "Convert_Subj", conversion + "Wait_Cthread", own + "Write Gdict", own + "Write Header"));
  // The mark ends the part of each pack. gwords.dat starts with one because pack 0 met no word
  // that was global already; in pack 1 only K5 was. The other words stand in the order of their
  // first appearance.
  const std::string mark = "================\r\n";
  EXPECT_EQ(Read_File("gwords.dat"), mark + "K5\r\n" + mark);
  EXPECT_EQ(Read_File("lwords.dat"), "Z1\r\nK5\r\n" + mark + "Q22\r\n747\r\n1990\r\n386\r\n1492\r\n" + mark);
}

TEST_F(Rollover, TakesNoMoreMemoryWithEveryLapAndPassesEmptyPacks) {
  Open_Database();
  const auto lap = [] {
    Roll_Pack({{.headline = "747 386"}});
    Roll_Pack({});
    Roll_Pack({{.headline = "1492"}});
    Roll_Pack({{.headline = "X0001"}});
    return uint64_t{mem_alloc};
  };
  // The first lap may allocate for packs that are new; from then on, reusing a pack must free what
  // it takes. After eight rollovers pack 0 is current and pack 1 is the empty one, so stories are
  // left only in 2 and 3.
  const uint64_t first = lap();
  EXPECT_EQ(lap(), first);
  EXPECT_EQ(Stories_Of(kAllStoriesId), (Addresses{{2, 0}, {3, 0}}));
}

TEST_F(Rollover, HandsOnTheTakeChainsAndCutsThemOffOnePackLater) {
  const auto take = [](const char* key) { return sample::Story{.more = true, .link_key = key}; };
  In_Child([&] {
    Open_Database();
    Roll_Pack({take("old")});
  });
  In_Child([&] {
    Open_Database();
    const STORYADDR second = Add_Story(take("old"));
    // The chain began in a process that has ended, so its last place can only come from the files.
    EXPECT_EQ(Stored_Header(second).ext.ext_prev, (STORYADDR{0, 0}));
    Roll_Pack({take("new")});
  });
  Open_Database();
  // The chain of "old" began in pack 0, and its take in pack 1 does not keep it open past the
  // rollover of pack 1. The chain of "new" began in pack 1 and goes on.
  EXPECT_EQ(link_nodes[0].status, kChainTimedOut);
  EXPECT_EQ(link_nodes[1].status, kChainOpen);
}

TEST_F(Rollover, WaitsForEvaluationsAndReaders) {
  Open_Database();
  for (std::atomic<uint16_t>* count : {&eval_count, &pack_readers}) {
    *count = 1;
    // A rollover that did not wait would return long before the 300 ms are over and find the count
    // still at 1. The thread is joined at the end of the loop body.
    const std::jthread other([=] {
      os::Sleep_Ms(300);
      *count = 0;
    });
    Roll_Pack({});
    EXPECT_EQ(*count, 0);
  }
}

TEST_F(Rollover, SaysWhichTableDoesNotAddUp) {
  const struct {
    void (*spoil)();
    const char* message;
    // Zero where the rollover returns -11. The last case ends the process instead, so its return
    // value is never compared.
    int exit_code = 0;
  } cases[] = {
      {[] { ++cur_pack_hdr->cdbuf; }, "Convert_Core() failed, ndbufs=3,4!"},
      {[] { ++cur_pack_hdr->lgref; }, "Convert_Local() failed, ndrefs=3,4!"},
      {[] { ++cur_pack_hdr->lgdbf; }, "Convert_Local() failed, ndbufs=5,6, ndrefs=6,6!"},
      {[] { cur_story_day[1] = 0; }, "Inconsistency in Convert_Name", 255},
  };
  for (const auto& c : cases) {
    Create_Small_Ring();
    const Outcome outcome = Run_Child([&] {
      Fill_Pack_1();
      c.spoil();
      EXPECT_EQ(Pack_Rollover(), -11);
    });
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("--ERROR--  "s + c.message + '\n'));
  }
}

}  // namespace
