// Random queries of every clause, answered once by the database and once by reading through the same stories.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <span>

#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "services/text.h"
#include "services/values.h"
#include "store/pack_header.h"
#include "store/story_text.h"
#include "tests/support/database.h"
#include "tools/sample/installation.h"
#include "tools/sample/lexicon.h"

namespace {

using sample::Random;
using std::string;
using std::vector;

// ---- The stories

// Words are numbered: first those that are not indexed, then the common words, the core words, and all others.
using Word = uint16_t;
// A word's number is its position here. The first four are not indexed and 4 to 7 are the common
// words, so the order must agree with kFirstCommon and kFirstCore.
constexpr const char* kShortWords[] = {"the", "and", "said", "25", "of", "in", "for", "with"};
constexpr Word kFirstCommon = 4, kFirstCore = 8, kFirstOther = 5000;

bool Is_Indexed(Word word) { return word >= kFirstCommon; }

// In one of the forms that count as the same word.
string Spell(Word word, Random& random) {
  // Word 8 is the lexicon's word 508. The z in front of the other words is part of the word,
  // whereas the plural s and the capital are variations that must not change what a search finds.
  constexpr uint32_t kFirstLongRank = 500;
  string text = word < kFirstCore ? kShortWords[word] : sample::Word_At(kFirstLongRank + word);
  if (word >= kFirstOther) text = Format("z%s", text.c_str());
  if (word >= kFirstCore && random.Chance(20)) text += 's';
  if (random.Chance(20)) text[0] = To_Upper(text[0]);
  return text;
}

// The first word of each kind is so frequent that its postings in a large pack take several reads.
Word Draw_Word(Random& random) {
  // Of a hundred values, 12 go to the eight short words, 45 to the three frequent ones, 31 to the
  // core and 12 to the others. A core draw must stay below 4992, or 8 + 4992 would already be one
  // of the other words.
  const uint32_t kind = random.Below(100);
  if (kind < 12) return random.Below(kFirstCore);
  if (kind < 57) return random.One_Of(std::array{kFirstCommon, kFirstCore, kFirstOther});
  return kind < 88 ? kFirstCore + random.Skewed(12) : kFirstOther + random.Skewed(14);
}

string Draw_Ticker(Random& random) { return sample::Ticker_At(random.Skewed(11)); }

constexpr const char* kStorySubjects[] = {"AIR",  "AUTM", "BKSL", "COCO", "CAN", "AERO", "AUTP", "BNKC",
                                          "COAL", "COPP", "CPI",  "DIVD", "AK",  "DRUG", "BRAZ"};

// Months of 28 days.
DBTIME Time_Of_Day(unsigned day) { return {9, 30, 0, 1995, uint8_t(1 + day / 28), uint8_t(1 + day % 28)}; }

struct Story : sample::Story {
  vector<Word> words;
  unsigned newest_day;           // of its pack, when it was stored
  unsigned core_density = 0;     // these two are known once its pack is filled
  unsigned rare_words[2] = {0};  // in the current pack, and in a rolled one
};

// The number is the place in the ring, so it comes back after ring_size packs and does not
// identify a pack of the history.
struct Pack {
  uint16_t number;
  bool older_coding;
  vector<Story> stories = {};
};

Story Draw_Story(Random& random, unsigned day) {
  constexpr size_t kHeadlineWords = 4, kLineWords = 9;
  Story story;
  story.feed = random.One_Of(sample::kFeeds);
  // A late story is dated three days back. Draw_History starts at day 3, so this unsigned
  // subtraction cannot wrap.
  story.time = Time_Of_Day(random.Chance(5) ? day - 3 : day);
  story.temporary = random.Chance(10);
  for (uint32_t n = random.Below(3); n > 0; --n) story.tickers.push_back(Draw_Ticker(random));
  for (uint32_t n = random.Below(4); n > 0; --n) story.subjects.push_back(kStorySubjects[random.Skewed(4)]);
  story.headline.clear();
  for (uint32_t n = random.Chance(10) ? random.Between(100, 400) : random.Between(5, 50); n > 0; --n) {
    story.words.push_back(Draw_Word(random));
    string& part = story.words.size() <= kHeadlineWords ? story.headline : story.body;
    part += Spell(story.words.back(), random) + (story.words.size() % kLineWords == 0 || n == 1 ? "\r\n" : " ");
  }
  return story;
}

void Count_Rare_Words(Pack& pack) {
  std::map<Word, unsigned> postings;
  for (const Story& story : pack.stories) {
    for (const Word word : story.words) ++postings[word];
  }
  for (Story& story : pack.stories) {
    // The set counts a word once per story, while the map counts every repetition. A word with
    // exactly five postings adds to the second figure alone, since the limit is 4 for the current
    // pack and 5 for a rolled one.
    for (const Word word : std::set(story.words.begin(), story.words.end())) {
      story.rare_words[0] += word >= kFirstOther && postings[word] <= 4;
      story.rare_words[1] += word >= kFirstOther && postings[word] <= 5;
    }
  }
}

// The packs in the order of their filling. Only one of more than 2000 stories keeps local words when it is rolled.
vector<Pack> Draw_History(uint16_t ring_size, Random& random) {
  constexpr struct {
    uint16_t stories;
    bool older_coding;
  } kPlan[] = {{2600, false}, {500, true},  {2100, false}, {1, false},
               {2100, true},  {300, false}, {700, false},  {0, false}};
  vector<Pack> history;
  unsigned day = 3;
  for (const auto [stories, older_coding] : kPlan) {
    Pack pack{uint16_t(history.size() % ring_size), older_coding};
    unsigned newest_day = 0;
    for (uint16_t i = 0; i < stories; ++i) {
      // The date moves at each quarter of a pack, for 2600 stories at 650, 1300 and 1950. For the
      // pack of one story the quarter is 0, and testing i first keeps it from being a divisor.
      if (i > 0 && i % (stories / 4) == 0) day += random.Between(1, 2);
      Story& story = pack.stories.emplace_back(Draw_Story(random, day));
      story.seq = i;
      // Undoes Time_Of_Day: February 3 gives 28 + 3 - 1 = 30. Because of the running maximum a
      // late story carries the newest day that its pack has reached, and Draw_Dates compares with
      // that.
      story.newest_day = newest_day = std::max(newest_day, (story.time.month - 1) * 28u + story.time.day - 1);
    }
    Count_Rare_Words(pack);
    history.push_back(std::move(pack));
  }
  return history;
}

// ---- The queries

// The packs that the database holds, up to the current one.
using Ring = std::span<const Pack>;

// The same condition twice, as text for the database and as a test of one story. The NL form
// recognizes the current pack by its address, so holds needs the pack in the ring itself, not a
// copy.
struct Clause {
  string text;
  std::function<bool(const Story&, const Pack&)> holds;
};

bool Has(const auto& all, const auto& one) { return std::ranges::find(all, one) != std::ranges::end(all); }

// A phrase needs room for the unindexed words at its start, but not for those at its end.
bool Has_Phrase(const Story& story, const vector<Word>& phrase) {
  // An unindexed word of the phrase matches whatever stands in its place: "of the in" is found
  // where the story has "of and in".
  for (size_t start = 0; start < story.words.size(); ++start) {
    size_t i = 0;
    while (i < phrase.size() &&
           (!Is_Indexed(phrase[i]) || (start + i < story.words.size() && story.words[start + i] == phrase[i]))) {
      ++i;
    }
    if (i == phrase.size()) return true;
  }
  return false;
}

// A word, or several: as a rule out of the story, so that the clauses of a query meet somewhere.
vector<Word> Draw_Phrase(Random& random, const Story& near) {
  // Draws again until a single word is indexed or a longer phrase has two indexed words. The
  // occasional replacement makes some queries miss the story, and it ends the loop for a story
  // without indexed words.
  for (;;) {
    const uint32_t length = random.Chance(50) ? 1 : random.Between(2, 4);
    const auto first = near.words.begin() + random.Below(near.words.size() - length + 1);
    vector<Word> phrase(first, first + length);
    if (random.Chance(25)) phrase[random.Below(length)] = Draw_Word(random);
    if (std::ranges::count_if(phrase, Is_Indexed) >= std::min(length, 2u)) return phrase;
  }
}

Clause Draw_Key(Random& random, const Story& near) {
  struct Group {
    bool excluded;
    vector<vector<Word>> phrases = {};
  };
  vector<Group> groups;
  string text;
  // Phrases in a group are alternatives; plus adds a required group and minus an excluded one. So
  // KEY=(a b + c - d ) wants a or b, together with c and without d. The first group is never
  // excluded.
  for (uint32_t n = 1 + random.Skewed(2) + random.Chance(10); n > 0; --n) {
    const bool excluded = !groups.empty() && random.Chance(35);
    if (!groups.empty()) text += excluded ? "- " : "+ ";
    Group& group = groups.emplace_back(Group{excluded});
    for (uint32_t members = 1 + random.Skewed(2); members > 0; --members) {
      const vector<Word>& phrase = group.phrases.emplace_back(Draw_Phrase(random, near));
      string words;
      for (const Word word : phrase) words += Spell(word, random) + ' ';
      words.pop_back();
      text += Format(phrase.size() == 1 ? "%s " : "\"%s\" ", words.c_str());
    }
  }
  return {Format("KEY=(%s)", text.c_str()), [groups](const Story& story, const Pack&) {
            const auto in_story = [&](const vector<Word>& phrase) { return Has_Phrase(story, phrase); };
            return std::ranges::all_of(groups, [&](const Group& group) {
              return std::ranges::any_of(group.phrases, in_story) != group.excluded;
            });
          }};
}

Clause Draw_Dates(Random& random, const Story& near) {
  // With newest day 10 and draws of 3 and 4 the range is 8 to 12. The minimum keeps the start from
  // falling below day 1.
  const unsigned from = near.newest_day + 1 - std::min(near.newest_day, random.Skewed(4)), to = from + random.Skewed(4);
  return {Format("DATE=(%u-%u)", Date_Number(Time_Of_Day(from)), Date_Number(Time_Of_Day(to))),
          [=](const Story& story, const Pack&) { return from <= story.newest_day && story.newest_day <= to; }};
}

Clause Draw_Symbol(Random& random, const Story& near) {
  const string ticker = near.tickers.empty() ? Draw_Ticker(random) : near.tickers[0];
  return {Format("SYM=(%s)", ticker.c_str()),
          [=](const Story& story, const Pack&) { return Has(story.tickers, ticker); }};
}

Clause Draw_Subject(Random& random) {
  static const std::map<string, vector<string>> groups = {
      {"AUTO", {"AUTM", "AUTP"}},
      {"BANK", {"BKSL", "BNKC"}},
      {"BOND", {}},
      {"COMM", {"COCO", "COPP"}},
      {"ECON", {"CPI"}},
      {"CORP", {"AERO", "AIR", "AUTM", "AUTP", "BKSL", "BNKC", "COAL", "DRUG"}},
      {"NOAM", {"CAN", "AK"}}};
  const string name = random.Chance(50) ? std::next(groups.begin(), random.Below(groups.size()))->first
                                        : string(random.One_Of(kStorySubjects));
  const vector<string> members = groups.contains(name) ? groups.at(name) : vector{name};
  // Both are found only in packs of the older coding, even AK, which stories carry themselves.
  const bool in_subject_file = name != "AK" && name != "NOAM";
  return {Format("SUBJ=(%s)", name.c_str()), [=](const Story& story, const Pack& pack) {
            return (in_subject_file || pack.older_coding) &&
                   std::ranges::find_first_of(story.subjects, members) != story.subjects.end();
          }};
}

Clause Draw_Value_Form(Random& random, Ring ring) {
  const unsigned feed = random.One_Of(sample::kFeeds), number = random.One_Of(ring).number;
  const unsigned dense = random.Between(1, 70), rare = 1 + random.Skewed(3);
  // Builds every form and returns one, so the same numbers are drawn whichever is chosen. NC and
  // NL want more than their number: a density of 20 does not satisfy NC=020.
  const Clause forms[] = {
      {Format("SUBJ=(SRC=%02x)", feed), [=](const Story& story, const Pack&) { return story.feed == feed; }},
      {"SUBJ=(TYP=01)", [](const Story& story, const Pack&) { return story.temporary; }},
      {Format("SUBJ=(NPK=%02u)", number), [=](const Story&, const Pack& pack) { return pack.number == number; }},
      {Format("SUBJ=(NC=%03u)", dense), [=](const Story& story, const Pack&) { return story.core_density > dense; }},
      {Format("SUBJ=(NL=%03u)", rare),
       [=](const Story& story, const Pack& pack) { return story.rare_words[&pack != &ring.back()] > rare; }},
  };
  return random.One_Of(forms);
}

vector<Clause> Draw_Query(Random& random, Ring ring) {
  vector<Clause> clauses;
  // Another round follows an empty pack or a round without clauses, so a ring needs at least one
  // pack with stories.
  while (clauses.empty()) {
    const vector<Story>& stories = random.One_Of(ring).stories;
    if (stories.empty()) continue;
    const Story& near = random.One_Of(stories);
    if (random.Chance(55)) clauses.push_back(Draw_Key(random, near));
    if (random.Chance(20)) clauses.push_back(Draw_Dates(random, near));
    if (random.Chance(20)) clauses.push_back(Draw_Symbol(random, near));
    if (random.Chance(35)) clauses.push_back(random.Chance(40) ? Draw_Subject(random) : Draw_Value_Form(random, ring));
  }
  std::rotate(clauses.begin(), clauses.begin() + random.Below(clauses.size()), clauses.end());
  return clauses;
}

// Lists the hits from the oldest pack on, by number within a pack. Ask compares whole lists, so
// the database has to answer in this order too.
vector<STORYADDR> Scan(Ring ring, const vector<Clause>& clauses, uint16_t user) {
  vector<STORYADDR> hits;
  for (const Pack& pack : ring) {
    for (const Story& story : pack.stories) {
      const int slot = std::ranges::find(sample::kFeeds, story.feed) - sample::kFeeds;
      const auto holds = [&](const Clause& clause) { return clause.holds(story, pack); };
      if (sample::kUserFeeds[user] >> slot & 1 && std::ranges::all_of(clauses, holds)) {
        hits.push_back({pack.number, story.seq});
      }
    }
  }
  return hits;
}

// ---- The test

class RandomQueries : public DatabaseTest, public testing::WithParamInterface<uint16_t> {
 protected:
  // Rolls the pack before it over, unless it is the first.
  void Fill(size_t index) {
    // The rollover that begins this pack runs in the state its coding asks for, and the usual
    // state is restored before stories are added.
    if (index > 0) {
      pack_state = history_[index].older_coding ? kBuiltinSubjectsState : kSubjectFileState;
      ASSERT_EQ(Pack_Rollover(), 0);
      pack_state = kSubjectFileState;
    }
    for (const Story& story : history_[index].stories) {
      ASSERT_EQ(Add_Story(story), (STORYADDR{history_[index].number, story.seq}));
    }
  }

