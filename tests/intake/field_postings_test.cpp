/*
 * Stores stories with chosen ticker and subject fields and checks the two results of each: the
 * line kept in the story's text and the postings added to the tables of the current pack. The two
 * can differ, because a symbol that no longer fits the line is still posted. The tests read the
 * pack's tables directly, from the counts in cur_pack_hdr, and a rollover starts those tables
 * afresh.
 */
#include <span>

#include "intake/story_state.h"
#include "lifecycle/rollover.h"
#include "store/cur_tables.h"
#include "tests/intake/open_intake.h"

namespace {

using FieldPostings = IntakeTest;

// Each token has a space in front and ends in its own letter, so none is dropped as a duplicate: "
// WXYZA WXYZB" and so on.
std::string Repeated(const std::string& stem, int times) {
  std::string tokens;
  for (int i = 0; i < times; ++i) tokens += ' ' + stem + char('A' + i);
  return tokens;
}

TEST_F(FieldPostings, TakeTheWholeTokensAtTheStartOfATickerField) {
  const std::string long_run = Repeated("WXYZ", 17);  // 102 characters
  // A token counts only when something ends it: " GM IBM" without a line end gives GM alone. The
  // long run takes 102 characters; " ABCD F" brings it to 109, which fits, while " ABCDE F" would
  // make 110, so F is posted but not listed. The last two cases show that reading stops as well:
  // after seven spaces ABC is not taken, after six it is, but GM behind it is not.
  const struct {
    std::string tokens, listed;
    int posted;
  } cases[] = {
      {" F\r\n", " F", 1},
      {" F", "", 0},
      {" \r\n", "", 0},
      {"", "", 0},
      {"   ibm  GM IBM AT&T.\r\n", " IBM GM AT&T", 3},
      {" GM IBM", " GM", 1},
      {" ABCDEF A-B ABC.Z ABCDE.L ABCDE.LL GM, F\r\n", " ABCDE.L F", 2},
      {long_run + " ABCD F\r\n", long_run + " ABCD F", 19},
      {long_run + " ABCDE F\r\n", long_run + " ABCDE", 19},
      {long_run + "       ABC \r\n", long_run, 17},
      {long_run + "      ABC GM\r\n", long_run + " ABC", 18},
  };
  for (const auto& c : cases) {
    // All cases go into the same pack, so only the growth of the count belongs to this one.
    const int before = cur_pack_hdr->syms;
    EXPECT_EQ(Stored_Line(Draft().With(kTickerPart, ":TICKER:" + c.tokens).Store(), ":TICKER:"), c.listed);
    EXPECT_EQ(cur_pack_hdr->syms - before, c.posted) << c.tokens;
  }
}

TEST_F(FieldPostings, ReadATickerByTheRulesOfItsWire) {
  // Feeds 5, 22, 24 and 29 drop these words when they come in capitals, but take "Japan" as a
  // ticker. Feeds 6, 11 and 23 take CANDA even in capitals.
  const std::vector<std::string> topics = {"CANDA", "MARKT", "EUROP", "FREST", "MDEST",
                                           "LABOR", "TAXES", "FORGN", "WNEWS", "JAPAN"};
  // With text_tickers off, a token is listed as it came or dropped. With it on, the exchange is
  // translated: on feed 5 it stands in front, so T.ABC becomes ABC.C and Q.GM becomes GM.O, while
  // on feed 11 it stands behind, so ABC.TO becomes ABC.C and GE.T becomes GE.J.
  const struct {
    std::vector<uint8_t> feeds;
    std::vector<std::string> tokens;
    std::string plain, with_text_tickers;
  } cases[] = {
      {{5, 22, 24, 29}, topics, "", ""},
      {{5, 22, 24, 29}, {"Japan"}, " JAPAN", " JAPAN"},
      {{6, 11, 23}, {"CANDA"}, " CANDA", " CANDA"},
      {{5, 6, 22, 35}, {"T.ABC", "X.DEF", "Q.GM", "GE.L", "F.C"}, " GE.L F.C", " ABC.C DEF GM.O GE F"},
      {{5, 6, 22, 35}, {"AB.CD", "XY.ABC", ".ABC", "T.ABCDEF", "GM.", "F"}, " F", " F"},
      {{11, 40}, {"ABC.TO", "DEF.N", "GM.ZZ", "GE.T", "IBM.L", "F.TOR"}, " IBM.L", " ABC.C DEF GM.O GE.J IBM.L"},
      {{7, 21, 36}, {"ABC.L", "T.ABCDE", "GM.ABCDEF"}, " ABC.L", " ABC T"},
  };
  for (const auto& c : cases) {
    for (const uint8_t feed : c.feeds) {
      for (const bool on : {false, true}) {
        text_tickers = on;
        EXPECT_EQ(Stored_Line(Add_Story({.feed = feed, .tickers = c.tokens}), ":TICKER:"),
                  on ? c.with_text_tickers : c.plain)
            << c.tokens[0] << " on feed " << +feed;
      }
    }
  }
}

TEST_F(FieldPostings, NumberASymbolLocallyUntilTheDictionaryKnowsIt) {
  const auto postings = [] {
    std::vector<std::pair<int, int>> all;
    for (const SYMREF posting : std::span(cur_sym_refs, cur_pack_hdr->syms)) {
      all.emplace_back(posting.sym, posting.story);
    }
    return all;
  };
  Add_Story({.tickers = {"IBM", "GM"}});
  Add_Story({.tickers = {"GM", "GM"}});
  // New symbols count down from -1 in order of appearance, so IBM is -1 and GM is -2. The second
  // story names GM twice but posts it once.
  EXPECT_EQ(postings(), (std::vector<std::pair<int, int>>{{-1, 0}, {-2, 0}, {-2, 1}}));
  ASSERT_EQ(Pack_Rollover(), 0);
  Add_Story({.tickers = {"F", "GM"}});
  // The rollover has put GM into the dictionary as number 1, which is now used directly; F is
  // unknown and starts again at -1. The search has to find GM under both kinds of number.
  EXPECT_EQ(postings(), (std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}}));
  EXPECT_EQ(Find("SYM=(GM)"), (Addresses{{0, 0}, {0, 1}, {1, 0}}));
}

