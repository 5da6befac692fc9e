/*
 * Checks an open database of small packs against the stories it ought to hold. Marked_Stories
 * plants words, a ticker, a subject and a profile by story number, and Contents_After works out
 * which stories each pack is left with. Expect_Contents first compares the packs story by story,
 * then runs searches and holds each answer against a plain scan of the same texts. Both halves
 * read the globals of the database, such as num_packs and cur_pack, so it has to be open in the
 * calling process.
 */
#include "tests/faults/ring_contents.h"

#include <algorithm>
#include <functional>

#include "intake/story_state.h"
#include "lifecycle/saving.h"
#include "search/bitmap_ids.h"
#include "services/text.h"
#include "store/pack_header.h"
#include "tools/sample/installation.h"
#include "tools/sample/lexicon.h"
#include "tools/sample/wire.h"

namespace {

using sample::Story;

constexpr uint32_t kRareCoreRank = 8000;
constexpr size_t kRunWords = 12;
constexpr char kTicker[] = "XQXQ", kSubject[] = "COAL";

// Runs are lettered a to l and then start again: run 2 gives "xqruncx", and run 14 gives the same
// word.
std::string Word_Of_Run(size_t run) { return Format("xqrun%cx", char('a' + run % kRunWords)); }

bool Has(const auto& range, const auto& value) { return std::ranges::count(range, value) > 0; }

bool Mentions(const Story& story, const std::string& words) {
  return story.headline.find(words) != std::string::npos || story.body.find(words) != std::string::npos;
}

std::vector<STORYADDR> Scan(const RingContents& contents, const std::function<bool(const Story&)>& matches) {
  std::vector<STORYADDR> found;
  // Goes from the pack after the current one round to the current one itself, so the oldest
  // stories come first. The searches are compared as ordered lists, so this order matters as much
  // as the addresses.
  for (uint16_t age = 1; age <= num_packs; ++age) {
    const auto held = contents.find(Pack_After(cur_pack, age));
    for (uint16_t i = 0; held != contents.end() && i < held->second.size(); ++i) {
      if (matches(held->second[i])) found.push_back({held->first, i});
    }
  }
  return found;
}

void Expect_Answers(const RingContents& contents) {
  const auto scan = std::bind_front(Scan, std::cref(contents));
  std::vector<std::string> keys{sample::Word_At(kRareCoreRank), "xqleft", "xqleft xqright"};
  for (size_t run = 0; run < kRunWords; ++run) keys.push_back(Word_Of_Run(run));
  for (const std::string& key : keys) {
    EXPECT_EQ(Find("KEY=(\"" + key + "\")"), scan([&](const Story& s) { return Mentions(s, key); })) << key;
  }
  EXPECT_EQ(Find(Format("SYM=(%s)", kTicker)), scan([](const Story& s) { return Has(s.tickers, kTicker); }));
  EXPECT_EQ(Find(Format("SUBJ=(%s)", kSubject)), scan([](const Story& s) { return Has(s.subjects, kSubject); }));
  EXPECT_EQ(Find("SUBJ=(SRC=05)"), scan([](const Story& s) { return s.feed == 5; }));
  EXPECT_EQ(Find("DATE=(19950220-19950220)"), scan([](const Story& s) { return s.time.day == 20; }));
  EXPECT_EQ(Stories_Of(kAllStoriesId), scan([](const Story&) { return true; }));
  EXPECT_EQ(Stories_Of(kAllStoriesId, 3), scan([](const Story& s) { return s.feed >= sample::kFeeds[4]; }));
  EXPECT_EQ(Stories_Of(kProfileIds.Id(1)), scan([](const Story& s) { return Has(s.profiles, 1); }));
  EXPECT_EQ(Stories_Of(kUserAlertsId), scan([](const Story& s) { return Has(s.profiles, 1) || Has(s.profiles, 2); }));
}

}  // namespace

std::vector<Story> Marked_Stories(size_t count) {
  std::vector<Story> stories = sample::Wire_Stories(count);
  for (size_t i = 0; i < count; ++i) {
    Story& story = stories[i];
    // Only every fifth story has the two words in the order of the phrase key; the others hold
    // both words reversed, so a search that ignores order would answer too much. Story 30 gets
    // "xqruncx xqleft xqright" and, as 30 % 7 is 2, the ticker.
    story.headline = Word_Of_Run(i / kSmallPack) + (i % 5 == 0 ? " xqleft xqright" : " xqright xqleft");
    if (i % 7 < 2) story.headline += ' ' + sample::Word_At(kRareCoreRank);
    if (i % 7 == 2) story.tickers = {kTicker};
    if (i % 7 == 3) story.subjects = {kSubject};
    if (i % 7 == 4) story.profiles = {1};
  }
  return stories;
}

RingContents Contents_After(std::span<const Story> stories, uint16_t packs, uint16_t per_pack) {
  RingContents contents;
  for (size_t first = 0; first < stories.size(); first += per_pack) {
    // A later run replaces the one that had the pack before. With 72 stories, 4 packs and 12 per
    // pack, runs 4 and 5 take packs 0 and 1, while packs 2 and 3 keep runs 2 and 3. The spans
    // point into the caller's stories, which must outlive the result.
    contents[first / per_pack % packs] = stories.subspan(first, std::min<size_t>(per_pack, stories.size() - first));
  }
  return contents;
}

void Expect_Contents(const RingContents& contents) {
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    const auto stories = contents.contains(pack) ? contents.at(pack) : std::span<const Story>();
    // A wrong count ends the whole check here, before a story that is not there gets read.
    ASSERT_EQ(Stories_In(pack), stories.size()) << "pack " << pack;
    for (uint16_t story = 0; story < stories.size(); ++story) Expect_Stored({pack, story}, stories[story]);
  }
  Expect_Answers(contents);
}

void MarkedRingTest::Create_Ring(uint16_t packs, std::span<const Story> stories) {
  max_pack_stories = kSmallPack;
  Create_Database(packs);
  In_Child([&] {
    Open_Database();
    for (const Story& story : stories) Add_Story(story);
    EXPECT_EQ(Save_DB(0), 0);
  });
}