  // With this pack as the current one.
  void Ask(size_t index, const char* state) {
    constexpr int kQueries = 400;
    // The packs still held. For index 6 and a ring of four these are packs 3 to 6 of the history,
    // numbered 3, 0, 1 and 2.
    const std::span ring = std::span(history_).first(index + 1).last(std::min<size_t>(index + 1, GetParam()));
    for (Pack& pack : ring) Measure_Core_Density(pack);
    int answered = 0;
    for (int i = 0; i < kQueries && !HasFailure(); ++i) {
      const vector<Clause> clauses = Draw_Query(random_, ring);
      const uint16_t user = random_.Chance(80) ? 1 : random_.Between(2, 3);
      string text;
      for (const Clause& clause : clauses) text += clause.text + ' ';
      const vector<STORYADDR> expected = Scan(ring, clauses, user);
      EXPECT_EQ(Find(text, user), expected) << state << ", user " << user << ": " << text;
      answered += !expected.empty();
    }
    if (!HasFailure()) {
      // Empty lists on both sides agree too easily, so more than half of the queries must find
      // something.
      EXPECT_GT(answered, kQueries / 2) << state;
    }
  }

  // Only the database knows how well a story compresses.
  static void Measure_Core_Density(Pack& pack) {
    for (Story& story : pack.stories) {
      uint8_t* record = nullptr;
      uint16_t length = 0;
      ASSERT_GT(Get_Story_Text(pack.number, story.seq, &record, &length), 0);
      std::free(record);
      const auto is_core = [](Word word) { return word >= kFirstCore && word < kFirstOther; };
      // Counts repeated words each time. A record of 1300 bytes has 1300 / 512 + 1 = 3 units, so
      // 60 core words in it give a density of 20.
      story.core_density = std::ranges::count_if(story.words, is_core) / (length / 512 + 1);
    }
  }

