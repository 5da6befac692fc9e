/*
 * Runs searches against a database that changes under them, and checks the gate that limits
 * evaluation runs. In the first test the main thread adds stories and rolls packs over in counted
 * steps while Searcher threads query, and steps_done tells them which answers were possible
 * meanwhile. The writer waits for two searches after a step, and both sides stop on Is_Adding. The
 * second test rebuilds and deletes sets while two threads read them; the third sets eval_count by
 * hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "platform/thread.h"
#include "search/bitmap_ids.h"
#include "search/listings.h"
#include "search/name_lookup.h"
#include "search/query_parser.h"
#include "search/query_sets.h"
#include "search/time_lookup.h"
#include "search/view_sets.h"
#include "store/cur_tables.h"
#include "store/story_text.h"
#include "tests/search/numbered_stories.h"
#include "tools/sample/installation.h"
#include "tools/sample/lexicon.h"
#include "tools/sample/random.h"

namespace {

using SetThreads = NumberedStoriesTest;

constexpr unsigned kTurns = 11;
constexpr unsigned kStepsPerTurn = kStoriesPerPack + 1;  // its stories, and the rollover
constexpr uint32_t kCoreRank = 300;

// They order nothing, so that they cannot hide a missing lock from the sanitizer.
struct Counter {
  std::atomic<unsigned> value;

  void Raise() { value.fetch_add(1, std::memory_order_relaxed); }
  unsigned Read() const { return value.load(std::memory_order_relaxed); }
};
Counter steps_done, searches_done;

// Also false after a failure, so that the writer's wait and the searchers' loops end instead of
// running on.
bool Is_Adding() { return steps_done.Read() < kTurns * kStepsPerTurn && !testing::Test::HasFailure(); }

// Its further words and symbols keep the dictionaries changing: each comes back in a few packs, and then no more.
sample::Story Busy_Story(unsigned n) {
  sample::Story story = Numbered_Story(n);
  if (In_Profile_1(n)) story.body += sample::Word_At(kCoreRank) + "\r\n";
  // A word is shared by two neighbouring stories and returns every 18 stories: 30045 is in stories
  // 0 and 1, in 18 and 19 and so on, last in 90 and 91.
  for (unsigned i = 0; i < 6; ++i) story.body += sample::Word_At(30'000 + n / 2 + 9 * i) + "\r\n";
  story.tickers.push_back({'Q', char('A' + n / 40), char('A' + n % 5)});
  story.link_key = "takes";
  story.more = n / 6 % 3 < 2;
  return story;
}

void Add_And_Roll_Over() {
  while (Is_Adding()) {
    const unsigned turn = steps_done.Read() / kStepsPerTurn, story = steps_done.Read() % kStepsPerTurn;
    // Read before the step, so the wait below asks for two searches finished since the step began.
    // Only this function raises steps_done, and it does so after the change is made; a reader may
    // therefore see a change that is not counted yet.
    const unsigned searches = searches_done.Read();
    if (story == kStoriesPerPack) {
      EXPECT_EQ(Pack_Rollover(), 0);
    } else {
      Add_Story(Busy_Story(turn * kStoriesPerPack + story));
    }
    steps_done.Raise();
    if (story == turn) {
      EXPECT_EQ(Save_DB(turn % 2), 0);
    }
    while (searches_done.Read() < searches + 2 && Is_Adding()) std::this_thread::yield();
  }
}

// The running numbers of the stories that the pack holds after so many steps.
std::vector<unsigned> Stories_After(unsigned steps, uint16_t pack) {
  std::vector<unsigned> stories;
  // Goes through the turns that used this pack, and the last one counts. A turn ends with the
  // rollover, which empties the next pack: with four packs, pack 0 holds nothing after 4 *
  // kStepsPerTurn steps.
  for (unsigned turn = pack; turn <= steps / kStepsPerTurn; turn += num_packs) {
    stories.resize(std::min(kStoriesPerPack, steps - turn * kStepsPerTurn));
    for (unsigned i = 0; i < stories.size(); ++i) stories[i] = turn * kStoriesPerPack + i;
  }
  return stories;
}

// One user's thread. An answer is right when it is exactly what was true at some moment since the search began.
class Searcher {
 public:
  explicit Searcher(uint16_t user, uint32_t seed) : user_(user), random_(seed) {}

  void Run() {
    for (; Is_Adding(); searches_done.Raise()) {
      began_ = steps_done.Read();
      Search(New_Base(), random_.Below(4));
      Look_Up_Story();
    }
  }

 private:
  struct Bitmap {
    uint16_t id;
    StoryFilter filter;
  };

  bool Was_True(uint16_t pack, const std::function<bool(const std::vector<unsigned>&)>& claim) const {
    // Starts at the count from before the search and goes one step past the present one, for a
    // change made but not yet counted.
    for (unsigned steps = began_, last = steps_done.Read() + 1; steps <= last; ++steps) {
      if (claim(Stories_After(steps, pack))) return true;
    }
    return false;
  }

  void Check_Pack(const Bitmap& bitmap, uint16_t pack, const uint8_t* got) const {
    // Compares whole bitmaps, so a surplus bit fails as much as a missing one. A bit's number is
    // the story's place in its pack.
    const auto is_exact = [&](const std::vector<unsigned>& stories) {
      StoryBitmap expected = {};
      for (const unsigned n : stories) {
        Put_Bit(expected, n % kStoriesPerPack, In_Slots(n, sample::kUserFeeds[user_]) && bitmap.filter(n));
      }
      return std::equal(expected, expected + kBitmapBytes, got);
    };
    EXPECT_TRUE(Was_True(pack, is_exact)) << "id " << bitmap.id << ", pack " << pack << ", from step " << began_;
  }

  void Check(const Bitmap& bitmap) {
    for (uint16_t i = 0, start = random_.Below(num_packs); i < num_packs; ++i) {
      StoryBitmap got;
      EXPECT_EQ(Get_Bitmap(bitmap.id, Pack_After(start, i), user_, got), 0) << bitmap.id;
      Check_Pack(bitmap, Pack_After(start, i), got);
    }
  }

  Bitmap New_Base() {
    const uint32_t feeds = random_.Between(1, 63);
    switch (random_.Below(4)) {
      case 0:
        return {kAllStoriesId, Any_Story};
      case 1:
        return {kProfileIds.Id(0), In_Profile_0};
      case 2:
        return {uint16_t(New_Fset(user_, feeds)), [=](unsigned n) { return In_Slots(n, feeds); }};
      default:
        return {uint16_t(New_Cset(user_, {0}, {0, 0, 0, 1})), std::not_fn(In_Profile_0)};
    }
  }

  // Narrows the bitmap by a chain of `depth` queries, and deletes it before or after the sets over it are read.
  void Search(const Bitmap& bitmap, unsigned depth) {
    // The chained sets must give right answers whether their base is still there or already
    // deleted.
    const bool delete_early = random_.Chance(30);
    Bitmap narrowed;
    const bool has_narrowed = depth > 0 && Narrow(bitmap, &narrowed);
    if (has_narrowed && !delete_early) Search(narrowed, depth - 1);
    if (random_.Chance(70)) Check(bitmap);
    // The kind of the set is not known here, so all three are called. The two ids that New_Base
    // does not create come through here as well and are used again by later searches.
    Delete_Qset(user_, bitmap.id);
    Delete_Cset(user_, bitmap.id);
    Delete_Fset(user_, bitmap.id);
    if (has_narrowed && delete_early) Search(narrowed, depth - 1);
  }

  // False when no set has come of it.
  bool Narrow(const Bitmap& base, Bitmap* narrowed) {
    const std::pair<std::string, StoryFilter> queries[] = {
        {"KEY=(quartz)", Has_Quartz},
        {"KEY=(quartz - zebra)", [](unsigned n) { return Has_Quartz(n) && !Has_Zebra(n); }},
        {"KEY=(\"quartz zebra\")", [](unsigned n) { return Has_Quartz(n) && Has_Zebra(n); }},
        {"KEY=(bravo gamma)", [](unsigned n) { return n / kStoriesPerPack % 2 == 1; }},
        {"KEY=(" + sample::Word_At(kCoreRank) + ")", In_Profile_1},
        {"SYM=(XYZ)", Has_Zebra},
        {"SUBJ=(COAL)", Has_Zebra},
        {"SUBJ=(SRC=05)", [](unsigned n) { return In_Slots(n, 0b10); }},
        {"SUBJ=(NC=999)", std::not_fn(Any_Story)},
        {"SUBJ=(NL=999)", std::not_fn(Any_Story)},
        {"DATE=(19950303-19950309)", [](unsigned n) { return n >= 50 && n < 225; }}};
    // A copy, not a reference, since Parse_Query takes a writable buffer.
    auto [text, matches] = random_.One_Of(queries);
    *narrowed = {kNone, [filter = base.filter, matches](unsigned n) { return filter(n) && matches(n); }};

    PackBitmap packs;
    Bm_Fill(packs, sizeof packs);
    QUERYREC query;
    int32_t slot;
    const int candidates = Parse_Query(text.data(), user_, base.id, &query, packs, &slot);
    EXPECT_GE(candidates, 0);
    if (candidates > 0) narrowed->id = kQsetIds.Id(slot);
    if (candidates > 0 && Evaluate(query, base.id, slot, *narrowed)) return true;
    // No set is also an answer: for each pack there must have been a moment at which nothing
    // matched.
    const StoryBitmap nothing = {};
    for (uint16_t pack = 0; pack < num_packs; ++pack) Check_Pack(*narrowed, pack, nothing);
    return false;
  }

  // False when that has deleted the set.
  bool Evaluate(const QUERYREC& query, uint16_t base, uint16_t slot, const Bitmap& set) {
    // Way 5 evaluates nothing here and leaves the set to the reads in Search.
    const uint32_t way = random_.Below(6);
    BMSUM estimate[kMaxPacks];
    uint32_t total;
    STORYADDR first;
    if (way < 2) Continue_Qset(user_, slot, way);
    if (way == 2) Qset_Hits(&query, random_.Below(num_packs), user_, base, slot, estimate, &total, &first);
    if (way == 3) Qset_Progress(&query, random_.Below(num_packs), user_, base, slot);
    if (way != 4) return true;
    StoryBitmap newest;
    const uint16_t pack = Refresh_Qset(&query, user_, base, slot, newest);
    if (pack < num_packs) Check_Pack(set, pack, newest);
    return pack < num_packs;
  }

  void Look_Up_Story() {
    const uint16_t pack = random_.Below(num_packs);
    STORYHDR header;
    uint16_t story, rank;
    BMSUM sum;
    const int listed =
        List_Bitmap_Headers(user_, kAllStoriesId, pack, kStoriesPerPack, 1, kBackward, &header, &story, &rank, &sum);
    EXPECT_GE(listed, 0);
    if (listed <= 0) return;
    const unsigned n = header.story_key / 2048;
    EXPECT_TRUE(Was_True(pack, [&](const auto& stories) { return story < stories.size() && stories[story] == n; }));

    const uint16_t by_name = Lookup_Name_Key(pack, header.date, header.feed, n);
    STORYADDR by_time[2];
    Find_Story_By_Time(header.date, Minute_Of_Day(header.dbtime), by_time);
    uint8_t* text = nullptr;
    uint16_t length;
    const int text_rc = Get_Story_Text(pack, story, &text, &length);
    std::free(text);
    const int header_rc = Get_Story_Header(pack, story, &header, 1);
    // Must be computed after the lookups. If the ring had not reached this pack again by then, the
    // story was there all the time and each lookup must have found it. The + 1 covers a rollover
    // under way: with four packs, story 0 may be gone from step 4 * kStepsPerTurn - 1 on.
    const bool may_have_gone = (steps_done.Read() + 1) / kStepsPerTurn >= n / kStoriesPerPack + num_packs;
    if (may_have_gone) return;
    EXPECT_EQ(by_name, story);
    EXPECT_EQ(by_time[0], (STORYADDR{pack, story}));
    EXPECT_GT(text_rc, 0);
    EXPECT_EQ(header_rc, 0);
  }

  const uint16_t user_;
  sample::Random random_;
  unsigned began_ = 0;
};

TEST_F(SetThreads, SearchesStayRightWhileStoriesArriveAndPacksRollOver) {
  HDR_RING = 8;
  Open_With(0);
  std::vector<std::jthread> threads;
  // User 1 has two threads, so that sets of one owner are made and deleted side by side. The
  // threads are joined when the vector goes out of scope.
  for (uint32_t seed = 0; const uint16_t user : {1, 1, 2, 3}) {
    threads.emplace_back(&Searcher::Run, Searcher(user, ++seed));
  }
  Add_And_Roll_Over();
}

TEST_F(SetThreads, SetsAreRebuiltAndDeletedUnderTheirReaders) {
  Open_With();
  const auto in_both_profiles = [](unsigned n) { return In_Profile_1(n) && In_Profile_2(n); };
  const std::vector<STORYADDR> widest = Expected(1, In_Profile_1);
  // Declared before the threads, which are joined on leaving the test and need it until then. Use
  // no ASSERT below: it would return before done is set, and the join would wait forever.
  std::atomic<bool> done = false;
  const auto read = [&](uint16_t user) {
    for (unsigned i = 0; !done; ++i) {
      const uint16_t id = std::array{4000, 4001, 7000, 10000, 10001, 10002}[i % 6], pack = i / 6 % num_packs;
      StoryBitmap got;
      // The result is ignored, as the set may be gone at this moment. Whatever the timing, the
      // bits must lie within the widest extent of the set, and user 2 must get none.
      Get_Bitmap(id, pack, user, got);
      Continue_Qset(user, i % 3, 0);
      For_Each_Bit(got, sizeof got, [&](uint16_t story) {
        const unsigned n = pack * kStoriesPerPack + story;
        EXPECT_TRUE(user == 1 && (id == 7000 ? In_Slots(n, 0b11) : In_Profile_1(n))) << id << ": " << n;
      });
    }
  };
  const std::jthread owner(read, 1), stranger(read, 2);

  for (int round = 0; round < 40; ++round) {
    const int cset = New_Cset(1, {1, 2}, {0b01, 0b10});
    New_Fset(1, 0b11);
    const QuerySet first = New_Qset("KEY=(quartz zebra)", 1, cset), second = New_Qset("KEY=(quartz)", 1, first.id);
    Continue_Qset(1, second.slot, 1);
    // After the drops the combined set holds what profile 1 alone selects, while the query sets
    // made before are still expected to keep to both profiles.
    Drop_Component_Csets(1, 2);
    Drop_Feed_Fsets(1, 0);
    EXPECT_EQ(Stories_Of(cset), widest);

    // The base's slot now goes to a set over the one that it was the base of.
    Delete_Qset(1, first.id);
    const QuerySet third = New_Qset("KEY=(zebra)", 1, second.id);
    EXPECT_EQ(third.id, first.id);
    EXPECT_EQ(Stories_Of(third.id),
              Expected(1, [&](unsigned n) { return in_both_profiles(n) && Has_Quartz(n) && Has_Zebra(n); }));
    // Clears everything, so that the next round gets the ids that the readers ask for.
    Delete_Owner_Qsets(1);
    Delete_Owner_Csets(1);
    Delete_Owner_Fsets(1);
  }
  done = true;
}

TEST_F(SetThreads, TheGateLetsInASeventeenthRunButNoMore) {
  Open_With();
  const QuerySet admitted = New_Qset("KEY=(quartz)"), waiting = New_Qset("KEY=(quartz)");
  // Sixteen runs appear to be under way, so this one is the seventeenth and is let in. In the
  // states each character stands for a pack, + for evaluated and ? for not.
  eval_count = 16;
  Continue_Qset(1, admitted.slot, 0);
  EXPECT_EQ(Pack_States(admitted.id), "+++?");
  EXPECT_EQ(eval_count, 16);

  eval_count = 17;
  Continue_Qset(1, waiting.slot, 1);
  os::Sleep_Ms(100);  // time for a worker that ignores the gate to show it
  EXPECT_EQ(Pack_States(waiting.id), "????");

  // A reader is not held up meanwhile, nor is a set over this one.
  const QuerySet narrowed = New_Qset("KEY=(gamma)", 1, waiting.id);
  StoryBitmap bitmap;
  // The read evaluates pack 3 in the narrowed set's base too, which is why one plus appears
  // although the gate is still shut.
  EXPECT_EQ(Get_Bitmap(narrowed.id, 3, 1, bitmap), 0);
  EXPECT_EQ(Pack_States(waiting.id), "???+");

  // Opens the gate, and the run that was held back finishes. A count of 0 at the end shows that it
  // gave its place back.
  eval_count = 0;
  Await_Workers();
  EXPECT_EQ(Pack_States(waiting.id), "++++");
  EXPECT_EQ(eval_count, 0);
}

}  // namespace
