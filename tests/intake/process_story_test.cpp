/*
 * Checks what Process_Story stores and books for a story, and when it refuses one. The first tests
 * compare the stored text and header byte for byte, the next ones the tables of the current pack,
 * and the last ones fill a pack up to a limit. A refusal for a full pack answers -6, and the same
 * story must then pass after a rollover. Expected numbers rest on the stories being offered in the
 * order shown, starting with {0,0}.
 */
#include <span>

#include "intake/story_state.h"
#include "lifecycle/rollover.h"
#include "services/values.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/user_maps.h"
#include "tests/intake/open_intake.h"

namespace {

using namespace std::string_literals;
using ProcessStory = IntakeTest;
using Pairs = std::vector<std::pair<int, int>>;

// Lower case, a doubled blank, the invalid ticker A-B and the subject NONE are there to be changed
// or dropped. The :INTCKR: line keeps the ticker field as it came, while the :TICKER: line has
// just IBM and GM.
Draft Story_With_Every_Part() {
  Draft draft({.feed = 11, .seq = 42, .headline = "Top", .body = "Body\r\n"});
  draft.With(kPagePart, ":PAGE: Front\r\n").With(kTickerPart, ":TICKER: ibm  A-B GM\r\n");
  return draft.With(kSubjectPart, ":SUBJECT: air NONE\r\n");
}

TEST_F(ProcessStory, StoresTheFieldLinesBehindTheBodyAndDoesNotIndexThem) {
  const std::string text = "Top\r\n\r\nBody\r\n", page = ":PAGE: Front\r\n", intckr = ":INTCKR: ibm  A-B GM\r\n",
                    fields = ":TICKER: IBM GM\r\n:SUBJECT: AIR\r\n";
  Draft draft = Story_With_Every_Part();
  EXPECT_EQ(Stored_Text(draft.Store()), text + page + fields);
  Intckr_On = 1;
  EXPECT_EQ(Stored_Text(draft.Store()), text + page + intckr + fields);
  Seq_Line_On = 1;
  // The feed stands in hexadecimal and the number in five digits, so feed 11 and number 42 give
  // "0B 00042".
  EXPECT_EQ(Stored_Text(draft.Store()), text + ":SEQ: 0B 00042  \r\n" + page + intckr + fields);
  EXPECT_EQ(Indexed_Words(draft.At()), "Top Body");

  // The page is cut at its NUL and so loses its line end. With A-B as the sole ticker neither a
  // :TICKER: nor an :INTCKR: line is stored, although Intckr_On is still set.
  draft.With(kPagePart, ":PAGE: cut\0off"s).With(kTickerPart, ":TICKER: A-B\r\n").With(kSubjectPart, "");
  draft.Parts().priority = 7;
  draft.Parts().temporary = 2;
  EXPECT_EQ(Stored_Text(draft.Store()), text + ":SEQ: 0B 00042 Priority Temporary\r\n:PAGE: cut");
}

TEST_F(ProcessStory, KeepsTheStartOfATickerFieldThatHasItsLabel) {
  Intckr_On = 1;
  // 3 + 116 + 1 = 120 characters, which is as much as the line keeps; the B and C behind them fall
  // off.
  const std::string start = " GM" + std::string(116, ' ') + 'A';
  EXPECT_EQ(Stored_Line(Draft().With(kTickerPart, ":TICKER:" + start + "BC\r\n").Store(), ":INTCKR:"), start);
  // Without its label the field gives no :INTCKR: line, yet GM is still taken as a ticker.
  EXPECT_EQ(Stored_Text(Draft().With(kTickerPart, ":SYMBOL: GM\r\n").Store()), "Headline\r\n\r\n:TICKER: GM\r\n");
}

TEST_F(ProcessStory, StoresTheHeaderToTheByte) {
  Draft draft({.feed = 5, .seq = 3, .time = {23, 59, 58, 1995, 12, 31}, .profiles = {1, 1023}, .link_key = "key"});
  draft.Parts().feed = 6;  // only for the take chains
  draft.Parts().date = 0x01306AE5;
  draft.Parts().ref = 0x11223344;
  draft.Parts().ref_seq = 0xFFFF;
  // The feed and number are packed as number * 2048 + feed. 3 * 2048 + 5 is 0x1805, stored as 05
  // 18 00 00, and the reference 0xFFFF with the same feed gives 05 F8 FF 07. Both use feed 5 from
  // the header, not the 6 in the story buffer. The bitmap has profile 1 as 02 in its first byte
  // and 1023 as 80 in its last.
  std::string expected = "\x17\x3B\x3A\xCB\x07\x0C\x1F"s + "Headline" + std::string(113, '\0') + "\x05\x02" +
                         std::string(126, '\0') + "\x80\xE5\x6A\x30\x01\x05\x18\0\0\x44\x33\x22\x11"s +
                         "\x05\xF8\xFF\x07\xFF\xFFkey" + std::string(13, '\0') + std::string(24, '\xFF');
  EXPECT_EQ(Bytes_Of(Stored_Header(draft.Store())), expected);

  Seq_Line_On = 1;
  // The number and a blank take 6 of the 121 bytes, so 114 x and the y still fit and the z is
  // lost. The draft's own header is changed as well, and the field is then full, without a closing
  // NUL.
  Fill_Field(draft.header.headline, kHeadlineBytes, std::string(114, 'x') + "yz");
  const std::string numbered = "00003 " + std::string(114, 'x') + 'y';
  EXPECT_EQ(Bytes_Of(Stored_Header(draft.Store())), expected.replace(7, 121, numbered));
  EXPECT_EQ(Bytes_Of(draft.header.headline), numbered);
}

TEST_F(ProcessStory, TiesAVersionToTheOneThatItReplaces) {
  const STORYADDR first = Add_Story({}), second = Add_Story({}, first);
  ASSERT_EQ(Pack_Rollover(), 0);
  // The link to the third version must be written into a pack that is no longer current. Pack 0
  // has just the stories 0 and 1, so {0,2} names none, and the stray is stored without a link.
  const STORYADDR third = Add_Story({}, second), stray = Add_Story({}, {0, 2});
  EXPECT_EQ(Bytes_Of(Stored_Header(first).link), Bytes_Of(LinkArea{second, kNoStory}));
  EXPECT_EQ(Bytes_Of(Stored_Header(second).link), Bytes_Of(LinkArea{third, first}));
  EXPECT_EQ(Bytes_Of(Stored_Header(third).link), Bytes_Of(LinkArea{kNoStory, second}));
  EXPECT_EQ(Bytes_Of(Stored_Header(stray).link), Bytes_Of(LinkArea{kNoStory, kNoStory}));
}

TEST_F(ProcessStory, BooksDatesDaysAndMinutesAsTheyArrive) {
  const DBTIME times[] = {{9, 30, 0, 1995, 3, 2}, {9, 30, 59, 1995, 3, 2}, {9, 29, 0, 1995, 3, 4},
                          {9, 29, 0, 1995, 3, 1}, {9, 30, 0, 1995, 3, 2},  {0, 0, 0, 1995, 3, 5}};
  for (const DBTIME time : times) Add_Story({.time = time});

  const PACKHDR& pack = *cur_pack_hdr;
  Pairs dates, minutes;
  for (int i = 0; i <= pack.dt; ++i) dates.emplace_back(+pack.date_tab[i].date, +pack.date_tab[i].last_story);
  for (const TIMEENT entry : std::span(cur_time_idx, pack.time)) minutes.emplace_back(entry.minute, entry.story);
  // The date table moves forward only: stories 3 and 4, dated 1 and 2 March, count under the entry
  // of 4 March, whose last story becomes 4.
  EXPECT_EQ(dates, (Pairs{{19950302, 0}, {19950302, 1}, {19950304, 4}, {19950305, 5}}));
  // An entry is made when the minute differs from that of the story before, whatever the date.
  // 9:30 is 570, story 1 falls into the same minute, and story 3 repeats the 569 of story 2.
  EXPECT_EQ(minutes, (Pairs{{570, 0}, {569, 2}, {570, 4}, {0, 5}}));
  // Days are numbered in the order of their first story, so 1 March gets 2 after 4 March got 1,
  // and story 4 finds day 0 again.
  EXPECT_THAT(std::vector(cur_story_day, cur_story_day + 6), testing::ElementsAre(0, 0, 1, 2, 0, 3));
  EXPECT_EQ(+pack.ndays, 4);
  EXPECT_EQ(+pack.day_tab[2].day, Date_Code(19950301));
}

TEST_F(ProcessStory, EntersAStoryUnderItsFeedItsProfilesAndItsKey) {
  feed_slot[9] = 31;
  Add_Story({.feed = 9, .seq = 3, .profiles = {0, 1023}});
  Add_Story({.profiles = {1023}, .temporary = true});
  Draft last({.feed = 9});
  // The value 2 does not enter the story in tmp_bm, which ends up with the bit of story 1 alone.
  last.Parts().temporary = 2;
  last.Store();

  EXPECT_EQ(cur_pack_hdr->story_bm[0], 0b111);
  EXPECT_EQ(cur_pack_hdr->tmp_bm[0], 0b010);
  EXPECT_EQ(cur_src_bms[31][0], 0b101);
  EXPECT_EQ(cur_src_bms[0][0], 0b010);
  EXPECT_EQ(Count_Of(src_knt[31], 0), 2);
  EXPECT_EQ(cur_alert_bms[0][0], 0b001);
  EXPECT_EQ(cur_alert_bms[1023][0], 0b011);
  EXPECT_EQ(cur_name_idx[0], 3u * 2048 + 9);
}

TEST_F(ProcessStory, RefusesAFeedWithoutASlot) {
  // Slot 31 is accepted in the test above, so 32 is the first one out of range. A refusal uses up
  // no story number, as the {0,0} below shows.
  feed_slot[9] = 32;
  for (const uint8_t feed : {uint8_t{9}, kFeedWithoutSlot}) EXPECT_EQ(Offer_Story({.feed = feed}), -18);
  EXPECT_EQ(Add_Story({}), (STORYADDR{0, 0}));
}

TEST_F(ProcessStory, TakesTheLongestTextAndNoLonger) {
  for (const bool optional_lines : {false, true}) {
    Seq_Line_On = Intckr_On = optional_lines;
    // Headline, page, subjects, symbols and the allowance for their labels; the ":SEQ:" and ":INTCKR:" lines.
    const size_t longest = 0xF7FF - (7 + 14 + 4 + 7 + 28) - (optional_lines ? 18 + 22 : 0);
    // That is 63427 bytes of body without the optional lines and 63387 with them. One byte more is
    // refused, and a body that just fits must come back uncut, with its subject line still behind
    // it.
    EXPECT_EQ(Story_With_Every_Part().With(kBodyPart, Noise(longest + 1)).Offer(), -19);
    const STORYADDR at = Story_With_Every_Part().With(kBodyPart, Noise(longest)).Store();
    EXPECT_TRUE(Stored_Text(at).substr(7, longest) == Noise(longest));
    EXPECT_EQ(Stored_Line(at, ":SUBJECT:"), " AIR");
  }
}

// tests/lifecycle/full_pack_test.cpp has the other limits of a pack.
void Expect_Passes_After_Rollover(const sample::Story& story) {
  // The headline is used as the query, so it must be a word that no other story in the database
  // has.
  const uint16_t stored = cur_pack_hdr->stor;
  EXPECT_EQ(Offer_Story(story), -6);
  EXPECT_EQ(+cur_pack_hdr->stor, stored);
  const STORYADDR at = Add_Story(story);
  EXPECT_EQ(at.story, 0);
  Expect_Stored(at, story);
  EXPECT_EQ(Find("KEY=(" + story.headline + ")"), Addresses{at});
}

TEST_F(ProcessStory, KeepsToTheProgramsStoryLimit) {
  max_pack_stories = 3;
  for (uint16_t story = 0; story < 3; ++story) EXPECT_EQ(Add_Story({}), (STORYADDR{0, story}));
  Expect_Passes_After_Rollover({.headline = "Refused"});
}

TEST_F(ProcessStory, FillsTheTextArea) {
  const sample::Story story{.body = Noise(60000)};
  // Noise does not compress, so the area of 0x600000 bytes takes 6291456 / 60020 = 104 of these
  // stories, with the numbers 0 to 103. The rest, below 50000 bytes, is too small for one more.
  for (uint16_t i = 0; i < 0x600000 / 60020; ++i) ASSERT_EQ(Add_Story(story), (STORYADDR{0, i}));
  Expect_Passes_After_Rollover({.headline = "Refused", .body = story.body});
  Expect_Stored({0, 103}, story);
}

TEST_F(ProcessStory, FillsTheHeadsOfGlobalAndLocalWords) {
  const auto add_words = [](char letter, int count) {
    std::string body;
    // 2357 has no factor in common with 8000, so the products run through the numbers from 0 to
    // 7999 without repeating one.
    for (int i = 0; i < count; ++i) body += Format("%c%04d ", letter, i * 2357 % 8000);  // a shallow tree
    return Add_Story({.headline = "", .body = body}).pack;
  };
  for (const char letter : {'Q', 'X'}) {
    add_words(letter, 8000);
    ASSERT_EQ(Pack_Rollover(), 0);
  }
  for (const char letter : {'Q', 'Z'}) ASSERT_EQ(add_words(letter, 8000), 2);
  // The words Q and X are global by now, the words Z are local. 8000 Q, 8000 Z and 7040 X make
  // 23040 heads, which fills the table.
  ASSERT_EQ(add_words('X', 23040 - 16000), 2);
  // X5643 comes from i = 7999, past the 7040 words just added. It is a known global word but has
  // no head in this pack yet, so it is refused; the words of the next story have theirs and pass.
  EXPECT_EQ(Offer_Story({.headline = "X5643"}), -6);
  EXPECT_EQ(Offer_Story({.headline = "X0000 Z0000"}), 0);
  Expect_Passes_After_Rollover({.headline = "Z9999"});
}

}  // namespace
