// A database in which everything about a story follows from its running number, so that arithmetic says what a bitmap
// or a result set has to hold.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/bitmap_ids.h"
#include "search/query_record.h"
#include "store/result_sets.h"
#include "tests/support/database.h"

constexpr unsigned kStoriesPerPack = 25;

// Story n is from feed slot n % 6, has the sequence number n, and comes at minute n of the pack's own day.
sample::Story Numbered_Story(unsigned n);

using StoryFilter = std::function<bool(unsigned n)>;

inline bool Any_Story(unsigned) { return true; }
inline bool In_Slots(unsigned n, uint32_t feed_slots) { return feed_slots >> n % 6 & 1; }
inline bool In_Profile_0(unsigned n) { return n % 11 < 3; }
inline bool In_Profile_1(unsigned n) { return n % 5 < 2; }   // user 1's
inline bool In_Profile_2(unsigned n) { return n % 4 == 0; }  // user 1's
inline bool In_Profile_3(unsigned n) { return n % 7 < 4; }   // user 2's
inline bool Has_Quartz(unsigned n) { return n % 7 % 2 == 0; }
inline bool Has_Zebra(unsigned n) { return n % 13 < 8; }  // behind "quartz"; with it go ticker XYZ and subject COAL

// Every story also has one of the words "alpha", "bravo", "delta" and "gamma", by its pack's turn.
constexpr const char* kPackWords[] = {"alpha", "bravo", "delta", "gamma"};

struct QuerySet {
  QUERYREC query;
  uint16_t slot, id;
};

// Fails the test unless the set is created.
QuerySet New_Qset(std::string text, uint16_t owner = 1, uint16_t base = kAllStoriesId);

// These answer the bitmap id, or the error code. Bit i of a row stands for profiles[i].
int New_Cset(uint16_t owner, std::vector<uint16_t> profiles, std::vector<uint16_t> rows);
int New_Fset(uint16_t owner, uint32_t feed_slots);

// A character per pack, from pack 0 on: '?' not computed, '0' without stories, '+' stored.
std::string Pack_States(uint16_t set_id);

class NumberedStoriesTest : public DatabaseTest {
 protected:
  ~NumberedStoriesTest() override;

  // By default pack 3 is the current one, with 15 stories.
  void Open_With(unsigned stories = 90, uint16_t packs = 4);

  // Rolls over before every story that begins a pack.
  void Add_Stories(unsigned count);

  // Of the stories that are still in the ring and in the user's feeds; from the oldest on.
  std::vector<STORYADDR> Expected(uint16_t user, const StoryFilter& filter) const;

  // The worker threads that have not ended yet. A RingWriter keeps them from beginning.
  int Workers() const;
  void Await_Workers() const;

 private:
  unsigned added_ = 0;
  int other_threads_ = 0;
};
