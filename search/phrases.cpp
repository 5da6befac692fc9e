/*
 * Finds the stories of a pack in which words stand at given distances from each other.
 * Phrase_Bitmap expands the postings of the word with the fewest into shared work lists: the
 * stories, a slice of start positions for each, a candidate bit for each start, and a bitmap and
 * count of the live stories. Phrase_Next then merges each further word with the starts and strikes
 * those it does not support. A story that loses its last start is dropped, and what is still live
 * at the end goes into the group.
 */
#include "search/phrases.h"

#include <algorithm>

#include "search/posting_runs.h"
#include "search/query_record.h"
#include "store/errors.h"

namespace {

// The work lists go by index but ph_story_bm by story number, hence the step through
// ph_story_list.
bool Is_Live(uint16_t index) { return Test_Bit(ph_story_bm, ph_story_list[index]); }

void Drop_Story(uint16_t index) {
  if (!Is_Live(index)) return;
  Clear_Bit(ph_story_bm, ph_story_list[index]);
  --ph_live_count;
}

// `remaining` counts the story's starts whose bit is still set, so a start that is struck twice
// must count once. The start keeps its place in ph_pos_list, and `count` does not change.
void Strike_Start(uint16_t index, uint16_t start) {
  PhraseStory& story = ph_story_pos[index];
  if (!Test_Bit(ph_cand, story.first + start)) return;
  Clear_Bit(ph_cand, story.first + start);
  if (--story.remaining == 0) Drop_Story(index);
}

void Strike_Starts_From(uint16_t index, uint16_t start) {
  // No start has been passed yet, so the story goes as a whole and its candidate bits can stay as
  // they are: Match_Next_Word skips stories that are not live.
  if (start == 0) return Drop_Story(index);
  for (; start < ph_story_pos[index].count; ++start) Strike_Start(index, start);
}

}  // namespace

int Phrase_Bitmap(uint16_t pack, const int16_t* ids, const uint8_t* ordinals, const WORDREF* heads, uint16_t n,
                  uint8_t* group) {
  if (pack >= num_packs) return kErrBadArgument;
  const int rarest = std::ranges::min_element(heads, heads + n, {}, &WORDREF::count) - heads;
  // With no words `rarest` is 0 and there is no head to read, so n is tested first. If even the
  // rarest word has no postings, no story can hold the phrase.
  if (n == 0 || !Has_Postings(heads[rarest])) return 0;
  MutexGuard lock(phrase_mutex);
  if (const int rc = Load_First_Phrase_Word(pack, ids[rarest], &heads[rarest], ordinals[rarest], group)) return rc;
  if (ph_live_count == 0) return 0;
  for (int i = 0; i < n; ++i) {
    if (i != rarest && Phrase_Next(pack, ids[i], &heads[i], ordinals[i]) != 0) return kErrFailure;
  }
  Bm_Or(group, ph_story_bm);
  return 0;
}

int Load_First_Phrase_Word(uint16_t pack, int16_t id, const WORDREF* head, uint8_t ordinal, const uint8_t* group) {
  // That refuses a pack that there is not before the work lists are touched.
  if (const int rc = Expand_Pack_Positions(pack, id, head)) return rc;
  Bm_Clear(ph_story_bm);
  ph_live_count = 0;
  for (uint16_t index = 0; index < ph_story_count; ++index) {
    // Such a story stays in the list, so that the indexes hold, but is never live and costs the
    // later words nothing.
    if (Test_Bit(group, ph_story_list[index])) continue;
    Set_Bit(ph_story_bm, ph_story_list[index]);
    ++ph_live_count;
    const PhraseStory story = ph_story_pos[index];
    for (uint16_t start = 0; start < story.count; ++start) {
      uint16_t& position = ph_pos_list[story.first + start];
      // Turns the word's position into the start of the phrase: position 7 with ordinal 2 gives
      // start 5. Position 1 would lie before the story's beginning, so it is struck, and the 0 put
      // in its place keeps the unsigned value from wrapping.
      if (position < ordinal) Strike_Start(index, start);
      position = std::max(position - ordinal, 0);
    }
  }
  return 0;
}

