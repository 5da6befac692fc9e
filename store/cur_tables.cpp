/*
 * Allocates the tables of the current pack in three groups, stopping at the first allocation that
 * fails. Alloc_Cur_Mem is the way in; tables made before a failure are not given back here.
 */
#include "store/cur_tables.h"

#include "store/gdict.h"
#include "store/memory.h"
#include "store/word_lists.h"

namespace {

bool Alloc_Story_Tables() {
  return Allocate(hdr_ring, HDR_RING) && Allocate(slot_tab, kPackStories + 1) && Allocate(cur_time_idx, kTimeEntries) &&
         Allocate(cur_name_idx, kPackStories) && Allocate(cur_story_day, kPackStories) &&
         Allocate(cur_alert_bms, kProfiles) && Allocate(cur_src_bms, kFeedSlots);
}

bool Alloc_Field_Tables() {
  return Allocate(cur_sym_refs, kSymRefs) && Allocate(cur_sym_links, kSymRefs) && Allocate(cur_lsym_keys, kLocalSyms) &&
         Allocate(cur_lsym_links, kLocalSyms) && Allocate(cur_subj_refs, kSubjRefs) &&
         Allocate(cur_subj_links, kSubjRefs) && Allocate(subj_last, kSubjRefs);
}

bool Alloc_Blocks(WordKind kind, uint16_t*& stories, uint16_t*& positions, uint16_t*& chain) {
  // Block b starts at b * Block_Postings(kind) in both posting arrays, which is how
  // For_Each_Cur_Run finds it. They therefore need a place per posting, while the chain needs one
  // per block.
  const uint32_t postings = Block_Capacity(kind) * Block_Postings(kind);
  return Allocate(stories, postings) && Allocate(positions, postings) && Allocate(chain, Block_Capacity(kind));
}

bool Alloc_Word_Tables() {
  return Allocate(gwref, gdict_hdr.gwcap) && Allocate(lg_refs, kLgRefs) &&
         Alloc_Max_Pack_Buf(&lword_off, &lword_text) == 0 && Allocate(lwref, kLocalWords) &&
         Allocate(lword_links, kLocalWords) && Alloc_Blocks(kLgKind, lg_stories, lg_positions, lg_chain) &&
         Allocate(core_refs, kWordIds) && Alloc_Blocks(kCoreKind, core_stories, core_positions, core_chain) &&
         Allocate(core_last, kWordIds + kLgRefs);
}

}  // namespace

int Alloc_Cur_Mem() {
  // Story s goes to entry s % HDR_RING, so a size of 0 would divide by zero.
  if (HDR_RING < 1) return Fail_With(kErrStructure);
  if (!(Alloc_Story_Tables() && Alloc_Field_Tables() && Alloc_Word_Tables())) return kErrFailure;
  // core_last was allocated with room for both kinds, so lg_last is its tail: entry r is
  // core_last[kWordIds + r]. It must not be freed by itself.
  lg_last = core_last + kWordIds;
  return 0;
}
