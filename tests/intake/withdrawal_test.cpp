/*
 * Checks that a refused story leaves nothing behind, whatever the stage at which it fails. Doomed
 * puts something into many tables at once, and the tests have it refused for its length, a failed
 * write or a full table. Expect_No_Trace then stores another story under the freed number and
 * queries for the words, symbols and subjects of the first. The last test compares the whole
 * contents of a pack filled with and without refusals in between.
 */
#include <filesystem>
#include <span>

#include "intake/story_state.h"
#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "services/text.h"
#include "store/cur_tables.h"
#include "tests/intake/open_intake.h"
#include "tests/support/faults.h"
#include "tools/sample/wire.h"

namespace {

using sample::Story;
using Withdrawal = IntakeTest;

DBTIME On_Day(int day) { return {9, 30, 0, 1995, 3, uint8_t(day)}; }

// After this the pack refuses a later date, and does so only when all of the story has been posted.
constexpr int kLastDay = 10;
// Ten dates fill the table. A story of the tenth day is still accepted afterwards, one of the
// eleventh is not.
void Fill_Date_Table() {
  for (int day = 1; day <= kLastDay; ++day) Add_Story({.time = On_Day(day)});
}

// The words, the <TXT> in the headline, the tickers, subjects, profile and chain key each leave
// their mark in a different place, so a forgotten one can show up.
Story Doomed(std::string body = "") {
  return {.feed = 11,
          .headline = "Doomed zyxxy of <TXT>",
          .body = body,
          .tickers = {"IBM", "DOOM"},
          .subjects = {"AIR", "ECON"},
          .profiles = {1},
          .more = true,
          .link_key = "doomed"};
}

// The next story takes the number, and nothing else, of the refused one.
void Expect_No_Trace() {
  const uint16_t number = cur_pack_hdr->stor;
  const Story story{.headline = "Innocent words", .tickers = {"GM"}, .subjects = {"COAL"}};
  // A posting left over from the refused story would now count for this one, since both have the
  // same number.
  const STORYADDR at = Add_Story(story);
  EXPECT_EQ(at, (STORYADDR{0, number}));
  Expect_Stored(at, story);
  EXPECT_EQ(Indexed_Words(at), "Innocent words");
  // The queries run against the tables of the current pack first and, after the rollover, against
  // those of the finished pack.
  for (const bool rolled : {false, true}) {
    ASSERT_EQ(rolled ? Pack_Rollover() : 0, 0);
    for (const char* query : {"KEY=(zyxxy)", "KEY=(doomed)", "SYM=(IBM)", "SYM=(DOOM)", "SYM=(TXT)", "SUBJ=(AIR)"}) {
      // Earlier stories may have IBM too, so the result need not be empty; it must just not
      // contain this address.
      EXPECT_THAT(Find(query), testing::Not(testing::Contains(at))) << query;
    }
    for (const char* query : {"KEY=(innocent)", "SYM=(GM)", "SUBJ=(COAL)"}) EXPECT_EQ(Find(query), Addresses{at});
    Expect_Stored(at, story);
  }
}

TEST_F(Withdrawal, FollowsATextThatIsTooLong) {
  ASSERT_EQ(Offer_Story(Doomed(std::string(0xF800, '-'))), -19);
  Expect_No_Trace();
}

TEST_F(Withdrawal, FollowsATextThatItsOwnTickersMakeTooLong) {
  text_tickers = 1;
  std::string tickers;
  for (char c = 'A'; c < 'K'; ++c) tickers += Format(" x <WXYZ%c>", c);
  // The body is sized to fit exactly: 28 for the labels, 25 for the headline with its line ends,
  // and 18 for " IBM DOOM" and " AIR ECON". The tickers found in the text then push it over the
  // limit.
  ASSERT_EQ(Offer_Story(Doomed(tickers + Noise(0xF7FF - 28 - 25 - 18 - tickers.size()))), -19);
  EXPECT_EQ(+cur_pack_hdr->syms, 0);
  Expect_No_Trace();
}

TEST_F(Withdrawal, FollowsAFailedWrite) {
  const Story first{.body = Noise(40000), .tickers = {"IBM"}};
  Add_Story(first);
  Arm_Fault({.ops = {os::FileOp::kWrite}});
  // The offer names {0,0} as the older version, so the link in that story's header is among the
  // things to be taken back; it is checked at the end.
  EXPECT_EQ(Offer_Story(Doomed(Noise(40000)), nullptr, {0, 0}), -5);
  Disarm_Fault();
  Expect_No_Trace();
  Expect_Stored({0, 0}, first);
  EXPECT_EQ(Stored_Header({0, 0}).link.link_next, kNoStory);
}

TEST_F(Withdrawal, FollowsAFullTableWhenThePackIsNotRolledOver) {
  std::string many_words;
  // 9800 new words of 6 bytes make 58800 bytes. That stays below the limit for a text, so the
  // refusal comes from a table and not from the length.
  for (int i = 0; i < 9800; ++i) many_words += Format("Z%04d ", i);
  ASSERT_EQ(Offer_Story(Doomed(many_words)), -6);
  Expect_No_Trace();
}

using WithdrawalAcrossOpens = DatabaseTest;

TEST_F(WithdrawalAcrossOpens, FollowsACheckpointThatSavedPartOfTheStory) {
  Create_Database();
  In_Child([] {
    Open_Database();
    Fill_Date_Table();
    Story story = Doomed();
    story.time = On_Day(kLastDay + 1);
    EXPECT_EQ(Offer_Story(story), -6);
    // The save comes after the refusal, and the child closes nothing here. The parent has to start
    // from what is in the files.
    EXPECT_EQ(Save_DB(0), 0);
  });
  Open_Database();
  Expect_No_Trace();
}

// All that is in use of the current pack's tables, and its texts.
std::string Pack_Contents() {
  // The header goes in whole, so a counter that is off by one already makes a difference. The
  // tables go in up to their counters, and what lies beyond them does not count.
  const PACKHDR& pack = *cur_pack_hdr;
  std::string bytes = Bytes_Of(pack);
  const auto add = [&](const auto* table, size_t entries) {
    bytes.append(reinterpret_cast<const char*>(table), entries * sizeof *table);
  };
  add(cur_sym_refs, pack.syms), add(cur_sym_links, pack.syms);
  add(cur_lsym_keys, pack.lsym), add(cur_lsym_links, pack.lsym);
  add(cur_subj_refs, pack.subj), add(cur_subj_links, pack.subj);
  add(lword_text, pack.lbyte), add(lword_links, pack.lwrd), add(lwref, pack.lwrd);
  for (const WordKind kind : {kCoreKind, kLgKind}) {
    const WordPostings words = Cur_Postings(kind);
    add(words.heads, words.head_count), add(words.last, words.head_count), add(words.chain, *words.blocks_used);
    for (const WORDREF& head : std::span(words.heads, words.head_count)) {
      For_Each_Cur_Run(kind, head, [&](const uint16_t* stories, const uint16_t* positions, int n) {
        add(stories, n), add(positions, n);
        return true;
      });
    }
  }
  for (uint16_t story = 0; story < pack.stor; ++story) bytes += Stored_Text({cur_pack, story});
  return bytes;
}

TEST_F(WithdrawalAcrossOpens, LeavesThePackAsIfNoStoryHadBeenRefused) {
  const std::vector<Story> stories = sample::Wire_Stories(400);
  std::string contents[2];
  for (const bool with_refusals : {false, true}) {
    // Empties the working directory, so the test must run in one of its own. The result of the
    // round before has been read by then.
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry);
    Create_Database();
    In_Child([&] {
      Open_Database();
      for (int i = 0; i < 100; ++i) Add_Story(stories[i]);  // so that there are global words and symbols
      ASSERT_EQ(Pack_Rollover(), 0);
      Fill_Date_Table();
      for (int i = 100; i < 250; ++i) {
        // For an even i the refused story is the one accepted right after it; for an odd i it is
        // another one, from 250 to 399, whose words may be new to the pack.
        Story refused = stories[i + i % 2 * 150], taken = stories[i];
        refused.time = On_Day(kLastDay + 1);
        // Each fifth story is too long and answers -19. The others fail at their date and answer
        // -6.
        if (i % 5 == 0) refused.body.resize(0xF800, '-');
        ASSERT_TRUE(!with_refusals || Offer_Story(refused) == (i % 5 == 0 ? -19 : -6));
        // Saves at 147, 196 and 245, in both rounds, right after a refusal where there is one.
        ASSERT_EQ(i % 49 == 0 ? Save_DB(0) : 0, 0);
        taken.time = On_Day(kLastDay);
        ASSERT_EQ(Add_Story(taken).pack, 1);
      }
      Write_File("contents", Pack_Contents());
    });
    contents[with_refusals] = Read_File("contents");
  }
  // Makes sure that the comparison is not one of two empty results.
  ASSERT_GT(contents[0].size(), 100000u);
  EXPECT_TRUE(contents[0] == contents[1]);
}

}  // namespace