void Expand_Cur_Positions(int16_t id, const WORDREF* head) { Expand_Pack_Positions(cur_pack, id, head); }

int Expand_Pack_Positions(uint16_t pack, int16_t id, const WORDREF* head) {
  if (pack >= num_packs) return kErrBadArgument;
  uint16_t postings = 0, listed = 0;
  // Below any story number, so that story 0 is taken as new.
  int last = -1;
  const auto add_run = [&](const uint16_t* stories, const uint16_t* positions, int n) {
    std::copy_n(positions, n, ph_pos_list + postings);
    for (const uint16_t story : std::span(stories, n)) {
      // Stopping here is no read failure: the postings before the damage are kept and used. Those
      // copied after it are covered by no story's count.
      if (story < last || story >= kPackStories) return false;  // damaged from here on
      if (story != last) {
        ph_story_list[listed] = last = story;
        ph_story_pos[listed++] = {postings, 0, 0};
      }
      ph_story_pos[listed - 1].remaining = ++ph_story_pos[listed - 1].count;
      ++postings;
    }
    return true;
  };
  if (!For_Each_Run(pack, Kind_Of_Term(id), *head, kWithPositions, add_run)) return kErrFailure;
  // Enough bytes for a bit per posting: 17 postings take 17 / 8 + 1 = 3.
  Bm_Fill(ph_cand, postings / 8 + 1);
  ph_story_count = ph_live_count = listed;
  return 0;
}

int Phrase_Next(uint16_t pack, int16_t id, const WORDREF* head, uint8_t ordinal) {
  return pack == cur_pack ? Cur_Phrase_Next(id, head, ordinal) : Pack_Phrase_Next(pack, id, head, ordinal);
}

int Cur_Phrase_Next(int16_t id, const WORDREF* head, uint8_t ordinal) {
  return Pack_Phrase_Next(cur_pack, id, head, ordinal);
}

int Pack_Phrase_Next(uint16_t pack, int16_t id, const WORDREF* head, uint8_t ordinal) {
  if (pack >= num_packs) return kErrBadArgument;
  if (ph_live_count == 0) return kErrFailure;
  // Kept across the runs, so that a story whose postings are split between two of them is taken up
  // at the same start.
  uint16_t index = 0, start = 0;
  const auto match_run = [&](const uint16_t* stories, const uint16_t* positions, int n) {
    return Match_Next_Word(stories, positions, n, ordinal, &index, &start) == kRunUsedUp;
  };
  if (!For_Each_Run(pack, Kind_Of_Term(id), *head, kWithPositions, match_run)) return kErrFailure;
  // The postings have ended, so the starts not reached by now have no word to support them.
  for (; index < ph_story_count; ++index, start = 0) Strike_Starts_From(index, start);
  return ph_live_count > 0 ? 0 : kErrFailure;
}

int Match_Next_Word(const uint16_t* stories, const uint16_t* positions, uint16_t n, uint16_t ordinal,
                    uint16_t* story_index, uint16_t* start_index) {
  uint16_t index = *story_index, start = *start_index;
  for (int i = 0; index < ph_story_count && ph_live_count > 0; ++index, start = 0) {
    const uint16_t story = ph_story_list[index];
    if (!Is_Live(index)) continue;
    while (i < n && stories[i] < story) ++i;
    const uint16_t *starts = ph_pos_list + ph_story_pos[index].first, count = ph_story_pos[index].count;
    for (; i < n && stories[i] == story; ++i) {
      // A posting at 9 with ordinal 3 supports only a start at 6. Lower starts are struck, an
      // equal one is passed with its bit intact, and higher ones wait for the next posting.
      // `wanted` is signed, because a position below the ordinal supports no start.
      const int wanted = positions[i] - ordinal;
      for (; start < count && starts[start] <= wanted; ++start) {
        if (starts[start] < wanted) Strike_Start(index, start);
      }
    }
    if (i == n) break;  // the next run may go on with this story
    // The run has gone on to a later story, so no posting can follow for the starts left in this
    // one.
    Strike_Starts_From(index, start);
  }
  *story_index = index;
  *start_index = start;
  return ph_live_count == 0 ? kNoStoryLeft : index == ph_story_count ? kStartsUsedUp : kRunUsedUp;
}
