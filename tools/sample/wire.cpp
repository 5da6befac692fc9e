/*
 * Makes up a run of dated stories from one random generator. Wire_Stories settles feed, sequence
 * number, time and fields of a story first, then its headline, and last the prose with the feed's
 * marker line around it. The helpers that draw all advance the same generator, so the order and
 * number of draws are part of the result: one draw more or less changes what follows it.
 */
#include "tools/sample/wire.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "services/shared_segments.h"
#include "tools/sample/installation.h"
#include "tools/sample/lexicon.h"
#include "vocab/subjects.h"

namespace sample {
namespace {

namespace chrono = std::chrono;

constexpr size_t kLineWidth = 68;
constexpr uint32_t kTickerOctaves = 12;

DBTIME Time_Of(chrono::sys_seconds moment) {
  const auto day = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day date(day);
  const chrono::hh_mm_ss clock(moment - day);
  return {uint8_t(clock.hours().count()), uint8_t(clock.minutes().count()), uint8_t(clock.seconds().count()),
          uint16_t(int(date.year())),     uint8_t(unsigned(date.month())),  uint8_t(unsigned(date.day()))};
}

std::string Capitalised(std::string word) {
  word[0] = To_Upper(word[0]);
  return word;
}

std::string Number(Random& random) {
  // Both are drawn before the form is chosen, whether or not the form uses them. Small whole
  // numbers are the more frequent, and 1022 is the largest.
  const uint32_t whole = random.Skewed(10), fraction = random.Below(1000);
  switch (random.Below(4)) {
    case 0:
      return Format("%u.%u", whole, fraction % 100);
    case 1:
      return Format("$%u", whole);
    case 2:
      // The 1 added keeps a number such as \"0,250\" from appearing.
      return Format("%u,%03u", whole + 1, fraction);
    default:
      return Format("%u", 1985 + whole % 12);
  }
}

std::string Word(Random& random) {
  constexpr const char* kEndings[] = {"s", "s", "ed", "ing", "'s"};
  constexpr uint32_t kLastInvariable = 60;
  if (random.Chance(6)) return Number(random);
  const uint32_t rank = Draw_Word_Rank(random);
  std::string word = Word_At(rank);
  // Ranks 0 to 60, \"the\" to \"first\", stay as they are. Later words may take an ending or a
  // capital: \"plan\" at rank 73 can become \"Plans\".
  if (rank <= kLastInvariable) return word;
  if (random.Chance(25)) word += random.One_Of(kEndings);
  return random.Chance(15) ? Capitalised(word) : word;
}

std::string Headline(Random& random) {
  std::string headline = Capitalised(Word(random));
  // With the word before the loop, a headline has 4 to 7 words.
  for (uint32_t words = random.Between(3, 6); words > 0; --words) headline += ' ' + Capitalised(Word(random));
  return headline;
}

// How the wire writes a ticker in its text; empty where it does not.
std::string Ticker_In_Text(const Story& story) {
  if (story.tickers.empty()) return "";
  const std::string& ticker = story.tickers[0];
  if (story.feed == 5) return '(' + ticker + ')';
  if (story.feed == 11) return '<' + ticker + ".N>";
  return story.feed == 28 ? "(NYSE:" + ticker + ')' : "";
}

// Many briefs, and now and then a long piece.
size_t Prose_Length(Random& random) {
  const uint32_t kind = random.Below(100);
  // Of 100 pieces about 60 are short, 32 middling and 8 long; a second draw sets the length.
  return kind < 60 ? random.Between(60, 600) : kind < 92 ? random.Between(600, 1200) : random.Between(1200, 3800);
}

std::string Prose(Random& random, const Story& story) {
  std::string text, line = "   ";
  const auto put = [&](const std::string& word) {
    // The >= leaves room for the joining space: 60 characters and a word of 7 make exactly 68,
    // while a word of 8 starts a new line.
    if (line.size() + word.size() >= kLineWidth) text += std::exchange(line, "") + "\r\n";
    // An empty word adds no space, so a feed that writes no ticker leaves no gap.
    line += line.empty() || word.empty() ? word : ' ' + word;
  };
  // The length is tested between sentences only, so the prose can exceed it by part of a sentence.
  // At least one sentence is written, as the shortest length is 60.
  for (const size_t length = Prose_Length(random); text.size() + line.size() < length;) {
    put(Capitalised(Word(random)));
    // The ticker follows a sentence's first word, and only while the first line is shorter than 68
    // / 3 = 22 characters.
    if (text.empty() && line.size() < kLineWidth / 3) put(Ticker_In_Text(story));
    for (uint32_t words = random.Between(4, 24); words > 0; --words) {
      put(Word(random));
      // The comma goes straight onto the line, so it stays with its word and may stand one past
      // the width.
      if (random.Chance(6)) line += ',';
    }
    put(Word(random) + '.');
  }
  return text + line + "\r\n";
}

std::string Framed(const std::string& prose, const Story& story) {
  // Widened to unsigned, the type that %02u expects. Feeds 8 and 28 put the marker line before the
  // prose, the others after it.
  const unsigned hour = story.time.hour, minute = story.time.minute, month = story.time.month, day = story.time.day;
  switch (story.feed) {
    case 1:
      return prose + Format("APTV-%02u-%02u %02u%02u\r\n", month, day, hour, minute);
    case 5:
      return prose + Format("(END) WIRE %02u-%02u-%02u\r\n", month, day, story.time.year % 100u);
    case 8:
      return Format("TM/DT: %02u%02u %02u/%02u\r\n", hour, minute, month, day) + prose;
    case 11:
      return prose + Format("Rtr %02u:%02u %02u-%02u\r\n", hour, minute, month, day);
    case 28:
      return Format("%02u:%02u ET  %02u/%02u\r\n", hour, minute, month, day) + prose;
    default:
      return prose + Format("CNW %02u:%02u\r\n", hour, minute);
  }
}

void Add_Once(std::vector<std::string>& names, std::string name) {
  if (std::ranges::count(names, name) == 0) names.push_back(std::move(name));
}

void Draw_Fields(Random& random, Story& story) {
  // Skewed(2) gives 0 half of the time, and 1 or 2 a quarter each; a ticker drawn twice counts
  // once.
  for (uint32_t tickers = random.Skewed(2); tickers > 0; --tickers) {
    Add_Once(story.tickers, Ticker_At(random.Skewed(kTickerOctaves)));
  }
  for (uint32_t subjects = random.Below(4); subjects > 0; --subjects) {
    const auto& [name, code] = random.One_Of(kSubjects);
    uint16_t builtin_code;
    // A code that ends in '?' stands for a group and is passed over, as is a name that the
    // built-in table lacks. The names come from literals, so data() ends in a zero.
    if (!code.ends_with('?') && Find_Subject_Builtin(name.data(), &builtin_code)) Add_Once(story.subjects, name.data());
  }
  for (const Profile& profile : kOwnedProfiles) {
    if (random.Chance(5)) story.profiles.push_back(profile.number);
  }
  story.temporary = random.Chance(3);
}

}  // namespace

std::vector<Story> Wire_Stories(size_t count, uint32_t seed) {
  // Pauses of 0 to 575 seconds average 287.5, which makes about 300 stories a day.
  constexpr uint32_t kLongestPause = 576;
  Random random(seed);
  chrono::sys_seconds now = chrono::sys_days(chrono::year(1995) / 2 / 20);
  uint16_t last_seq[kFeedIds] = {};
  std::vector<Story> stories(count);
  for (Story& story : stories) {
    story.feed = random.One_Of(kFeeds);
    // Each feed counts for itself, from 1.
    story.seq = ++last_seq[story.feed];
    story.time = Time_Of(now += chrono::seconds(random.Below(kLongestPause)));
    // The fields come before the prose, which quotes the first ticker, and the time before the
    // marker line that prints it.
    Draw_Fields(random, story);
    story.headline = Headline(random);
    story.body = Framed(Prose(random, story), story);
  }
  return stories;
}

}  // namespace sample
