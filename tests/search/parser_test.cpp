/*
 * Pins down the query language in two layers. WordParser feeds word expressions to
 * Parse_Search_Words and reads the resulting record back as a short notation, or compares it byte
 * for byte with the stored form. QueryParser feeds whole queries to Parse_Query, which also
 * narrows a pack bitmap and creates a set, and looks at the record, the bitmap and the slot
 * together. Both fixtures keep the record as a member, so an expectation on it concerns the latest
 * parse.
 */
#include <gtest/gtest.h>

#include <array>

#include "search/bitmap_ids.h"
#include "search/query_parser.h"
#include "services/text.h"
#include "store/pack_header.h"
#include "store/user_maps.h"
#include "tests/support/database.h"
#include "tests/support/faults.h"
#include "vocab/words.h"

namespace {

using std::string;

string Times(int count, const string& piece) {
  string text;
  while (count-- > 0) text += piece;
  return text;
}

// ---- The word expression. ABOUT, AFTER and ALL are the common words 0 to 2; K5, Q22 and Q333 have no word id, and
// are coded in a byte for each character.

class WordParser : public DatabaseTest {
 protected:
  void SetUp() override {
    Create_Database();
    Open_Database();
  }

  int Parse(string text) {
    // Clearing first keeps groups and terms of the previous text out of the result.
    Clear_Query(&q_);
    return Parse_Search_Words(text.data(), &q_);
  }

  // Common word n is "cn" and new word n "#n". A phrase is "[word@position .../positions]", behind the plain terms.
  string Parsed(const string& text) {
    if (Parse(text) != 0) return "rejected";
    // New words have negative ids from -1 down, so ~id numbers them from 0: -1 is "#0" and -3 is
    // "#2". Common words begin at 8680.
    const auto name = [](int id) { return id < 0 ? Format("#%d", ~id) : Format("c%d", id - 8680); };
    string shown;
    for (int group = 0; group < q_.ngroup; ++group) {
      if (group > 0) shown += q_.gexcl[group] ? "- " : "+ ";
      const TermRun terms = q_.gterm[group], phrases = q_.gphrase[group];
      for (int i = terms.first; i < terms.first + terms.count; ++i) shown += name(q_.term[i]) + ' ';
      for (int i = phrases.first; i < phrases.first + phrases.count; ++i) {
        shown += '[';
        // Phrase words fill the term array from its end downwards while plain terms fill it from
        // the start, so the words of a phrase are read with a falling slot.
        for (int slot = q_.phrase[i].first; slot > q_.phrase[i].first - q_.phrase[i].count; --slot) {
          shown += name(q_.term[slot]) + Format("@%d ", q_.phoff[slot]);
        }
        shown += Format("/%d] ", q_.phlen[i]);
      }
    }
    shown.pop_back();
    return shown;
  }

