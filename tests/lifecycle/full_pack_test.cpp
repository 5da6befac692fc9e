/*
 * Fills a pack up to each of its limits in turn and checks that it can then be saved, opened again
 * and rolled over. Each row of the limit table shapes stories that use up one resource and gives
 * the number of the first one refused. One child process adds the stories before it, a second adds
 * the refused one to the next pack, and the test then searches for them.
 */
#include <gtest/gtest.h>

#include "lifecycle/saving.h"
#include "services/text.h"
#include "tests/lifecycle/small_ring.h"

namespace {

using sample::Story;

// Stories that run into one limit of a pack; the first that does not fit has the number `refused`.
struct Limit {
  const char* name;
  void (*shape)(Story& story, int number);
  int refused;
};

void Repeat(Story& story, int times, const std::function<std::string(int)>& word) {
  for (int i = 0; i < times; ++i) story.body += word(i) + "\r\n";
}

// A limit need not be met exactly: 2867 stories take 14335 of 14336 subject places, and the next
// needs five. Descending dates let Days pass the ten that stop Dates; its story 255 is dated 25
// March.
const Limit kLimits[] = {
    {"Stories", [](Story&, int) {}, 8192},
    {"Minutes", [](Story& s, int n) { s.time.minute = n % 2; }, 4096},
    {"Dates", [](Story& s, int n) { s.time.day = 1 + n; }, 10},
    {"Days", [](Story& s, int n) { s.time = {9, 30, 0, 1995, uint8_t(12 - n / 28), uint8_t(28 - n % 28)}; }, 256},
    {"Subjects",
     [](Story& s, int) {
       s.subjects = {"AERO", "AIR", "COAL", "CPI", "DRUG"};
     },
     14336 / 5},
    {"SymbolPostings",
     [](Story& s, int) {
       s.tickers = {"F", "M", "T"};
     },
     10240 / 3},
    {"LocalSymbols",
     [](Story& s, int n) {
       s.tickers = {Format("A%04d", n), Format("B%04d", n)};
     },
     511},
    {"LocalWords",
     [](Story& s, int n) { Repeat(s, 10, [&](int i) { return Format("%c%03d", 'A' + i, n * 7 % 1000); }); }, 972},
    {"LocalBytes", [](Story& s, int n) { s.body = Format("Z%099d\r\n", n); }, 450},
    {"PostingsOfAWord", [](Story& s, int) { Repeat(s, 1000, [](int) { return "X0002"; }); }, 65},
    {"CoreBlocks", [](Story& s, int) { Repeat(s, 3200, [](int i) { return Format("X%04d", 2 + i % 200); }); }, 261},
    {"OtherBlocks", [](Story& s, int) { Repeat(s, 1000, [](int i) { return Format("Z%d", i % 10); }); }, 98},
};

class FullPack : public SmallRingTest, public testing::WithParamInterface<Limit> {
 protected:
  // The same number gives the same story, so stories can be built again for comparison, and X0001
  // makes each one findable.
  static Story Story_At(int number) {
    Story story{.seq = uint16_t(number), .headline = "X0001"};
    GetParam().shape(story, number);
    return story;
  }
};

// The open checks every table, and must not take one that is full, or holds part of the refused story, for damaged.
TEST_P(FullPack, CanBeSavedOpenedAndRolledOver) {
  const int refused = GetParam().refused;
  Create_Small_Ring();
  In_Child([&] {
    Open_Database();
    for (int number = 0; number < refused; ++number) ASSERT_EQ(Add_Story(Story_At(number)).pack, 0) << number;
    // Offered to the full pack, whereas Add_Story below moves on to the next one.
    EXPECT_EQ(Offer_Story(Story_At(refused)), -6);
    EXPECT_EQ(Save_DB(0), 0);
  });
  In_Child([&] {
    Open_Database();
    EXPECT_EQ(Add_Story(Story_At(refused)), (STORYADDR{1, 0}));
    EXPECT_EQ(Save_DB(0), 0);
  });
  Open_Database();
  const Addresses found = Find("KEY=(X0001)");
  // Pack 0 gives as many stories as `refused` says, and pack 1 adds the last.
  ASSERT_EQ(found.size(), refused + 1u);
  for (const int number : {0, refused - 1, refused}) Expect_Stored(found[number], Story_At(number));
}

INSTANTIATE_TEST_SUITE_P(Limits, FullPack, testing::ValuesIn(kLimits), [](const auto& row) { return row.param.name; });

}  // namespace
