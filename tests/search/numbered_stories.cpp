/*
 * Builds the numbered database and works out by arithmetic what its sets have to contain. Stories
 * are added in the order of n with a rollover between packs, and Expected repeats that arithmetic
 * to find the addresses still in the ring. The set helpers pad short test arguments to the arrays
 * that creation takes. Workers are found by subtracting the thread count that Open_With took, so
 * Open_With has to run before they are counted or awaited.
 */
#include "tests/search/numbered_stories.h"

#include <filesystem>

#include "lifecycle/rollover.h"
#include "platform/thread.h"
#include "search/bitmap_ids.h"
#include "search/query_parser.h"
#include "search/view_sets.h"
#include "services/values.h"
#include "store/count_rows.h"
#include "tools/sample/installation.h"

namespace {

// Linux keeps a directory per thread there; the empty braces are the end iterator.
int Threads_Of_Process() { return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}); }

const ResultSet& Set_Of(uint16_t id) {
  if (kCsetIds.Has(id)) return cset_tab[kCsetIds.Index(id)];
  if (kFsetIds.Has(id)) return fset_tab[kFsetIds.Index(id)];
  // Any other id is taken for a query set, so callers must pass the id of a set.
  return qset_tab[kQsetIds.Index(id)];
}

}  // namespace

sample::Story Numbered_Story(unsigned n) {
  const unsigned turn = n / kStoriesPerPack;
  sample::Story story{.feed = sample::kFeeds[n % 6],
                      .seq = uint16_t(n),
                      .time = {uint8_t(n / 60 % 24), uint8_t(n % 60), 0, 1995, 3, uint8_t(1 + turn)},
                      .headline = "Story " + std::to_string(n)};
  // Story 30 has turn 1, 30 % 7 = 2 and 30 % 13 = 4, so its body is "bravo quartz zebra".
  story.body = std::string(kPackWords[turn % 4]) + (Has_Quartz(n) ? " quartz" : "") + (Has_Zebra(n) ? " zebra" : "");
  story.body += "\r\n";
  if (Has_Zebra(n)) {
    story.tickers = {"XYZ"};
    story.subjects = {"COAL"};
  }
  for (uint16_t profile = 0; const auto matches : {In_Profile_0, In_Profile_1, In_Profile_2, In_Profile_3}) {
    if (matches(n)) story.profiles.push_back(profile);
    ++profile;
  }
  return story;
}

QuerySet New_Qset(std::string text, uint16_t owner, uint16_t base) {
  PackBitmap packs;
  Bm_Fill(packs, sizeof packs);
  QuerySet set;
  int32_t slot = 0;
  EXPECT_GT(Parse_Query(text.data(), owner, base, &set.query, packs, &slot), 0) << text;
  // A failed creation puts a negative code here. EXPECT does not leave the function, so 0 stands
  // in to keep the id computable.
  set.slot = std::max(slot, 0);
  set.id = kQsetIds.Id(set.slot);
  return set;
}

int New_Cset(uint16_t owner, std::vector<uint16_t> profiles, std::vector<uint16_t> rows) {
  // Unused components become kNone and unused rows 0, which adds no condition: profiles {3, 0}
  // with rows {0b01, 0b10} ask for both profiles.
  profiles.resize(kSetComponents, kNone);
  rows.resize(kSetRows);
  const int slot = Create_Cset(owner, profiles.data(), rows.data());
  return slot < 0 ? slot : kCsetIds.Id(slot);
}

int New_Fset(uint16_t owner, uint32_t feed_slots) {
  uint8_t mask[sizeof feed_slots];
  Store_Unaligned(mask, feed_slots);
  const int slot = Create_Fset(owner, mask);
  return slot < 0 ? slot : kFsetIds.Id(slot);
}

std::string Pack_States(uint16_t set_id) {
  std::string states;
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    const uint16_t count = Count_Of(Set_Of(set_id).sums, pack);
    states += count == kNotComputed ? '?' : count == 0 ? '0' : '+';
  }
  return states;
}

NumberedStoriesTest::~NumberedStoriesTest() {
  // The base destructor runs after this, so workers end while the fixture's database is still set
  // up. Without Open_With the count is 0, and the main thread would be awaited as a worker.
  if (other_threads_ > 0) Await_Workers();
}

void NumberedStoriesTest::Open_With(unsigned stories, uint16_t packs) {
  Create_Database(packs);
  Open_Database();
  other_threads_ = Threads_Of_Process();
  Add_Stories(stories);
}

void NumberedStoriesTest::Add_Stories(unsigned count) {
  for (; count > 0; --count, ++added_) {
    // The rollover waits for the next story, so 50 stories leave pack 1 full and still current.
    if (added_ > 0 && added_ % kStoriesPerPack == 0) {
      ASSERT_EQ(Pack_Rollover(), 0);
    }
    Add_Story(Numbered_Story(added_));
  }
}

std::vector<STORYADDR> NumberedStoriesTest::Expected(uint16_t user, const StoryFilter& filter) const {
  std::vector<STORYADDR> stories;
  for (unsigned n = 0; n < added_; ++n) {
    const unsigned turn = n / kStoriesPerPack;
    // With 140 stories in 4 packs the last turn is 5: turn 2 stays because 6 > 5, turn 1 is gone.
    // Without stories the loop is not entered, so added_ - 1 cannot wrap.
    const bool is_in_ring = turn + num_packs > (added_ - 1) / kStoriesPerPack;
    if (is_in_ring && In_Slots(n, sample::kUserFeeds[user]) && filter(n)) {
      stories.push_back({uint16_t(turn % num_packs), uint16_t(n % kStoriesPerPack)});
    }
  }
  return stories;
}

int NumberedStoriesTest::Workers() const { return Threads_Of_Process() - other_threads_; }

void NumberedStoriesTest::Await_Workers() const {
  constexpr int kPatienceMs = 60'000;
  for (int waited = 0; Workers() > 0; ++waited) {
    ASSERT_LT(waited, kPatienceMs) << "a worker does not end";
    os::Sleep_Ms(1);
  }
}