  QUERYREC q_;
};

TEST_F(WordParser, ReadsGroupsWordsAndPhrases) {
  // Words such as "the" and numbers get no term, but inside a phrase they still take a position:
  // "all the K5 and" has K5 at 2 and length 4. A new word gets a new number at each occurrence. An
  // apostrophe inside a word splits it, so "can't" takes positions 1 and 2 and moves "about" to 3.
  // A phrase of one bare word becomes a plain term, while a blank or comma within the quotes keeps
  // it a phrase, even one without any words. A plus sign counts as an operator only when it stands
  // alone.
  const std::pair<string, string> cases[] = {
      {"  about  After ", "c0 c1"},
      {R"(about "after all" K5 + "all the K5 and" - all + about)", "c0 #0 [c1@0 c2@1 /2] + [c2@0 #1@2 /4] - c2 + c0"},
      {"the about 25 said 1990S 5th", "c0"},
      {"A&B x-ray +all", "#0 #1 #2"},
      {R"("about" "" "the")", "c0"},
      {R"("about,")", "[c0@0 /1]"},
      {R"(" the about-after; + 5th all ")", "[c0@1 c1@2 c2@4 /5]"},
      {R"("all can't about K5's")", "[c2@0 c0@3 #0@4 /6]"},
      {R"("all 'about")", "[c2@0 c0@1 /2]"},  // no word in front of the apostrophe
      {R"("K5 ''about'" + "'all")", "[#0@0 c0@1 /2] + [c2@0 /1]"},
      {R"(about + " " "the ")", "c0 + [/0] [/1]"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Parsed(text), expected) << text;
  // The setting is global, so it comes after the cases that need it off. Now 5th and 1990S are
  // words, but the pure number 25 still only takes a position.
  keep_numbers = 1;
  EXPECT_EQ(Parsed(R"(5th "25 1990S all")"), "#0 [#1@1 c2@2 /3]");
}

TEST_F(WordParser, RejectsWhatIsMalformed) {
  // A group left without terms is an error, as in "all - the", and so is a phrase that begins with
  // a dropped word. Outside quotes, punctuation, tabs and bytes beyond ASCII are not accepted
  // either.
  for (const char* text : {"", "the", "+ all", "- all", "all +", "all - the", "all + - about", "the + all",
                           "all, about", "all's", "all\tabout", "caf\xE9", R"(all "about after)", R"("the all")",
                           R"(all "the and")", R"(ab"ou"t)", R"(all about")", R"("all "about" after")", R"(all """)"}) {
    EXPECT_EQ(Parse(text), -1) << text;
  }
}

TEST_F(WordParser, AcceptsUpToEachLimitAndNoMore) {
  // Each pair crosses one limit and stays within the others. The text may have 728 characters, and
  // plain and phrase words share 80 term slots. The blank inside "all " keeps it a phrase; without
  // it, it would become a plain term. The new words share 240 bytes: 48 times 5 just fits, 47
  // times 5 plus 3 plus 3 is 241. A phrase may be 255 positions long, and a dropped word at its
  // end counts too.
  const struct {
    const char* what;
    string within, beyond;
  } cases[] = {
      {"characters", Times(725, " ") + "all", Times(726, " ") + "all"},
      {"word length", Times(120, "q"), Times(121, "q")},
      {"groups", Times(3, "all + ") + "all", Times(4, "all + ") + "all"},
      {"terms", Times(80, "all "), Times(81, "all ")},
      {"terms with phrase words", Times(78, "all ") + R"("of all")", Times(79, "all ") + R"("of all")"},
      {"phrases", Times(40, R"("all " )"), Times(41, R"("all " )")},
      {"new words", Times(60, "K5 "), Times(61, "K5 ")},
      {"their bytes", Times(48, "Z4444 "), Times(47, "Z4444 ") + "Q22 Q22"},
      {"positions", Format("\"of %sall\"", Times(253, "a ").c_str()), Format("\"of %sall\"", Times(254, "a ").c_str())},
      {"positions, the last one dropped", Format("\"of all %s\"", Times(253, "a ").c_str()),
       Format("\"of all %s\"", Times(254, "a ").c_str())},
  };
  for (const auto& [what, within, beyond] : cases) {
    EXPECT_EQ(Parse(within), 0) << what;
    EXPECT_EQ(Parse(beyond), -1) << what;
  }
}

TEST_F(WordParser, TheRecordIsKeptByteForByte) {
  ASSERT_EQ(Parse(R"(K5 about - "all the Q22" K5)"), 0);
  // Whatever is not put below has to be zero in the record.
  string expected(776, '\0');
  const auto put = [&](size_t offset, const string& bytes) { expected.replace(offset, bytes.size(), bytes); };
  put(0x002, "\1");
  put(0x005, Bytes_Of(std::to_array<uint16_t>({3, 7, 2, 5, 2, 1})));
  // The second K5 is -3, not -2, because Q22 in the phrase was numbered before it.
  put(0x011, Bytes_Of(std::to_array<int16_t>({-1, 8680, -3})));
  // Slots 78 and 79 are the last two: "all" was read first and is in 79, Q22 follows in 78.
  put(0x011 + 2 * 78, Bytes_Of(std::to_array<int16_t>({-2, 8682})));
  put(0x0B1, "\3");
  put(0x0D9 + 78, "\2");
  put(0x129, {79, 2});
  put(0x179, {0, 0, 0, 1});
  put(0x181, {0, 2, 2, 1});
  // Word k occupies the bytes from entry k up to entry k + 1, so three words need four offsets: K5
  // is 0 to 2, Q22 is 2 to 5, the second K5 is 5 to 7.
  put(0x189, Bytes_Of(std::to_array<uint16_t>({0, 2, 5, 7})));
  put(0x203, "\2375\30622\2375");

  ASSERT_EQ(Write_Query_Record(&q_, 1023), 0);
  // Records are stored by slot, 776 bytes each, and 1023 * 776 = 793848.
  EXPECT_EQ(Read_File("query.dat", 793848, 776), expected);
  QUERYREC read;
  EXPECT_EQ(Read_Query_Record(&read, 1023), 0);
  EXPECT_EQ(Bytes_Of(read), expected);

  Arm_Fault({{os::FileOp::kRead, os::FileOp::kWrite}, "query.dat", 1, Fault::kFailFromThenOn});
  EXPECT_EQ(Write_Query_Record(&q_, 0), -5);
  EXPECT_EQ(Read_Query_Record(&read, 0), -4);
}

// ---- The clauses

class QueryParser : public DatabaseTest {
 protected:
  // Neither a slot nor an error code, so finding it afterwards shows that no slot was written.
  static constexpr int32_t kUntouched = 7777;
  static constexpr uint16_t kOldUser = 2;

  void SetUp() override {
    Create_Database();
    Write_File("SUBJX000.LST",
               "!number_elements=6\r\n!fixed_size=5\r\n!max_var_size=4\r\n!version=3.00.0\r\n"
               "21035=AIR\r\n21?\?\?=CORP\r\n52280=EMKT\r\n655?\?=HIGH\r\n65534=LAST\r\n162?\?=NOAM\r\n");
    Open_Database();
    Set_Bit(old_subj_users, kOldUser);
    // This one story puts "wheat" in pack 0 and nowhere else.
    Add_Story({.headline = "Wheat"});
  }

  int Parse(string text, uint16_t user = 1, uint16_t base = kAllStoriesId) {
    packs_[0] = 0b1111;
    slot_ = kUntouched;
    return Parse_Query(text.data(), user, base, &q_, packs_, &slot_);
  }

  QUERYREC q_;
  PackBitmap packs_ = {};
  int32_t slot_;
};

TEST_F(QueryParser, FillsTheSharedFieldsFromTheSubjectClause) {
  constexpr int kNo = 0xFFFF;
  const struct {
    const char* text;
    uint16_t user;
    // The first range is from the list written in SetUp, the second from the older table; kNo
    // marks a range without a match. The other criteria reuse these fields: SRC is read as
    // hexadecimal, so 1c is 28, while NC goes to lo1 and NL to hi1 under one flag and may be given
    // together.
    std::array<int, 5> expected;  // flags, lo1, hi1, lo2, hi2
  } cases[] = {
      {"SUBJ=(air)", 1, {0x04, 21035, 21035, 13035, 13035}},
      {"SUBJ=(CORP)", 1, {0x04, 21000, 21999, 13000, 13999}},
      {"SUBJ=(NOAM)", 1, {0x04, 16200, 16299, 16200, 16399}},
      {"SUBJ=(LAST)", 1, {0x04, 65534, 65534, kNo, kNo}},
      {"SUBJ=(EMKT)", 1, {0x04, 52280, 52280, kNo, kNo}},
      {"SUBJ=(OILP)", 1, {0x04, kNo, kNo, 13469, 13469}},
      {"SUBJ=(EMKT)", kOldUser, {0x04, 52280, 52280, 13469, 13469}},
      {"SUBJ=(oilp)", kOldUser, {0x04, 52280, 52280, 13469, 13469}},
      {"SUBJ=(IMCS)", kOldUser, {0x04, kNo, kNo, 12830, 12830}},
      {"SUBJ=(src=1c)", 1, {0x10, 28}},
      {"SUBJ=(TYP=1 )", 1, {0x20, 1}},
      {"SUBJ=(NPK=03)", 1, {0x40, 3}},
      {"SUBJ=(NC=120)", 1, {0x80, 120}},
      {"SUBJ=(NL=7  )", 1, {0x80, 0, 7}},
      {"SUBJ=(NL=007)SUBJ=(NC=120)", 1, {0x80, 120, 7}},
  };
  for (const auto& [text, user, expected] : cases) {
    EXPECT_GE(Parse(text, user), 0) << text;
    EXPECT_EQ((std::array<int, 5>{q_.flags, q_.lo1, q_.hi1, q_.lo2, q_.hi2}), expected) << text << " of user " << user;
  }

  // Only the older table has it, which is not enough for a user whose mnemonics are translated.
  EXPECT_EQ(Parse("SUBJ=(AERO)"), 0);
  EXPECT_EQ(Parse("SUBJ=(AERO)", kOldUser), -1);

  pack_state = kBuiltinSubjectsState;
  // In this state the written list is not consulted, so AIR has its older range only.
  EXPECT_EQ(Parse("SUBJ=(AIR)"), 0);
  EXPECT_EQ((std::array<int, 4>{q_.lo1, q_.hi1, q_.lo2, q_.hi2}), (std::array{kNo, kNo, 13035, 13035}));
}

TEST_F(QueryParser, TakesClausesInAnyOrderAndTheLastDateAndSymbol) {
  // The first KEY is never closed and is skipped up to the next clause, whereas a second complete
  // KEY would be an error.
  EXPECT_EQ(Parse("  SYM=(X)KEY=(skipped DATE=(19940101-19940102)KEY=(all)SUBJ=(AIR)SYM=(a)  DATE=(19950301-19950301)"),
            0);
  // The symbol was given as a small "a", but 33 is the code of "A" less 32, so it is folded to a
  // capital.
  EXPECT_EQ((std::array<uint32_t, 5>{q_.flags, q_.dfrom, q_.dto, q_.symcode, q_.nterm}),
            (std::array<uint32_t, 5>{0x0F, 19950301, 19950301, 33 << 20, 1}));
}

TEST_F(QueryParser, AnErrorLeavesNoCriterionAndTouchesNothingElse) {
  // clang-format off
  const char* const texts[] = {
      "key=(wheat)", "KEY=wheat", "KEY=(wheat", "KEY=(wheat) x", "KEY=(wheat))", "\tKEY=(wheat)", "KEY=()",
      "KEY=(wheat) KEY=(oil)",
      "DATE=(19950301)", "DATE=(19950301 19950302)", "DATE=(1995030-119950302)", "DATE=(19950301-199503021)",
      "DATE=(00000000-19950301)", "DATE=(19950302-19950301)", "DATE=(19950301-xxxxxxxx)",
      "SYM=()", "SYM=(ABCDEF)", "SYM=(ABC.X)",
      "SUBJ=()", "SUBJ=(QQQQ)", "SUBJ=(HIGH)", "SUBJ=(ABCDEF)", "SUBJ=(NPK=001)", "SUBJ=(NPK=1)", "SUBJ=(NPK=01",
      "SUBJ=(NPK=04)", "SUBJ=(NPK=-1)", "SUBJ=(SRC=ZZ)", "SUBJ=(TYP=02)", "SUBJ=(NC=000)", "SUBJ=(NL=abc)",
      "SUBJ=(AIR) SUBJ=(AIR)", "SUBJ=(NPK=01) SUBJ=(SRC=1C)", "SUBJ=(NPK=00) SUBJ=(NC=100)",
      "SUBJ=(NL=001) SUBJ=(TYP=01)", "SUBJ=(NC=001) SUBJ=(NC=002)"};
  // clang-format on
  for (const char* text : texts) {
    EXPECT_EQ(Parse(text), -1) << text;
    // A syntax error is found before packs are narrowed or a slot is written, unlike a failure of
    // the creation itself, which leaves its code in the slot.
    EXPECT_EQ((std::array<int, 3>{q_.flags, packs_[0], slot_}), (std::array{0, 0b1111, kUntouched})) << text;
  }
}

TEST_F(QueryParser, CreatesASetOnlyWhenAPackIsLeft) {
  // The fields are read in the body, after the argument has been evaluated, so they belong to the
  // parse just made.
  const auto outcome = [&](int result) { return std::array<int, 3>{result, packs_[0], slot_}; };
  for (const char* text : {"", "   ", "KEY=(tariff)"}) {
    EXPECT_EQ(outcome(Parse(text)), (std::array{0, 0, kUntouched})) << text;
  }
  EXPECT_EQ(outcome(Parse("KEY=(wheat)")), (std::array{1, 0b0001, 0}));
  // The result counts the packs left. The common word "all" rules out none of the four, although
  // three have no stories.
  EXPECT_EQ(outcome(Parse("KEY=(all)")), (std::array{4, 0b1111, 1}));
  // Offset 776 is slot 1, the set just created, and q_ still holds its query.
  EXPECT_EQ(Read_File("query.dat", 776, 776), Bytes_Of(q_));

  // The base belongs to user 1, so user 3 is refused, but the packs have been narrowed by then.
  EXPECT_EQ(outcome(Parse("KEY=(wheat)", 3, kQsetIds.Id(0))), (std::array{-18, 0b0001, -18}));
  EXPECT_EQ(Parse("KEY=(wheat) SUBJ=(AIR)", 256), -18);
  Arm_Fault({{os::FileOp::kWrite}, "query.dat"});
  EXPECT_EQ(outcome(Parse("KEY=(wheat)")), (std::array{-5, 0b0001, -5}));
}

}  // namespace