struct Subjects {
  std::string listed;
  std::vector<int> codes;
};

Subjects Post_Subjects(const std::string& tokens) {
  // Taken before the story is stored, so that the loop below sees only the postings of this story.
  const int before = cur_pack_hdr->subj;
  Subjects posted{Stored_Line(Draft().With(kSubjectPart, ":SUBJECT:" + tokens + "\r\n").Store(), ":SUBJECT:"), {}};
  for (int i = before; i < cur_pack_hdr->subj; ++i) posted.codes.push_back(cur_subj_refs[i].code);
  return posted;
}

TEST_F(FieldPostings, PostEachSubjectOnceInTheCodingOfThePack) {
  // The state of the pack picks the coding: AIR is 21035 in state 8 and 13035 in state 7. Subjects
  // that come to the same entry are posted once, as AUTO and AUTM in either order give 21042
  // alone. The line need not keep the order of the tokens, since CORP CPI is listed as CPI CORP,
  // and the codes follow the line.
  const struct {
    uint8_t state, new_mnemonics;
    std::string tokens, listed;
    std::vector<int> codes;
  } cases[] = {
      {8, 0, " air  NOSUCH NONE AERO AIR", " AIR AERO", {21035, 21030}},
      {8, 0, " ", "", {}},
      {8, 0, " AUTO AUTM", " AUTM", {21042}},
      {8, 0, " AUTM AUTO", " AUTM", {21042}},
      {8, 0, " ECON AUTO AIR", " AIR AUTO ECON", {21035, 21040, 35000}},
      {8, 0, " CORP CPI", " CPI CORP", {35211, 21000}},
      {8, 0, " OILP", " EMKT", {52280}},
      {8, 1, " OILP IMCS", " IMCS", {52830}},
      {7, 0, " AIR CSTK IMCS AUTO", " AIR CSTK AUTO", {13035, 12830, 13040}},
      {7, 1, " IMCS", " CSTK", {12830}},
  };
  for (const auto& c : cases) {
    cur_pack_hdr->state = c.state;
    new_mnemonics = c.new_mnemonics;
    const Subjects posted = Post_Subjects(c.tokens);
    EXPECT_EQ(posted.listed, c.listed);
    EXPECT_EQ(posted.codes, c.codes) << c.tokens;
  }
}

TEST_F(FieldPostings, PostASubjectThatNoLongerFitsTheLine) {
  const std::string run =  // 103 characters
      " AERO AIR AUTM AUTP BELG BKRP BKSL BNKC BRAZ BUYB CAN CBMC CHIN COAL COCO COPP CURR DIVD DRUG EMKT IMCS";
  EXPECT_EQ(Post_Subjects(run + " CPI").listed, run + " CPI");
  // " CPI" brings the line to 107 characters and fits, " ECON" would bring it to 108 and does not.
  // Its code 35000 is posted all the same.
  const Subjects posted = Post_Subjects(run + " ECON");
  EXPECT_EQ(posted.listed, run);
  EXPECT_EQ(posted.codes.back(), 35000);
}

// The short cut to a key's last posting must not change the tree, which is saved.
TEST_F(FieldPostings, BuildTheTreeOfAPlainInsertion) {
  const std::string names[] = {"COAL", "AIR", "DRUG", "CPI", "AERO", "DIVD", "BELG"};
  // The three patterns mix repeated, scattered and rising keys. A subject named twice in one story
  // is posted once, so the number of postings per story varies.
  for (int i = 0; i < 60; ++i) Add_Story({.subjects = {names[i % 3], names[i * i % 7], names[i / 9]}});

  const auto order = [](uint16_t i) { return std::pair(cur_subj_refs[i].code, cur_subj_refs[i].story); };
  std::vector<TreeLinks> plain(cur_pack_hdr->subj);
  for (uint16_t added = 1; added < plain.size(); ++added) {
    // Entry 0 is the root and never anyone's child, so a link of 0 can mean that there is no
    // child. The walk starts at the root and goes down until it meets such a link, which then
    // takes the new entry.
    uint16_t root = 0, *link = &root;
    do {
      ASSERT_NE(order(added), order(*link));
      link = order(added) < order(*link) ? &plain[*link].left : &plain[*link].right;
    } while (*link != 0);
    *link = added;
  }
  ASSERT_GT(plain.size(), 120u);
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(Bytes_Of(cur_subj_links[i]), Bytes_Of(plain[i])) << i;
}

}  // namespace
