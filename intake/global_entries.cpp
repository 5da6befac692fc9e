/*
 * Moves what the current pack has gathered into the global dictionary: symbols by Merge_Local_Syms
 * through Add_Gsym, words by Promote_Lwords through Insert_Gwdict. Both inserts find a free slot,
 * walk a search tree to the place where the key belongs, and hang the slot there. The two cursors
 * keep the position of the slot search between calls, so a run must begin with `first` 0.
 */
#include "intake/global_entries.h"

#include <algorithm>
#include <cstring>

#include "search/lookups.h"
#include "services/log.h"
#include "services/text.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/gdict.h"

namespace {

constexpr unsigned kStoriesPerPosting = 2000;  // a word with one posting in so many stories is used often

uint16_t gsym_cursor, gword_cursor;

// `capacity` when all are taken.
uint16_t Advance_To_Free_Slot(uint16_t& cursor, bool anew, const uint16_t* pack_counts, uint16_t capacity) {
  return cursor = std::find(pack_counts + (anew ? 0 : cursor), pack_counts + capacity, 0) - pack_counts;
}

bool Is_In_Another_Pack(uint16_t word) {
  for (uint16_t step = 1; step < num_packs; ++step) {
    if (Find_Pack_Word(Lword_Text(word), Lword_Length(word), Pack_Before(cur_pack, step)) != kNone) return true;
  }
  return false;
}

bool Deserves_Promotion(uint16_t word) {
  // Rounded up, so that a small pack still asks for one posting: 2000 stories give 1, 2001 give 2.
  // A word that begins with a digit needs twice that, and being in another pack does not help it.
  const unsigned often = (cur_pack_hdr->stor + kStoriesPerPosting - 1) / kStoriesPerPosting;
  const unsigned postings = lg_refs[lwref[word]].count;
  if (Is_Digit(Lword_Text(word)[0])) return postings >= 2 * often;
  return postings >= often || Is_In_Another_Pack(word);
}

}  // namespace

int16_t Add_Gsym(uint32_t code, uint16_t first) {
  GDICT_HDR& hdr = gdict_hdr;
  const uint16_t slot = Advance_To_Free_Slot(gsym_cursor, first == 0 || hdr.nsyms == 0, gdict.gsym_npk, hdr.symcap);
  if (slot == hdr.symcap) return kErrPackFull;
  const TreeSpot spot = Walk_To_Gsym(code);
  if (spot.Found()) return kErrStructure;

  spot.Attach(slot);
  if (hdr.nsyms++ == 0) hdr.sroot = slot;
  gdict.gsym_key[slot] = code;
  gdict.gsym_links[slot] = {kNone, kNone};
  Mark_Present(gdict.gsym_rows, gdict.gsym_npk, slot);
  return slot;
}

int16_t Merge_Local_Syms(int16_t* map) {
  for (uint16_t i = 0; i < cur_pack_hdr->lsym; ++i) {
    const int16_t slot = Add_Gsym(cur_lsym_keys[i], i);
    // Running out of room is a normal end here: i symbols are in, and map[0] to map[i - 1] hold
    // their slots.
    if (slot < 0) return slot == kErrPackFull ? i : slot;
    map[i] = slot;
  }
  return cur_pack_hdr->lsym;
}

int16_t Insert_Gwdict(const uint8_t* word, uint16_t len, uint16_t* slot, uint16_t first) {
  GDICT_HDR& hdr = gdict_hdr;
  if (hdr.ngword == 0) {
    hdr.ngsect = 1;
    hdr.ngwbyte = 0;
  }
  // A word is not split between sections: with sectsize 100 and 98 bytes used, a word of 3 opens
  // the next section.
  const bool opens_section = hdr.ngwbyte + len > hdr.sectsize;
  const uint16_t free = Advance_To_Free_Slot(gword_cursor, first == 0 || hdr.ngword == 0, gdict.gword_npk, hdr.gwcap);
  if (free == hdr.gwcap || (opens_section && hdr.ngsect == kGwordSections)) return kErrPackFull;
  const TreeSpot spot = Walk_To_Gword(word, len);
  if (spot.Found()) {
    Log_Error(Format("Insert_Gwdict() failed at gword[%u]!", spot.node).c_str());
    return kErrInconsistent;
  }

  if (opens_section) {
    ++hdr.ngsect;
    hdr.ngwbyte = 0;
  }
  gdict.gword_rec[free] = {uint8_t(len), uint8_t(hdr.ngsect - 1), hdr.ngwbyte};
  std::memcpy(gdict.gword_sect[hdr.ngsect - 1] + hdr.ngwbyte, word, len);
  hdr.ngwbyte += len;

  spot.Attach(free);
  if (hdr.ngword++ == 0) hdr.groot = free;
  gdict.gword_links[free] = {kNone, kNone};
  Mark_Present(gdict.gword_rows, gdict.gword_npk, free);
  *slot = free;
  return 0;
}

int16_t Promote_Lwords() {
  int16_t promoted = 0;
  for (uint16_t word = 0; word < cur_pack_hdr->lwrd; ++word) {
    if (!Deserves_Promotion(word)) continue;
    uint16_t slot;
    // `promoted` doubles as `first`: it is 0 until a word has gone in, which makes the search
    // start anew.
    if (const int16_t rc = Insert_Gwdict(Lword_Text(word), Lword_Length(word), &slot, promoted)) {
      return rc == kErrPackFull ? promoted : rc;
    }
    gwref[slot] = lwref[word];
    Set_Bit(promoted_lw, word);
    ++promoted;
  }
  return promoted;
}
