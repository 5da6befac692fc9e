/*
 * Stores the word postings of the current pack. A word's first posting sits in its head, and
 * Append_Posting puts the later ones into blocks chained from there. Add_Core_Ref finds the head
 * by word id; Add_Lg_Ref goes through the global slot or the pack's local word, which
 * Add_Pack_Lword enters when it is new.
 */
#include "intake/word_postings.h"

#include <cstdio>
#include <cstring>

#include "search/lookups.h"
#include "services/text.h"
#include "store/config.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_slots.h"

namespace {

// One below the count that marks a word as unused.
constexpr uint16_t kMaxPostings = kNone - 1;

WORDREF First_Posting(uint16_t pos) { return {cur_pack_hdr->stor, pos, kNone, 1}; }

template <WordKind kKind>
int16_t Append_Posting(uint16_t index, uint16_t pos) {
  const WordPostings postings = Cur_Postings(kKind);
  WORDREF& head = postings.heads[index];
  if (head.count == kMaxPostings) return kErrPackFull;
  uint16_t& last = postings.last[index];
  // The head's own posting is in no block, hence the minus 1. If a block held 4 postings, counts 1
  // and 5 would both give slot 0 and open a block.
  const unsigned slot = (head.count - 1u) % Block_Postings(kKind);
  if (slot == 0) {
    if (*postings.blocks_used >= Block_Capacity(kKind)) return kErrPackFull;
    const uint16_t block = (*postings.blocks_used)++;
    (head.count == 1 ? head.blk : postings.chain[last]) = block;
    last = block;
    if (kKind == kCoreKind && index >= kCoreWords) ++cur_pack_hdr->stptb;
  }
  postings.stories[last * Block_Postings(kKind) + slot] = cur_pack_hdr->stor;
  postings.positions[last * Block_Postings(kKind) + slot] = pos;
  // The posting that reaches kMaxPostings is stored, and still answers kErrPackFull.
  return ++head.count == kMaxPostings ? kErrPackFull : 0;
}

void List_Word(os::File* list, const char* plain) {
  if (dump_words) os::Write_Text(list, Format("%s\r\n", plain));
}

}  // namespace

int16_t Add_Core_Ref(uint16_t id, uint16_t pos) {
  if (core_refs[id].count != kNone) return Append_Posting<kCoreKind>(id, pos);
  core_refs[id] = First_Posting(pos);
  ++cur_pack_hdr->cwrd;
  return 0;
}

int16_t Add_Lg_Ref(const uint8_t* word, uint8_t len, uint16_t pos, const char* plain) {
  const uint16_t slot = Find_Gword(word, len);
  const int16_t local = slot == kNone ? Add_Pack_Lword(word, len, plain) : 0;
  if (local < 0) return local;
  // A reference, so that the head number assigned below lands in lwref or gwref.
  uint16_t& index = slot == kNone ? lwref[local] : gwref[slot];
  if (index != kNone) return Append_Posting<kLgKind>(index, pos);

  if (cur_pack_hdr->lgref >= kLgRefs) return kErrPackFull;
  index = cur_pack_hdr->lgref++;
  lg_refs[index] = First_Posting(pos);
  if (slot != kNone) {
    ++cur_pack_hdr->gwrd;
    List_Word(gwords_fp, plain);
  }
  return 0;
}

int16_t Add_Pack_Lword(const uint8_t* word, uint8_t len, const char* plain) {
  const TreeSpot spot = Walk_To_Local_Word(word, len);
  if (spot.Found()) return spot.node;
  PACKHDR& hdr = *cur_pack_hdr;
  // A word is entered only when there is room for its head too.
  if (hdr.lwrd == kLocalWords || hdr.lbyte + len >= kLocalWordBytes || hdr.lgref >= kLgRefs) return kErrPackFull;
  // The old word count is the new node's number; it is raised only in the return.
  spot.Attach(hdr.lwrd);
  std::memcpy(lword_text + hdr.lbyte, word, len);
  hdr.lbyte += len;
  // Word n ends where word n + 1 starts: 4 bytes put at 100 make this offset 104.
  lword_off[hdr.lwrd + 1] = hdr.lbyte;
  List_Word(lwords_fp, plain);
  if (dump_words && verbose) std::printf("%s\n", plain);
  return hdr.lwrd++;
}
