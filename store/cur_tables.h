// The indexes of the current pack, all in memory. Its header counts the entries in use. cur_pack_mtx guards them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "services/bitmap.h"
#include "store/layout.h"
#include "store/pack_header.h"
#include "store/postings.h"
#include "store/story_header.h"

// The newest headers: story s in entry s % HDR_RING. A program may choose the size before the open. It has to call
// Save_Cur_Pack whenever the ring has filled, or the headers are overwritten before they reach the pack file.
inline int32_t HDR_RING = 128;
inline STORYHDR* hdr_ring;

// ---- By story

inline uint16_t* slot_tab;      // where its record starts within its 64 KB text segment, and one entry more
inline uint32_t* cur_name_idx;  // its story key
inline uint8_t* cur_story_day;  // its entry of the header's day_tab
inline TIMEENT* cur_time_idx;
inline StoryBitmap* cur_alert_bms;  // per profile
inline StoryBitmap* cur_src_bms;    // per feed slot

// ---- Symbols and subjects, in order of arrival, each with a tree by key and then story

inline SYMREF* cur_sym_refs;
inline TreeLinks* cur_sym_links;
inline uint32_t* cur_lsym_keys;  // the codes that the global dictionary does not know
inline TreeLinks* cur_lsym_links;
inline SUBJREF* cur_subj_refs;
inline TreeLinks* cur_subj_links;

// Short cuts, never saved: at the first posting of a key, its last one; 0 while the two are the same.
inline uint16_t sym_last[kSymRefs];
inline uint16_t* subj_last;

// ---- Words

inline WORDREF* core_refs;  // by word id
inline uint16_t *core_stories, *core_positions;
inline uint16_t* core_chain;  // by block: the word's next one, or kNone
inline uint16_t* core_last;   // by word id: its last block, or kNone

inline WORDREF* lg_refs;  // in order of first use
inline uint16_t *lg_stories, *lg_positions;
inline uint16_t* lg_chain;
inline uint16_t* lg_last;  // continues core_last

inline uint16_t* gwref;  // by global word slot: its entry of lg_refs, or kNone
inline uint16_t* lwref;  // the same by local word
inline uint16_t* lword_off;
inline uint8_t* lword_text;
inline TreeLinks* lword_links;

inline const uint8_t* Lword_Text(uint16_t word) { return lword_text + lword_off[word]; }
inline uint8_t Lword_Length(uint16_t word) { return lword_off[word + 1] - lword_off[word]; }

// The postings of one kind of word, so that one routine can serve both.
struct WordPostings {
  WordKind kind;
  WORDREF* heads;
  uint16_t head_count;
  uint16_t *stories, *positions, *chain, *last;
  uint16_t* blocks_used;
};

inline WordPostings Cur_Postings(WordKind kind) {
  PACKHDR& hdr = *cur_pack_hdr;
  if (kind == kLgKind) return {kind, lg_refs, hdr.lgref, lg_stories, lg_positions, lg_chain, lg_last, &hdr.lgdbf};
  const uint16_t heads = hdr.cwrd ? kWordIds : 0;
  return {kind, core_refs, heads, core_stories, core_positions, core_chain, core_last, &hdr.cdbuf};
}

// Hands a word's postings in order to visit(stories, positions, n), run by run, while that answers true.
template <typename Visit>
void For_Each_Cur_Run(WordKind kind, const WORDREF& head, Visit visit) {
  if (!Has_Postings(head) || !visit(&head.story, &head.pos, 1)) return;
  const WordPostings postings = Cur_Postings(kind);
  const int per_block = Block_Postings(kind);
  int left = head.count - 1;
  for (uint16_t block = head.blk; left > 0 && block != kNone; block = postings.chain[block], left -= per_block) {
    const int at = block * per_block;
    if (!visit(postings.stories + at, postings.positions + at, std::min(left, per_block))) return;
  }
}

// The tables that curperm.np holds, in the order of Curperm_Regions.
inline auto Curperm_Tables() {
  return std::to_array<void*>({cur_lsym_links, cur_sym_links, cur_subj_links, gwref, lwref, lword_links, lg_chain,
                               core_chain, core_last, cur_story_day});
}

// Needs HDR_RING and gdict_hdr. 0, or kErrFailure with db_errno.
int Alloc_Cur_Mem();
