/*
 * Checks how the global dictionary fills from rolled packs: which slots are freed and reused, how
 * its file is laid out, and what happens once it is full. The first four tests roll stories
 * through a small ring, then compare bytes of the files or search for what was stored. An open
 * lasts until its process ends, so steps that need another open run in child processes. The last
 * test works on the dictionary in memory, through its insert and rebuild calls.
 */
#include <gtest/gtest.h>

#include <utility>

#include "intake/global_entries.h"
#include "lifecycle/conversion.h"
#include "lifecycle/open.h"
#include "lifecycle/saving.h"
#include "services/text.h"
#include "store/errors.h"
#include "store/gdict.h"
#include "store/pack_header.h"
#include "tests/lifecycle/small_ring.h"

namespace {

using namespace std::string_literals;
using Dictionary = SmallRingTest;

constexpr uint16_t kNo = 0xFFFF;
constexpr auto& N = Bytes_Of_Numbers;

// The ring has four packs, so the fifth roll lands in pack 0 again. Z1 and M, which only the old
// pack 0 held, lose slot 0 to the newcomers Z4444 and A. Q22 and F come back with the new pack 0
// and keep slot 2.
TEST_F(Dictionary, DropsWhatOnlyTheReusedPackHeldAndClosesTheGaps) {
  Create_Small_Ring();
  Open_Database();
  Roll_Pack({{.headline = "Z1 K5 Q22 X0001", .tickers = {"M", "T", "F"}, .subjects = {"AERO"}}});
  Roll_Pack({{.headline = "K5 Q333", .tickers = {"T"}}});
  Roll_Pack({{.headline = "K5"}});
  Roll_Pack({{.headline = "K5"}});
  Roll_Pack({{.headline = "Q22 Z4444 X0002", .tickers = {"F", "A"}, .subjects = {"AIR"}}});
  // Offsets add up the arrays before them: 18 bytes of head and 6144 symbol counts of 2 bytes give
  // 12306. A word place is the length with the section, then the offset: Z4444 in slot 0 has
  // length 5 and offset 9, behind K5, Q22 and Q333.
  Expect_Files_Hold({
      {"counters and roots", "glob1.dic", 7, N({3, 1, 4, 1}) + "\1"s + N({14})},
      {"symbol counts", "glob1.dic", 18, N({1, 1, 1, 0})},
      {"symbol packs", "glob1.dic", 12306, "\1\2\1"},
      {"A, T, F", "glob1.dic", 18450, N({0, 0x210, 0, 0x340, 0, 0x260})},
      {"symbol tree", "glob1.dic", 43026, N({kNo, kNo, 2, kNo, 0, kNo})},
      {"subject counts", "glob1.dic", 67602 + 2 * 21030, N({0, 0, 0, 0, 0, 1})},
      {"subject packs", "glob1.dic", 198672 + 21030, "\0\0\0\0\0\1"s},
      {"word counts", "glob1.dic", 264207, N({1, 3, 1, 1, 0})},
      {"word packs", "glob1.dic", 324207, "\1\x0E\1\2"},
      {"word places", "glob1.dic", 354207, N({5, 9, 2, 0, 3, 2, 4, 5})},
      {"word tree", "glob1.dic", 474207, N({kNo, kNo, kNo, 2, kNo, 3, kNo, 0})},
      {"K5, Q22, Q333, Z4444", "glob1.dic", 594207, "\2375\30622\306333\3624444"},
      {"core counts", "glob1.dic", 729207, N({0, 0, 1})},
      {"core packs", "glob1.dic", 746567, "\0\0\1"s},
  });
}

TEST_F(Dictionary, CanBecomeEmptyAndStartAgain) {
  Create_Small_Ring();
  In_Child([] {
    Open_Database();
    Roll_Pack({{.headline = "Z1 K5", .tickers = {"M", "T"}}});
    // The fourth of these rolls reuses pack 0, the last holder of all four entries. X0001 is a
    // core word and never counts as a global one.
    for (int i = 0; i < 4; ++i) Roll_Pack({{.headline = "X0001"}});
    EXPECT_EQ(gdict_hdr.nsyms + gdict_hdr.ngword, 0);
  });
  In_Child([] {
    Open_Database();
    Roll_Pack({{.headline = "K5", .tickers = {"T"}}});
  });
  Expect_Files_Hold({{"counters and roots", "glob0.dic", 7, N({1, 0, 1, 0}) + "\1"s + N({2})}});
  Open_Database();
  EXPECT_EQ(Find("SYM=(T) KEY=(K5)"), (Addresses{{1, 0}}));
}

TEST_F(Dictionary, TakesTheCapacitiesThatItsHeaderGives) {
  Create_Small_Ring();
  const auto give_capacities = [](const Numbers& words_symbols_section) {
    for (const char* file : {"data/glob0.dic", "data/glob1.dic"}) Patch_File(file, 1, N(words_symbols_section));
  };
  // One more word or byte of text than the files have room for, and one more symbol than a posting can name.
  for (const Numbers& capacities : {Numbers{30001, 6144, 27000}, {30000, 6144, 27001}, {1000, 0x8001, 2000}}) {
    give_capacities(capacities);
    In_Child([] {
      EXPECT_EQ(Load_All_Db_Mem(0), -1);
      EXPECT_EQ(db_errno, -10);
    });
  }

  give_capacities({1000, 100, 2000});
  In_Child([] {
    Open_Database();
    EXPECT_EQ((Numbers{gdict_hdr.gwcap, gdict_hdr.symcap, gdict_hdr.sectsize}), (Numbers{1000, 100, 2000}));
    Roll_Pack({{.headline = "Z1 K5 X0001", .tickers = {"M", "T"}}});
    Add_Story({.headline = "K5 Q22", .tickers = {"T"}});
    EXPECT_EQ(Save_DB(0), 0);
  });
  // The arrays follow each other as those capacities and one byte per pack-presence row make them.
  Expect_Files_Hold({
      {"state, capacities and symbols", "glob1.dic", 0, "\0"s + N({1000, 100, 2000, 2, 0})},
      {"symbol counts", "glob1.dic", 18, N({1, 1})},
      {"symbol packs", "glob1.dic", 218, "\1\1"},
      {"M, T", "glob1.dic", 318, N({0, 0x2D0, 0, 0x340})},
      {"core counts", "glob1.dic", 218723, N({0, 1})},
      {"core packs", "glob1.dic", 236083, "\0\1"s},
  });
  Open_Database();
  EXPECT_EQ(Find("SYM=(T) KEY=(K5)"), (Addresses{{0, 0}, {1, 0}}));
}

// Both in an order that keeps the trees shallow.
std::string Symbol(int index) {
  // 7919 shares no factor with 26 * 26 * 26, so indexes below 17576 give different symbols. Index
  // 1 gives 7919, in base 26 the digits 11, 18 and 15: LSP.
  const int n = index * 7919 % (26 * 26 * 26);
  return Format("%c%c%c", 'A' + n / 676, 'A' + n / 26 % 26, 'A' + n % 26);
}
std::string Word(int index) {
  const int n = index * 7919 % (260 * 260);
  return Format("%c%d%c%d", 'A' + n / 2600, n / 260 % 10, 'A' + n / 10 % 26, n % 10);
}

// 100 stories, each with 10 symbols and 45 words of its own.
std::vector<sample::Story> Pack_Of_New_Entries(int pack) {
  std::vector<sample::Story> stories(100, {.headline = "X0001"});
  for (int i = 0; i < 1000; ++i) stories[i / 10].tickers.push_back(Symbol(pack * 1000 + i));
  for (int i = 0; i < 4500; ++i) stories[i / 45].body += Word(pack * 4500 + i) + (i % 9 == 8 ? "\r\n" : " ");
  return stories;
}

// Seven packs offer 7000 symbols and 31500 words for 6144 and 30000 slots. The surplus of 856 and
// 1500 stays local to pack 6, where searches must still find it.
TEST_F(Dictionary, WhenFullLeavesTheRestToThePacks) {
  Create_Small_Ring(7);
  const auto expect_last_entries_found = [](const Addresses& also) {
    EXPECT_EQ(Find("SYM=(" + Symbol(6143) + ")"), (Addresses{{6, 14}}));
    EXPECT_EQ(Find("KEY=(" + Word(29999) + ")"), (Addresses{{6, 66}}));
    for (const auto& [query, story] : {std::pair{"SYM=(" + Symbol(6144), 14}, {"KEY=(" + Word(30000), 66}}) {
      Addresses expected{{6, uint16_t(story)}};
      expected.insert(expected.end(), also.begin(), also.end());
      EXPECT_EQ(Find(query + ")"), expected);
    }
  };
  In_Child([&] {
    Open_Database();
    for (int pack = 0; pack < 7; ++pack) Roll_Pack(Pack_Of_New_Entries(pack));
    EXPECT_EQ(pack_hdr[6]->lsym, 7000 - 6144);
    EXPECT_EQ(pack_hdr[6]->lwrd, 31500 - 30000);
    expect_last_entries_found({});

    // No slot becomes free, so the trees are rebuilt at their full size.
    Add_Story({.headline = "Z22 Z1", .tickers = {"T", "F", "M"}});
    Roll_Pack(Pack_Of_New_Entries(0));
  });
  Expect_Files_Hold({
      {"symbols", "glob1.dic", 7, N({6144})},
      {"words", "glob1.dic", 11, N({30000})},
      {"sections", "glob1.dic", 15, "\5"s + N({12000})},
      {"local F, M, T", "date.idx", 7 * 40960, N({0, 0x260, 0, 0x2D0, 0, 0x340})},
      {"postings of T, M, F", "date.idx", 0, N({0xFFFD, 0, 0xFFFE, 0, 0xFFFF, 0, 0, 1})},
      {"local words", "lgdict.np", 0, N({0, 2, 5}) + "\3621\36222"},
  });

  Open_Database();
  expect_last_entries_found({});
  // Reuses pack 1, whose old entries free their slots, so both entries now become global.
  Roll_Pack({{.headline = Word(30000), .tickers = {Symbol(6144)}}});
  EXPECT_EQ(pack_hdr[1]->lsym + pack_hdr[1]->lwrd, 0);
  expect_last_entries_found({{1, 0}});
}

TEST_F(Dictionary, LeavesTheTextsAloneWhenTheirNewOrderWouldNotFit) {
  Create_Small_Ring();
  Open_Database();
  // Two halves and 1124 whole words fill the five sections to the last byte.
  const auto text_of = [](int i) { return Format("%0*d", i < 2 ? 60 : 120, i * 7919 % 10007); };
  constexpr int kLast = 1125;
  for (int i = 0; i <= kLast + 1; ++i) {
    const std::string text = text_of(i);
    uint16_t slot;
    ASSERT_EQ(Insert_Gwdict(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &slot, i), i > kLast ? -6 : 0);
  }
  const auto expect_rebuilt = [&](uint16_t slot, int word, int section, int offset) {
    ASSERT_EQ(Rebuild_Gwdict(), 0);
    const GWORD place = gdict.gword_rec[slot];
    EXPECT_EQ(std::string(Gword_Text(slot), Gword_Text(slot) + place.len), text_of(word));
    EXPECT_EQ(place.sect, section);
    EXPECT_EQ(place.off, offset);
    EXPECT_EQ(gdict_hdr.ngsect, 5);
  };
  // Laid out by slot, a half and 224 whole words would now leave 60 bytes of the first section
  // unused, and the half in the last slot would need a sixth section. The rebuild must keep the
  // old places, so that half stays at offset 60.
  std::swap(gdict.gword_rec[1], gdict.gword_rec[kLast]);
  expect_rebuilt(kLast, 1, 0, 60);
  // A word that no pack holds is dropped, and its 120 bytes make the new layout fit. Of the 899
  // whole words behind section 0, 224 land in section 4 and take 26880 bytes; the half follows
  // them.
  gdict.gword_npk[500] = 0;
  expect_rebuilt(kLast, 1, 4, 26880);
  expect_rebuilt(225, 225, 1, 0);
}

}  // namespace
