/*
 * Finds symbols and words in the global dictionary and in the lists of single packs. The global
 * dictionary and the current pack keep theirs in trees, which the Walk_To functions descend; the
 * Find functions reduce the resulting spot to an index. Rolled packs have arrays instead, which
 * are searched directly. Whether a pack uses a global or core word is read from the current pack's
 * own tables or from a presence bit per pack.
 */
#include "search/lookups.h"

#include "services/values.h"
#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/perm_tables.h"
#include "store/word_lists.h"
#include "vocab/word_list.h"

namespace {

// Symbol searches need -1 for a miss, whereas the word searches hand on the spot's node as it is.
int Index_Of(TreeSpot spot) { return spot.Found() ? spot.node : -1; }

}  // namespace

TreeSpot Walk_To_Gsym(uint32_t code) {
  // A global tree has its root stored in the header, so it is passed along with the size.
  return Walk_Tree(Global_Tree(gdict.gsym_links, gdict_hdr.nsyms, gdict_hdr.sroot),
                   [=](uint16_t slot) { return Three_Way(code, gdict.gsym_key[slot]); });
}

TreeSpot Walk_To_Local_Sym(uint32_t code) {
  return Walk_Tree(Pack_Tree(cur_lsym_links, cur_pack_hdr->lsym),
                   [=](uint16_t i) { return Three_Way(code, cur_lsym_keys[i]); });
}

TreeSpot Walk_To_Gword(const uint8_t* word, uint8_t len) {
  return Walk_Tree(Global_Tree(gdict.gword_links, gdict_hdr.ngword, gdict_hdr.groot), [=](uint16_t slot) {
    // Bytes and lengths must be compared in the same order as when the word was inserted, or the
    // walk takes a wrong branch and misses it.
    return Cmp_Len_Bytes(word, Gword_Text(slot), len, gdict.gword_rec[slot].len);
  });
}

TreeSpot Walk_To_Local_Word(const uint8_t* word, uint8_t len) {
  return Walk_Tree(Pack_Tree(lword_links, cur_pack_hdr->lwrd),
                   [=](uint16_t i) { return Cmp_Len_Bytes(word, Lword_Text(i), len, Lword_Length(i)); });
}

int Find_Gsym(uint32_t code) { return Index_Of(Walk_To_Gsym(code)); }

int Find_Pack_Sym(uint16_t pack, uint32_t code) {
  if (pack >= num_packs) return -1;
  // Bisecting relies on the pack's local symbols being sorted by code.
  return Bisect(pack_hdr[pack]->lsym, [=](int i) { return Three_Way(code, pack_lsym[pack][i]); });
}

int Find_Local_Sym(uint32_t code) { return Index_Of(Walk_To_Local_Sym(code)); }

int Find_Sym_Posting(int sym) {
  // Postings with an equal number lie further to the right, so stopping at the first match gives
  // the topmost one. Local symbols have negative numbers, hence the signed difference.
  return Index_Of(
      Walk_Tree(Pack_Tree(cur_sym_links, cur_pack_hdr->syms), [=](uint16_t i) { return sym - cur_sym_refs[i].sym; }));
}

uint16_t Probe_Cur_Subj_Range(uint16_t lo, uint16_t hi) {
  const auto order = [=](uint16_t i) { return Range_Order(lo, hi, cur_subj_refs[i].code); };
  // Any posting inside the range ends the walk, which is enough to tell whether there is one. The
  // result is inverted: found gives 0.
  return !Walk_Tree(Pack_Tree(cur_subj_links, cur_pack_hdr->subj), order).Found();
}

uint16_t Find_Gword(const uint8_t* word, uint8_t len) { return Walk_To_Gword(word, len).node; }

uint16_t Find_Local_Word(const uint8_t* word, uint8_t len) { return Walk_To_Local_Word(word, len).node; }

uint16_t Find_Pack_Word(const uint8_t* word, uint8_t len, uint16_t pack) {
  // The current pack has its words in a tree, and no list yet.
  if (pack >= num_packs || pack == cur_pack) return kNone;
  return Find_Plain_Word(word, len, pack_hdr[pack]->lwrd, pack_lword_text[pack], pack_lword_off[pack]);
}

uint16_t Lookup_Word(const uint8_t* word, uint8_t len, uint16_t pack) {
  return pack == cur_pack ? Find_Local_Word(word, len) : Find_Pack_Word(word, len, pack);
}

uint16_t Word_In_Pack(const uint8_t* word, uint8_t len, uint16_t pack) {
  const uint16_t slot = Find_Gword(word, len);
  // A word can be in the global dictionary without occurring in this pack, so the slot alone is
  // not enough.
  return slot != kNone && Gword_In_Pack(slot, pack) ? slot : kNone;
}

bool Gword_In_Pack(uint16_t slot, uint16_t pack) {
  if (slot >= gdict_hdr.gwcap || pack >= num_packs) return false;
  // For the current pack, gwref holds kNone where a word has not been used; presence bits answer
  // for the rolled packs.
  return pack == cur_pack ? gwref[slot] != kNone : Test_Bit(Presence_Row(gdict.gword_rows, slot), pack);
}

uint16_t Core_Word_In_Pack(uint16_t id, uint16_t pack) {
  // Comes before the pack check, so such an id answers 1 even for a pack number out of range, and
  // it keeps the id within core_refs below.
  if (id >= kCoreWords) return 1;
  if (pack >= num_packs) return 0;
  // An unused core word is marked by a count of kNone, not by 0.
  return pack == cur_pack ? core_refs[id].count != kNone : Test_Bit(Presence_Row(gdict.core_rows, id), pack);
}