  // Must be declared before history_, whose initializer draws from it. Seeding with the ring size
  // makes each run repeat the last.
  Random random_{GetParam()};
  vector<Pack> history_ = Draw_History(GetParam(), random_);
};

TEST_P(RandomQueries, FindExactlyWhatAScanOfTheStoriesFinds) {
  // Confirms the long postings that Draw_Word is meant to give; a change of its proportions could
  // otherwise lose that case unnoticed.
  for (const Word frequent : {kFirstCommon, kFirstCore, kFirstOther}) {
    size_t postings = 0;
    for (const Story& story : history_[0].stories) postings += std::ranges::count(story.words, frequent);
    ASSERT_GT(postings, 0x4001u);
  }
  Create_Database(GetParam());
  In_Child([&] {
    Open_Database();
    Fill(0);
    Ask(0, "the first pack");
    for (const size_t pack : {1, 2}) Fill(pack);
    const PACKHDR& first = *pack_hdr[0];
    ASSERT_GT(std::min({first.gwrd, first.lwrd, first.syms, first.subj}), 512);  // several samples of each table
    Ask(2, "rolled packs");
    ASSERT_EQ(Save_DB(0), 0);
  });
  In_Child([&] {
    Open_Database();
    Ask(2, "reopened");
    for (const size_t pack : {3, 4}) Fill(pack);
    Ask(4, "a current pack of the older coding");
    // Once these are filled the ring has wrapped for both sizes: with four packs the fifth of the
    // history takes number 0 again, with five the sixth.
    for (const size_t pack : {5, 6}) Fill(pack);
    Ask(6, "wrapped");
    ASSERT_EQ(Save_DB(0), 0);
  });
  Open_Database();
  Ask(6, "wrapped and reopened");
  Fill(7);
  Ask(7, "an empty current pack");
}

INSTANTIATE_TEST_SUITE_P(Packs, RandomQueries, testing::Values(4, 5));

}  // namespace
