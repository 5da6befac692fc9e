/*
 * Measures how densely the stories of a pack are indexed, and picks those above a query's
 * threshold. Count_Words goes through the word heads of one kind and lets Count_Word add each
 * word's postings to a counter per story. Core_Density then divides these counts by the stored
 * size, while the rare-word measure uses them as they are. Search_Dict chooses between the two and
 * turns the counters into a bitmap.
 */
#include "search/density.h"

#include <cstdio>

#include "search/posting_runs.h"
#include "store/locks.h"
#include "store/memory.h"
#include "store/story_text.h"

namespace {

constexpr uint32_t kSizeClassBytes = 512;
constexpr uint16_t kRareInCurrentPack = 4, kRareInRolledPack = 5;

// A core word counts with every posting, a rare word once per story.
bool Count_Word(uint16_t pack, WordKind kind, const WORDREF& head, uint32_t* counts) {
  // Kept outside the callback so that a story whose postings continue in the next run is still
  // recognised as the same one.
  uint16_t previous = kNone;
  return For_Each_Run(pack, kind, head, kStoriesOnly, [&](const uint16_t* stories, const uint16_t*, int n) {
    for (const uint16_t story : std::span(stories, n)) {
      if (story < kPackStories && (kind == kCoreKind || story != previous)) ++counts[story];
      previous = story;
    }
    return true;
  });
}

uint16_t Count_Words(uint16_t pack, WordKind kind, uint32_t* counts) {
  if (pack >= num_packs) return kNone;
  PackReader reading(pack);
  const bool rolled = pack != cur_pack;
  // A pack whose cwrd is 0 has no core heads to read and yields 0 words, which is not a failure.
  const uint16_t n = kind == kLgKind ? pack_hdr[pack]->lgref : pack_hdr[pack]->cwrd ? kCoreWords : 0;
  const uint16_t most_postings = kind == kCoreKind ? kNone : rolled ? kRareInRolledPack : kRareInCurrentPack;

  // The heads of a rolled pack are read into a global buffer, so the mutex must stay held until
  // the loop below has finished with them.
  MutexGuard lock(rolled ? Word_File_Mutex(kind) : 0);
  WORDREF* heads = !rolled ? Cur_Postings(kind).heads : kind == kCoreKind ? core_ref_buf : lg_ref_buf;
  if (rolled && Read_Region(Word_Head_Region(kind, pack).Items(sizeof *heads, 0, n), heads) != 0) return kNone;
  uint16_t words = 0;
  for (const WORDREF& head : std::span(heads, n)) {
    if (!Has_Postings(head) || head.count > most_postings) continue;
    // On failure `counts` may already contain the postings of earlier words, so the caller must
    // discard it.
    if (!Count_Word(pack, kind, head, counts)) return kNone;
    ++words;
  }
  return words;
}

}  // namespace

uint16_t Search_Dict(uint16_t pack, const QUERYREC* q, uint8_t* out) {
  // Clearing first means that every early return leaves an empty bitmap.
  Bm_Clear(out);
  if (pack >= num_packs) return 0;
  const Scratch<uint32_t> counts = Make_Scratch<uint32_t>(kPackStories);
  if (!counts) {
    std::printf("ERROR: Insufficient Memory at Search_Dict()!\n");
    return 0;
  }
  PackReader reading(pack);
  // A non-zero lo1 selects the core measure and takes precedence; otherwise hi1 is the threshold
  // for rare words. With both at 0 nothing matches.
  const uint16_t threshold = q->lo1 ? q->lo1 : q->hi1;
  if (threshold == 0 || (q->lo1 ? Core_Density : Lg_Counts)(pack, counts.get()) == kNone) return 0;
  for (uint16_t story = 0; story < pack_hdr[pack]->stor; ++story) {
    // Strictly above: a threshold of 3 needs a measure of at least 4.
    if (counts[story] > threshold) Set_Bit(out, story);
  }
  return Bm_Count(out);
}

uint16_t Core_Density(uint16_t pack, uint32_t* counts) {
  if (pack >= num_packs) return kNone;
  PackReader reading(pack);
  const uint16_t words = Count_Pack_Core_Refs(pack, counts), stories = pack_hdr[pack]->stor;
  if (words == 0 || words == kNone) return words;
  // One slot more than there are stories, because a record's length is worked out from its own
  // slot and the next.
  const Scratch<uint16_t> slots = Make_Scratch<uint16_t>(stories + 1);
  if (!slots) std::printf("Insufficient Memory!\n");
  if (!slots || Read_Pack_Slots(pack, 0, slots.get(), stories + 1) != 0) return kNone;
  for (uint16_t story = 0; story < stories; ++story) {
    // With a length of 1200 the divisor is 1200 / 512 + 1 = 3, so 10 postings become 3. The + 1
    // also keeps the divisor from being 0 for short records.
    counts[story] /= Record_Length(slots[story], slots[story + 1]) / kSizeClassBytes + 1;
  }
  return words;
}

uint16_t Count_Cur_Core_Refs(uint32_t* counts) {
  // Taken before cur_pack is read, so that the pack cannot stop being the current one between the
  // read and the count.
  RingReader ring;
  return Count_Words(cur_pack, kCoreKind, counts);
}

uint16_t Count_Pack_Core_Refs(uint16_t pack, uint32_t* counts) { return Count_Words(pack, kCoreKind, counts); }

uint16_t Lg_Counts(uint16_t pack, uint32_t* counts) { return Count_Words(pack, kLgKind, counts); }

uint16_t Count_Cur_Lg_Refs(uint32_t* counts) {
  RingReader ring;
  return Count_Words(cur_pack, kLgKind, counts);
}

uint16_t Count_Pack_Lg_Refs(uint16_t pack, uint32_t* counts) { return Count_Words(pack, kLgKind, counts); }
