/*
 * Checks which words of a story are posted, at which positions, and in how many blocks. Most tests
 * store a short text and compare Indexed_Words with the words expected. The rules depend on the
 * feed, the line, the subjects and the characters around a word, so the tables pair a text with
 * its feeds. The later tests store the same spellings again and across rollovers, since a word may
 * be new, local or global by then.
 */
#include "intake/skip_lists.h"
#include "intake/story_state.h"
#include "lifecycle/rollover.h"
#include "store/cur_tables.h"
#include "store/user_maps.h"
#include "tests/intake/open_intake.h"
#include "vocab/words.h"

namespace {

using WordIndexer = IntakeTest;

// The text is the whole headline part.
STORYADDR Store_Text(const std::string& text, uint8_t feed = 1) {
  // The header keeps its default headline, so the skip lists do not see this text.
  return Draft({.feed = feed}).With(kHeadlinePart, text).Store();
}

TEST_F(WordIndexer, PostsTheWordsOfTextLinesAtTheirPositions) {
  const std::string longest(120, 'q');
  const struct {
    uint8_t feed;
    std::string text, indexed;
  } cases[] = {
      {1, " .,\r\n- ", ""},
      {1, "The price of AT&T is up, zyxxy\xE9up-up", "price of AT&T up zyxxy up up"},
      {1, longest + " q" + longest + " up", longest + " up"},
      {1, "top\r\nAPTV-one two\r\n\r\n  -- APTV-three\nfour APTV-five", "top four APTV five"},
      {1, "APTV-one\r\ntwo", "APTV one two"},
      {1, "\r\nAPTV-one\r\nAPTV-two", "APTV one"},
      {1, "top\r\n:PAGE: one\r\n PAGE: two", "top PAGE two"},
      {30, "top\r\n(MORE) 10:31\r\nlater\r\nstill", "top"},
      {23, "top\r\n(MORE) next\r\nlater", "top MORE next later"},
      {11, "top\r\nMORE\r\nlater", "top later"},
      // A word that is too long does not begin a line.
      {1, "top\r\nAPTV-one\r\nq" + longest + " two\r\nthree", "top three"},
  };
  for (const auto& c : cases) EXPECT_EQ(Indexed_Words(Store_Text(c.text, c.feed)), c.indexed) << c.text;
}

// The text grows by 3 or 6 bytes at a time, from 1 word to 100, so that its end falls on many
// different offsets. It mixes core words with a local one.
TEST_F(WordIndexer, LosesNoWordOfATextOfAnyLength) {
  std::string text = "up";
  for (int words = 1; words <= 100; ++words, text += words % 3 ? " of" : " zyxxy") {
    ASSERT_EQ(Indexed_Words(Store_Text(text)), text);
  }
}

TEST_F(WordIndexer, LeavesOutTheColumnHeadsOfAPriceTable) {
  // The lines L2 to L7 are left out, and the blank line and the dashes between them do not disturb
  // that.
  const std::string body = "L1\r\nL2\r\n\r\n--\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\n";
  for (const char* subject : {"STPA", "STVAX"}) {
    EXPECT_EQ(Indexed_Words(Add_Story({.headline = "L0", .body = body, .subjects = {subject}})), "L0 L1 L8");
  }
  // The subject must match whole and in capitals: a longer code and one in small letters change
  // nothing.
  EXPECT_EQ(Indexed_Words(Add_Story({.headline = "L0", .body = body, .subjects = {"STPAXY", "stpa"}})),
            "L0 L1 L2 L3 L4 L5 L6 L7 L8");
}

TEST_F(WordIndexer, KeepsOutTheTickersOfEachWireAndPostsThemWhenAsked) {
  // The feeds are grouped by the way they mark a ticker: angle brackets, round ones, or an
  // exchange name in round ones, without or with blanks.
  const std::vector<uint8_t> angle = {11, 40}, round = {5, 6, 22, 25, 30}, tight = {8, 28, 53, 54},
                             spaced = {9, 18, 27};
  const struct {
    std::vector<uint8_t> feeds;
    std::string text, indexed, tickers;
  } cases[] = {
      {angle, "Shares of <ABC.N> rose", "Shares of rose", " ABC"},
      {angle, "Buy <abc.to> now", "Buy now", " ABC.C"},
      {angle, "<ABC> up", "ABC up", ""},
      {angle, "Buy <ABC> <DEF> now", "Buy DEF now", " ABC DEF"},
      {angle, "Buy< ABC> now", "Buy now", " ABC"},
      {angle, "Buy <ABCDEF> <AB1> <XY.TOR> (GM)", "Buy ABCDEF AB1 XY TOR GM", ""},
      {angle, "Buy <ABC.-> one two\r\nthree", "Buy three", " ABC.O"},
      {angle, "top\r\nRtr <ABC>\r\nend", "top end", ""},
      {round, "Profit (XYZ) up", "Profit up", " XYZ"},
      {round, "(XYZ.T) up (T.ABC) down", "up down", " XYZ ABC.C"},
      {round, "Profit (XYZ.TO) up", "Profit up", ""},
      {round, "Profit (ABC) (DEF)", "Profit DEF", " ABC DEF"},
      {round, "Profit (Xyz) (ABCDEF) (GM.ABCDE) (GE", "Profit Xyz ABCDEF GM ABCDE GE", ""},
      {{3}, "Buy (TICKER:IBM) (TICKERS:GM) (TICKER:Ge)", "Buy Ge", ""},
      {tight, "(NYSE:IBM) up (AMEX: GM) (NASDAQNM:GE) (TSE:BCE)", "up TSE", " IBM GM GE BCE"},
      {tight, "NYSE:Ibm) (NYSE:ABCDEF) (NYSE GM)", "NYSE Ibm ABCDEF NYSE GM", ""},
      {spaced, "(NYSE:IBM) (AMEX: GM) (NASDAQ:\r\nGE)", "IBM", " GM GE"},
      {{1, 4, 12, 23, 24}, "Buy <GE> (GM) (NYSE: IBM)", "Buy GE GM NYSE IBM", ""},
  };
  for (const auto& c : cases) {
    for (const uint8_t feed : c.feeds) {
      for (const bool asked : {false, true}) {
        SCOPED_TRACE(c.text + " on feed " + std::to_string(feed));
        // The switch changes just the :TICKER: line. The words that are indexed must be the same
        // in both passes.
        text_tickers = asked;
        const STORYADDR at = Draft({.feed = feed}).With(kHeadlinePart, "").With(kBodyPart, c.text + "\r\n").Store();
        EXPECT_EQ(Indexed_Words(at), c.indexed);
        EXPECT_EQ(Stored_Line(at, ":TICKER:"), asked ? c.tickers : "");
      }
    }
  }
}

TEST_F(WordIndexer, DropsNumberWordsByTheSwitchTheListsAndTheProfilesOfUser0) {
  // The subject list takes "CPI" as written, so the subject "cpi" does not match. The headline
  // list matches "TABLE" whatever its case.
  skipnum_hdl = {1, {{"table", 0}}, nullptr};
  skipnum_sbj = {1, {{"CPI", 0}}, nullptr};
  // A story for one of user 0's profiles loses number words even when keep_numbers is on. It keeps
  // "Q3" and "1st" then, whereas a hit in either list leaves just "1st". A repeat on feed 24 keeps
  // them in spite of the profile.
  User_Profiles[0][15] = 1023;
  const std::string all = "10am Q3 1st 1990S", with_capitals = "Q3 1st", none = "1st";
  const struct {
    bool keep;
    sample::Story story;
    std::string indexed;
  } cases[] = {
      {true, {.subjects = {"cpi"}, .profiles = {1}}, all},
      {false, {}, with_capitals},
      {true, {.profiles = {1023}}, with_capitals},
      {true, {.headline = "TABLE", .profiles = {1023}}, none},
      {false, {.subjects = {"AIR", "CPI"}}, none},
      {true, {.feed = 24, .headline = "RPT: x", .profiles = {1023}}, all},
      {true, {}, all},
  };
  for (const auto& c : cases) {
    keep_numbers = c.keep;
    EXPECT_EQ(Indexed_Words(Draft(c.story).With(kHeadlinePart, all).Store()), c.indexed) << &c - cases;
  }
}

TEST_F(WordIndexer, TreatsASpellingByItsSurroundingsEveryTime) {
  // The word alone is posted; the same word within the second spelling is not.
  const struct {
    std::string word, dropping;
  } cases[] = {{"250", "$250"}, {"251", "1.251"},   {"252", "1,252"},   {"253", "253, "},
               {"254", "254."}, {"30pm", "9:30pm"}, {"500M", "1,500M"}, {"re", "we're"},
               {"T", "isn'T"},  {"won", "won't"},   {"can", "can't"},   {"SUBJECT", "SUBJECT:"}};
  const auto expect_both = [&](bool dropped_first) {
    for (const auto& [word, dropping] : cases) {
      // Both orders are needed: a verdict remembered from one spelling must not be used for the
      // next, whichever comes first.
      for (const bool dropped : {dropped_first, !dropped_first}) {
        EXPECT_EQ(Indexed_Words(Store_Text(dropped ? dropping : word)), dropped ? "" : word) << dropping;
      }
      EXPECT_EQ(Indexed_Words(Store_Text(word + " " + dropping + " up " + word)), word + " up " + word);
    }
    EXPECT_EQ(Indexed_Words(Store_Text("subject: SUBJECT: Subject:")), "subject Subject");
  };

  // The local words of a refused story are taken back, and others get their numbers.
  for (int day = 1; day <= 10; ++day) Add_Story({.time = {9, 30, 0, 1995, 3, uint8_t(day)}});
  // The date table is full after ten days, so this story is refused after its words have been
  // entered.
  ASSERT_EQ(Offer_Story({.time = {9, 30, 0, 1995, 3, 11}, .body = "$250 we're 500M 30pm 254 253 won't T"}), -6);
  expect_both(true);

  // Now they are global words, and in the end local ones again.
  for (const int rollovers : {1, 5}) {
    for (int i = 0; i < rollovers; ++i) ASSERT_EQ(Pack_Rollover(), 0);
    expect_both(rollovers > 1);
    EXPECT_EQ(cur_pack_hdr->gwrd > 0, rollovers == 1);
  }
}

TEST_F(WordIndexer, TellsApartWordsThatAreNearlyAlike) {
  std::string text = "Z0 Z00 Z& Z&& Z&0 ZZ zz";
  // Words of 11 to 16 characters that differ in their first or last one alone, so a comparison
  // that stops short would mix them up.
  for (size_t length = 10; length <= 15; ++length) {
    for (const char c : {'Q', 'X'}) text += ' ' + std::string(length, 'Z') + c + ' ' + c + std::string(length, 'Z');
  }
  // The first round enters the words as new, the second has to find each one again.
  for (int round = 0; round < 2; ++round) EXPECT_EQ(Indexed_Words(Store_Text(text)), text);
}

TEST_F(WordIndexer, TakesABlockForEvery16PostingsOfACoreWordAndEvery2OfAnother) {
  const PACKHDR& pack = *cur_pack_hdr;
  for (int postings = 1; postings <= 35; ++postings) {
    SCOPED_TRACE(postings);
    ASSERT_EQ(Indexed_Words(Store_Text("of market zyxxy")), "of market zyxxy");
    // The first posting needs no block, and each block takes 16 more: postings 2 to 17 need one,
    // 18 to 33 two, 34 and 35 three. For zyxxy a block takes 2, so 35 postings need 17.
    const int blocks = postings < 2 ? 0 : postings < 18 ? 1 : postings < 34 ? 2 : 3;
    EXPECT_EQ(+pack.stptb, blocks);
    EXPECT_EQ(+pack.cdbuf, 2 * blocks);
    EXPECT_EQ(+pack.lgdbf, postings / 2);
  }
  EXPECT_THAT((std::vector<int>{pack.cwrd, pack.lwrd, pack.lgref, pack.gwrd}), testing::ElementsAre(2, 1, 1, 0));
  EXPECT_EQ(+core_refs[8680 + 21].count, 35);
  EXPECT_EQ(Find("KEY=(zyxxy)").size(), 35u);
}

}  // namespace
