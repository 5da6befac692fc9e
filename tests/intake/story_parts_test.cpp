/*
 * Checks how the headline and the feed decide what is indexed and which bytes are stored. Probe
 * gives the stories of the first two tests one fixed text and varies the headline in the header,
 * so the indexed words tell which rule has applied. The last test puts raw headline and body parts
 * on various feeds and compares the stored text. Skip lists and switches are globals that must be
 * set before the story is stored.
 */
#include "intake/skip_lists.h"
#include "intake/story_state.h"
#include "store/pack_header.h"
#include "tests/intake/open_intake.h"

namespace {

using namespace std::string_literals;
using StoryParts = IntakeTest;

// What is indexed of the probe under each class of headline.
const std::string kOrdinary = "top Q3 later", kFirstLine = "top Q3", kNoNumbers = "top later";

// The replaced part is the text alone; the headline that the rules judge stays in the header
// record. The text has a number word on its first line and a plain word on its second, which tells
// the classes apart.
std::string Probe(const sample::Story& story) {
  return Indexed_Words(Draft(story).With(kHeadlinePart, "top Q3\r\nlater").Store());
}

TEST_F(StoryParts, TheHeadlineDecidesHowMuchIsIndexed) {
  // The number with an entry is a word position counted from 0. The text list wants the word
  // exactly there: "a b Prices" matches and "a Prices" does not, while "a  Prices" does, because
  // the doubled blank counts as an empty word. Case matters here.
  skiptext_hdl = {2, {{"Diary", 0}, {"Prices", 2}}, nullptr};
  // This list ignores case and takes the word at its position or before it, so "TABLE" and "a
  // table" match at 2 but "a b c Table" does not. The start of a word is enough, as "a b Tables"
  // shows.
  skipnum_hdl = {2, {{"Scores", 0}, {"Table", 2}}, nullptr};
  // Each spelling of a repeat counts on its own feeds: "RPT:" on 24, "RPT -" on 11 and 40,
  // "REPEATING:" on 8 and 53. For the lists one lead such as "ADD 1:" or "RPTG:" is passed over,
  // but not two, and not a number of two digits.
  const struct {
    std::vector<uint8_t> feeds;
    std::vector<std::string> headlines;
    std::string indexed;
  } cases[] = {
      {{24}, {"RPT: x", "@@*rpt:x"}, kFirstLine},
      {{11, 40}, {"RPT - x", "*RPT -"}, kFirstLine},
      {{8, 53}, {"REPEATING:x"}, kFirstLine},
      {{1, 12}, {"RPT: x", "RPT - x", "REPEATING: x"}, kOrdinary},
      {{8, 11, 24}, {"Rpt - x", "Repeating: x", " RPT: x", ""}, kOrdinary},
      {{1},
       {"Diary", "*@Diary of", "ADD 1: Diary", "add: Diary", "Repeating: Diary", "CORRECTION: Diary",
        "Correction - Diary", "RPTG: Diary", "rptg:Diary", "a b Prices", "a  Prices", "Add: a b Prices",
        "Table b Prices"},
       kFirstLine},
      {{1},
       {"diary", "Diar", "a Diary", "Add 12: Diary", "Add Diary", "Add 1:", "Add: RPTG: Diary", "RPTG:  Diary",
        "Prices", "a Prices", "a b c Prices", "a Scores", "a b c Table", "xTable"},
       kOrdinary},
      {{1}, {"scores", "RPTG: Scores", "TABLE", "a table", "a b Tables"}, kNoNumbers},
  };
  for (const auto& c : cases) {
    for (const uint8_t feed : c.feeds) {
      for (const std::string& headline : c.headlines) {
        EXPECT_EQ(Probe({.feed = feed, .headline = headline}), c.indexed) << headline << " on feed " << +feed;
      }
    }
  }
}

TEST_F(StoryParts, SwitchesCutTheIndexingDownToTheFirstLine) {
  skiptxtc_hdl = {1, {{"Headline", 0}}, nullptr};
  skiptxtc_until = 19950301;
  EXPECT_EQ(Probe({}), kOrdinary);
  // The list needs this switch and a story dated no later than skiptxtc_until; 2 March is past it
  // and is indexed in full.
  skiptxtc_on = 1;
  EXPECT_EQ(Probe({}), kFirstLine);
  EXPECT_EQ(Probe({.time = {0, 0, 0, 1995, 3, 2}}), kOrdinary);
  // The value 1 cuts down a story whose headline is on no list. The value 2 does not.
  no_scan_all = 1;
  EXPECT_EQ(Probe({.headline = "Other"}), kFirstLine);
  no_scan_all = 2;
  EXPECT_EQ(Probe({.headline = "Other"}), kOrdinary);
}

TEST_F(StoryParts, AreStoredWithoutWhatTheWirePutsAroundThem) {
  cur_pack_hdr->state = kBuiltinSubjectsState;  // for subjects of two letters
  const std::string subjects = ":SUBJECT: CA AIR FL\r\n", issuer = "ISSUER: Acme\r\n", symbol = "SYMBOL: ACM\r\n";
  const std::vector<uint8_t> cutting = {5, 6, 22, 25, 30};
  // On the cutting feeds the headline ends at its first ">", while the body keeps its own. On 7
  // and 26 one ISSUER line and then one SYMBOL line are taken off the body, in that order: with
  // SYMBOL first, the ISSUER line behind it stays, and a second ISSUER line stays too.
  const struct {
    std::vector<uint8_t> feeds;
    std::string headline, body, stored;
  } cases[] = {
      {{1}, "", "", "\r\n\r\n"},
      {{1}, "", "Body", "\r\n\r\nBody"},
      {{1}, "Top", "Body", "Top\r\nBody"},
      {{1}, "Top\r\n", "Body", "Top\r\n\r\nBody"},
      {{1}, "Top\r\nmore\r\n\r\n", "Body\r\n", "Top\r\nmore\r\n\r\nBody\r\n"},
      {{1}, "Top\0lost"s, "Body\0lost"s, "Top\r\nBody"},
      {cutting, "Top >ABC >D\r\n\r\n", "a > b", "Top \r\n\r\na > b"},
      {cutting, "Top>x", "Body", "Top\r\n\r\nBody"},
      {cutting, "Top>", "Body", "Top\r\nBody"},
      {cutting, ">", "Body", "\r\nBody"},
      {{1, 23, 26}, "AM-CA-Top >ABC", "", "AM-CA-Top >ABC\r\n"},
      {{56}, "AM-CA-FL-Title", "", "Title\r\n"},
      {{56}, "PM-GA-CA-Title", "", "GA-CA-Title\r\n"},
      {{56}, "BC-CA--Title", "", "Title\r\n"},
      {{56}, "CA-AI-Title", "", "AI-Title\r\n"},
      {{56}, "--Title", "", "-Title\r\n"},
      {{56}, "AM-Top", "", "AM-Top\r\n"},
      {{56}, "am-CA-Title", "", "am-CA-Title\r\n"},
      {{56}, "AM-CA-FL-", "Body", "\r\nBody"},
      {{7, 26}, "Top", issuer + symbol + "Body", "Top\r\nBody"},
      {{7, 26}, "Top", symbol + issuer, "Top\r\n" + issuer},
      {{7, 26}, "Top", issuer + issuer, "Top\r\n" + issuer},
      {{7, 26}, "Top", "ISSUER: Acme", "Top\r\n"},
      {{7, 26}, "Top", issuer + "SYMBOL:", "Top\r\nSYMBOL:"},
      {{1, 25}, "Top", issuer + symbol, "Top\r\n" + issuer + symbol},
  };
  for (const auto& c : cases) {
    for (const uint8_t feed : c.feeds) {
      Draft draft({.feed = feed});
      draft.With(kHeadlinePart, c.headline).With(kBodyPart, c.body).With(kSubjectPart, subjects);
      EXPECT_EQ(Stored_Text(draft.Store()), c.stored + subjects) << "feed " << +feed;
    }
  }
}

}  // namespace
