/*
 * Tests how words of a query find their stories, in the current pack and in rolled ones. Stories
 * are added and a rollover is forced between them, then single words are looked up directly and
 * phrases through whole queries.
 */
#include "search/word_terms.h"

#include "lifecycle/rollover.h"
#include "services/bitmap.h"
#include "tests/support/database.h"
#include "vocab/words.h"

namespace {

using WordTerms = DatabaseTest;

TEST_F(WordTerms, OneWordsBitmapHoldsItsStoriesOfTheCurrentPack) {
  Create_Database();
  Open_Database();
  Add_Story({.headline = "Wheat quartz"});
  ASSERT_EQ(Pack_Rollover(), 0);
  for (const char* headline : {"Zebra", "Wheat wheat quartz", "Quartz", "Wheat"}) Add_Story({.headline = headline});

  const struct {
    // Bit n of `stories` is story n of the current pack. WHEAT is in stories 1 and 3, so 0b1010,
    // and counts 2 although story 1 has it twice; the story before the rollover is left out.
    const char* word;
    uint16_t count;
    uint8_t stories;
  } cases[] = {{"WHEAT", 2, 0b1010}, {"TARIFF", 0, 0}, {"QUARTZ", 2, 0b0110}, {"ZEBRA", 1, 0b0001}, {"YAK", 0, 0}};
  for (const auto& [word, count, stories] : cases) {
    const CodedWord coded = Code_Word(word);
    StoryBitmap bitmap;
    // Starts full, so a word without stories must clear the bitmap too.
    Bm_Fill(bitmap);
    const uint16_t found =
        coded.core_id >= 0 ? Cur_Core_Bitmap(coded.core_id, bitmap) : Cur_Lg_Bitmap(coded.bytes, coded.length, bitmap);
    EXPECT_EQ(found, count) << word;
    EXPECT_EQ(bitmap[0], stories) << word;
  }
}

TEST_F(WordTerms, APhraseFindsAWordBetweenApostrophesWhereTheIndexerPutIt) {
  Create_Database();
  Open_Database();
  for (const char* headline : {"Rock 'n' roll", "Roll 'n' rock", "Rock n roll"}) Add_Story({.headline = headline});
  ASSERT_EQ(Pack_Rollover(), 0);
  Add_Story({.headline = "Rock roll 'n'"});
  Add_Story({.headline = "Quartz", .body = "Quartz rock 'n' roll\r\n"});

  // Pairs of pack and story. {0, 2} has a plain n, so apostrophes make no difference; {1, 0} has
  // the same words in another order.
  const Addresses both_packs = {{0, 0}, {0, 2}, {1, 1}};
  EXPECT_EQ(Find(R"(KEY=("rock 'n' roll"))"), both_packs);
  EXPECT_EQ(Find(R"(KEY=("rock ''n'' roll"))"), both_packs);
  EXPECT_EQ(Find(R"(KEY=("roll 'n' rock" + quartz))"), Addresses{});
  EXPECT_EQ(Find(R"(KEY=("'n' roll" - quartz))"), (Addresses{{0, 0}, {0, 2}}));
}

}  // namespace
