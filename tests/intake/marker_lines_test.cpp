/*
 * Tests which lines Is_Wire_Marker_Line takes for markers of a wire service, and on which feeds.
 * Judge offers one line to all 256 feed numbers and collects the feeds that accept it, along with
 * those on which the call sets no_scan or more_seen. The tests compare these sets as a whole, so a
 * rule that reaches a feed it does not belong to fails just like one that misses its own. Feed and
 * flags are globals, which Judge sets anew before each call.
 */
#include "intake/marker_lines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "intake/story_state.h"

namespace {

using Feeds = std::set<int>;

Feeds Every_Feed() {
  Feeds feeds;
  for (int feed = 0; feed < 256; ++feed) feeds.insert(feed);
  return feeds;
}

struct Verdicts {
  Feeds marker, closing, more;
};

// `text` starts with the character in front of the line.
Verdicts Judge(const std::string& text) {
  // The first character of the text is passed separately, so the text must not be empty. The copy
  // includes the closing zero.
  const std::vector<char> line(text.c_str() + 1, text.c_str() + text.size() + 1);  // no room to read beyond
  Verdicts verdicts;
  for (const int feed : Every_Feed()) {
    Cur_Feed = feed;
    // Cleared for each feed, or a flag set on one would be counted for all that follow.
    no_scan = more_seen = 0;
    if (Is_Wire_Marker_Line(line.data(), text[0]) == 1) verdicts.marker.insert(feed);
    if (no_scan) verdicts.closing.insert(feed);
    if (more_seen) verdicts.more.insert(feed);
  }
  return verdicts;
}

const Feeds kDated = {4, 8, 11, 24, 40, 52, 53}, kBracketed = {5, 6, 22, 23, 24, 25, 26, 30};

TEST(MarkerLines, AreKnownOnTheirOwnWiresOnly) {
  // The near misses stay close to a marker, often one character away, to pin down lengths and
  // positions: 116 characters after ":A:" are accepted and 117 are not. On feed 92 the character
  // in front matters too: an hour of one digit needs a space there, so " 9:30:00AM 10/5" is a
  // marker and "\n9:30:00AM 10/5" is not, while an hour of two digits is accepted after a line
  // feed or a bracket but not after a space.
  const struct {
    Feeds feeds;
    std::vector<std::string> markers, near_misses;
    bool closing = false;
  } rules[] = {
      {Every_Feed(), {":SUBJECT: X", ":A:"}, {":Subject: X", " SUBJECT: X", ":SUBJECT X:", ":SUBJECT"}},
      {Every_Feed(), {":A:" + std::string(116, 'x')}, {":A:" + std::string(117, 'x'), "\n"}},
      {Every_Feed(),
       {"\n9:30 ET", "\n10:30 EST", " 9:30 EDT", "\nx:yz PM", "\n11:59 AM"},
       {"\n10:30 ET.", "\n10:30 GMT", "\n1::30 ET", "\n9.30 ET", "\n9:3 ET"}},
      {Every_Feed(), {"\nBy viaTalveron", "\nA viaTalveron"}, {"\nBy: viaTalveron", "\nAviaTalveron"}},
      {kDated,
       {"\nJan05 1995", "\nJAN 05 1995", "\nJLY  5 1995", "\nINX ----", "\nDEC5xyzz"},
       {"\nJan 05 1995", "\nJan5 1995", "\nJAN 05", "\nJAN05 1", "\nJAN 5 1995", "\nJAX05 1995", "\nJAN --- "}},
      {{11, 12, 40}, {"\nRtr ", "\nRtr 10:31", "\nREUTER"}, {"\nRtr", "\nRTR 1", "\nREUTER ", "\nMORE."}},
      {{7}, {"\n10/05/95 10:", "\n10/05/95 10:31 x"}, {"\n10/05/95 10", "\n10/05/9x 10:31", "\n10-05-95 10:31"}},
      {{31}, {"\nCNW 10:31", "\nCNW 10:31e 05"}, {"\nCNW 10:3", "\nCNW 1x:31"}},
      {{67},
       {"\nBN-NJ-123", "\nBN-NJ-1" + std::string(23, 'x')},
       {"\nBN-NJ-12", "\nBN-NJ-x23", "\nBN-NJ-1" + std::string(24, 'x')}},
      {{10}, {"\n951005 abc de"}, {"\n951005 abc d", "\n951005 abc def", "\n95100x abc de", "\n951005 abcde "}},
      {{28, 54},
       {"\n10:31 ET  x", "\nBW123 OCT 5"},
       {"\n10:31 ET  ", "\n10:31 ET xx", "\nBW123 OCT ", "\nBW12x OCT 5"}},
      {{8}, {"\nTM/DT: "}, {"\nTM/DT:"}},
      {{1, 2, 17}, {"\nAPTV-", "\nAP-DS-10-05 1031EDT"}, {"\nAPTV", "\nAP-DS-10-05 1031EST"}},
      {{56},
       {"\nAP-WX-10-05-95 1031EDT<", "\nAP-WX-10-05-95  1031EDT<"},
       {"\nAP-WX-10-05-95 931EDT<", "\nAP-WX-10-05-95   1031EDT<", "\nAP-WX-10-05-95 1031EDT>"}},
      {{9, 27}, {"\n1031 05"}, {"\n1031 0", "\n103x 05", "\n1031-05"}},
      {{13}, {"\nEND OF NOTE"}, {"\nEND OF NOTE "}},
      {{5, 22},
       {" END) DOW JONES NEWS 10-05-95", "(MORE) DOW JONES NEWS 10-05-9x"},
       {" ND) DOW JONES NEWS 10-05-95", " END) DOW JONES NEWS 10-05-995", " XMORE) DOW JONES NEWS 10-05-95"}},
      {kBracketed, {"(MORE) 10-05-95 10:31", "(END) 31"}, {"(MORE) next", " MORE) 10:31", "(END) 1", "(END)31"}, true},
      {{92},
       {" 9:30:00AM 10/5", " 9:30:00PM 1/05", "\n10:30:00AM 10/5", "(10:30:00PM 1/05"},
       {"\n9:30:00AM 10/5", " 10:30:00AM 10/5", " 9:30:00AM 10/x", " 9:30:00AM x0/5", "\n1x:30:00AM 10/5", " 9", "\n1"},
       true},
  };
  for (const auto& rule : rules) {
    for (const std::string& line : rule.markers) {
      const Verdicts verdicts = Judge(line + "\r\n");
      EXPECT_EQ(verdicts.marker, rule.feeds) << line;
      // Only the last two rules may set no_scan, and on no other feeds than their own.
      EXPECT_EQ(verdicts.closing, rule.closing ? rule.feeds : Feeds{}) << line;
      EXPECT_EQ(verdicts.more, Feeds{}) << line;
    }
    for (const std::string& line : rule.near_misses) {
      // A near miss has to be refused on every feed, including those of other rules, both with a
      // line end and where the text just stops.
      for (const char* end : {"\r\n", ""}) EXPECT_EQ(Judge(line + end).marker, Feeds{}) << line;
    }
  }
}

TEST(MarkerLines, OnlyATimeNeedsBothCharactersOfTheLineEnd) {
  // With "\r\n" the same time is a marker on every feed. Each of these endings lacks a part of
  // that, so the time is refused everywhere, whereas MORE is still accepted on its three feeds and
  // sets more_seen there.
  for (const std::string end : {"", "\n", "\r", "\rx"}) {
    EXPECT_EQ(Judge("\n10:30 ET" + end).marker, Feeds{});
    const Verdicts verdicts = Judge("\nMORE" + end);
    EXPECT_EQ(verdicts.marker, (Feeds{11, 12, 40}));
    EXPECT_EQ(verdicts.more, verdicts.marker);
  }
}

}  // namespace
