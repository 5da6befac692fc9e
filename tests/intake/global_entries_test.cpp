/*
 * Tests which words a rollover moves from a pack into the global dictionary, and how that
 * dictionary takes new entries. The first test drives it through stories and rollovers and then
 * searches for words on both sides of the line. The others call the insertion functions directly
 * and compare slots, offsets and error codes.
 */
#include "intake/global_entries.h"

#include "lifecycle/rollover.h"
#include "search/lookups.h"
#include "store/gdict.h"
#include "store/pack_header.h"
#include "tests/intake/open_intake.h"
#include "vocab/words.h"

namespace {

using GlobalEntries = IntakeTest;

// Digits are their own codes.
const uint8_t* Coded(const std::string& digits) { return reinterpret_cast<const uint8_t*>(digits.data()); }

std::string Global_Among(const std::vector<std::string>& words) {
  std::string global;
  for (const std::string& word : words) {
    const CodedWord coded = Code_Word(word.c_str());
    if (Find_Gword(coded.bytes, coded.length) != kNone) global += word + ' ';
  }
  return global;
}

void Roll_Pack_Of(int stories, const std::string& body) {
  Add_Story({.body = body});
  while (cur_pack_hdr->stor < stories) Add_Story({});
  ASSERT_EQ(Pack_Rollover(), 0);
}

// In a pack of 2001 stories, Z2 gets in with two uses, but 2Z2, which starts with a digit, needs
// four, as three are not enough for 1Z1. At 2000 stories one and two uses suffice, as Z4 and 4Z4
// show. Z1 gets in later, with a single use in each of two packs; 1Z1 does not.
TEST_F(GlobalEntries, TakeTheWordsThatAPackUsesOftenOrSharesWithAnother) {
  const std::vector<std::string> words = {"Z1", "Z2", "Z3", "Z4", "1Z1", "2Z2", "3Z3", "4Z4"};
  Roll_Pack_Of(2001, "Z1 Z2 Z2 Z3 1Z1 1Z1 1Z1 2Z2 2Z2 2Z2 2Z2");
  EXPECT_EQ(Global_Among(words), "Z2 2Z2 ");
  Roll_Pack_Of(2000, "Z4 3Z3 4Z4 4Z4");
  EXPECT_EQ(Global_Among(words), "Z2 Z4 2Z2 4Z4 ");
  Roll_Pack_Of(2001, "Z1 1Z1 3Z3");
  EXPECT_EQ(Global_Among(words), "Z1 Z2 Z4 2Z2 4Z4 ");
  EXPECT_EQ(Find("KEY=(Z1)"), (Addresses{{0, 0}, {2, 0}}));
  EXPECT_EQ(Find("KEY=(Z3)"), (Addresses{{0, 0}}));
}

TEST_F(GlobalEntries, FillTheSectionsWithWholeWords) {
  const auto word_at = [](int number) { return Format("%0101d", number); };
  // The division rounds down, so what is left at the end of a section stays unused and no word
  // crosses into the next.
  const int per_section = gdict_hdr.sectsize / 101;
  uint16_t slot;
  for (int i = 0; i < 5 * per_section; ++i) {
    ASSERT_EQ(Insert_Gwdict(Coded(word_at(i)), 101, &slot, i), 0);
    ASSERT_EQ(slot, i);
    ASSERT_EQ(Bytes_Of(gdict.gword_rec[i]),
              Bytes_Of(GWORD{101, uint8_t(i / per_section), uint16_t(i % per_section * 101)}));
  }
  // All five sections are full by now, so one more word is refused.
  EXPECT_EQ(Insert_Gwdict(Coded(word_at(-1)), 101, &slot, 1), -6);
  EXPECT_EQ(Find_Gword(Coded(word_at(per_section)), 101), per_section);
}

TEST_F(GlobalEntries, RefuseWhatIsThereAlready) {
  uint16_t slot;
  // The first round inserts both words, the second meets them again.
  for (const int answer : {0, -11}) {
    for (const char* word : {"101", "102"}) EXPECT_EQ(Insert_Gwdict(Coded(word), 3, &slot, 0), answer);
  }
  EXPECT_THAT(Read_File("DB.LOG"), testing::HasSubstr("Insert_Gwdict() failed at gword[1]!"));
  EXPECT_EQ(Add_Gsym(77, 0), 0);
  EXPECT_EQ(Add_Gsym(77, 1), -10);
  // The refused second 77 has used up no number, so the next symbol gets 1.
  EXPECT_EQ(Add_Gsym(55, 2), 1);
}

}  // namespace
