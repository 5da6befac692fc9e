/*
 * Finds the posting heads of a query's words in one pack and turns them into stories.
 * Collect_Terms does this for one word kind at a time: Find_Head fetches a head from memory or
 * file, and Add_Stories sets the bits of a plain term in its group's bitmap, while a phrase word's
 * head is only handed out through term_refs. The public functions choose the pack and the kind;
 * the bitmap functions do the same for a single word of the current pack.
 */
#include "search/word_terms.h"

#include "search/lookups.h"
#include "search/posting_runs.h"
#include "services/values.h"
#include "store/errors.h"

namespace {

bool Add_Stories(uint16_t pack, WordKind kind, const WORDREF& head, uint8_t* bitmap) {
  uint16_t last = 0;
  return For_Each_Run(pack, kind, head, kStoriesOnly, [&](const uint16_t* stories, const uint16_t*, int n) {
    for (const uint16_t story : std::span(stories, n)) {
      // Stories must not descend, but a repeated one is accepted and sets the same bit again.
      if (story < last || story >= kPackStories) return false;  // damaged from here on
      Set_Bit(bitmap, last = story);
    }
    return true;
  });
}

uint16_t Cur_Word_Bitmap(WordKind kind, const WORDREF& head, uint8_t* out) {
  Bm_Clear(out);
  // The result of the walk is not looked at, so the count covers the bits set up to where it
  // ended.
  Add_Stories(cur_pack, kind, head, out);
  return Bm_Count(out);
}

int Read_Head(WordKind kind, uint16_t pack, uint16_t index, WORDREF* head) {
  return Read_Region(Word_Head_Region(kind, pack).Items(sizeof *head, index, 1), head);
}

// A word that has become global since the pack was rolled is still among its local words.
int Find_Rolled_Lg_Head(uint16_t pack, NewWord word, WORDREF* head) {
  if (const uint16_t slot = Word_In_Pack(word.text, word.length, pack); slot != kNone) {
    // The samples narrow the pack's sorted slot list to one stretch, so only that part is read and
    // searched.
    const RecordRange stretch = gword_samples[pack].Bracket(slot, slot, pack_hdr[pack]->gwrd);
    // lg_gword_buf is shared, so the lock must cover both filling it and searching it.
    MutexGuard lock(Word_File_Mutex(kLgKind));
    const Region slots = Gword_Slot_Region(pack).Items(sizeof slot, stretch.first, stretch.count);
    if (const int rc = Read_Region(slots, lg_gword_buf)) return rc;
    const int at = Bsearch_U16(slot, lg_gword_buf, stretch.count);
    if (at >= 0 && lg_gword_buf[at] == slot) return Read_Head(kLgKind, pack, stretch.first + at, head);
  }
  const uint16_t local = Find_Pack_Word(word.text, word.length, pack);
  // The heads of the pack's global words come first and those of its local words follow: with gwrd
  // at 300, local word 5 has head 305.
  return local == kNone ? 0 : Read_Head(kLgKind, pack, pack_hdr[pack]->gwrd + local, head);
}

// Leaves *head alone when the pack has none for the word. 0 or kErrRead.
int Find_Head(uint16_t pack, const QUERYREC* q, int16_t term, WORDREF* head) {
  if (Kind_Of_Term(term) == kLgKind) {
    const NewWord word = New_Word(q, term);
    if (pack != cur_pack) return Find_Rolled_Lg_Head(pack, word, head);
    Get_Cur_Lg_Ref(word.text, word.length, head);
    return 0;
  }
  // For a rolled pack, only the heads of ids below kCoreWords are read from the file; the higher
  // ids are in memory in core_tail, indexed from kCoreWords.
  if (pack != cur_pack && term < kCoreWords) return Read_Head(kCoreKind, pack, term, head);
  *head = pack == cur_pack ? core_refs[term] : core_tail[pack][term - kCoreWords];
  return 0;
}

uint16_t Collect_Terms(uint16_t pack, WordKind kind, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs) {
  // A pack without words of this kind leaves groups and term_refs as they were.
  if ((kind == kCoreKind ? pack_hdr[pack]->cwrd : pack_hdr[pack]->lgref) == 0) return 0;
  // Excluded groups are collected like the others; gexcl plays no part here.
  for (uint16_t group = 0; group < q->ngroup; ++group) {
    for (int i = 0; i < q->gterm[group].count; ++i) {
      const int16_t term = q->term[q->gterm[group].first + i];
      if (Kind_Of_Term(term) != kind) continue;
      // Zeroed for each term, since Find_Head leaves it alone when the pack lacks the word, and
      // the head of the term before must not be used again.
      WORDREF head{};
      if (Find_Head(pack, q, term, &head) != 0 || !Add_Stories(pack, kind, head, groups[group])) return kNone;
    }
  }
  // Phrase words lie at the top of term[]: with nphword at 3 they are the last three slots. A word
  // that the pack lacks leaves its term_refs slot as the caller set it.
  for (int slot = kMaxTerms - q->nphword; slot < kMaxTerms; ++slot) {
    if (Kind_Of_Term(q->term[slot]) == kind && Find_Head(pack, q, q->term[slot], &term_refs[slot]) != 0) return kNone;
  }
  return 0;
}

}  // namespace

uint16_t Core_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs) {
  return pack == cur_pack ? Cur_Core_Terms(q, groups, term_refs) : Pack_Core_Terms(pack, q, groups, term_refs);
}

uint16_t Lg_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs) {
  return pack == cur_pack ? Cur_Lg_Terms(q, groups, term_refs) : Pack_Lg_Terms(pack, q, groups, term_refs);
}

uint16_t Cur_Core_Terms(const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs) {
  return Collect_Terms(cur_pack, kCoreKind, q, groups, term_refs);
}

uint16_t Cur_Lg_Terms(const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs) {
  return Collect_Terms(cur_pack, kLgKind, q, groups, term_refs);
}

// A rolled pack's number is checked here rather than in the body that the kinds share, where the same check made the
// walk over the postings measurably slower. The current pack's number needs none.
uint16_t Pack_Core_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs) {
  if (pack >= num_packs) return kNone;
  return Collect_Terms(pack, kCoreKind, q, groups, term_refs);
}

uint16_t Pack_Lg_Terms(uint16_t pack, const QUERYREC* q, StoryBitmap* groups, WORDREF* term_refs) {
  if (pack >= num_packs) return kNone;
  return Collect_Terms(pack, kLgKind, q, groups, term_refs);
}

uint16_t Cur_Core_Bitmap(uint16_t id, uint8_t* out) {
  return Cur_Word_Bitmap(kCoreKind, id < kWordIds ? core_refs[id] : WORDREF{}, out);
}

uint16_t Cur_Lg_Bitmap(const uint8_t* text, uint8_t len, uint8_t* out) {
  WORDREF head{};
  Get_Cur_Lg_Ref(text, len, &head);
  return Cur_Word_Bitmap(kLgKind, head, out);
}

void Get_Cur_Lg_Ref(const uint8_t* text, uint8_t len, WORDREF* out) {
  // The local words are searched only when the word has no global slot.
  const uint16_t slot = Find_Gword(text, len), local = slot == kNone ? Find_Local_Word(text, len) : kNone;
  const uint16_t index = slot != kNone ? gwref[slot] : local != kNone ? lwref[local] : kNone;
  if (index != kNone) *out = lg_refs[index];
}
