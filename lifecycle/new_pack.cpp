/*
 * Empties a pack in memory and, in Start_New_Pack, makes it the current one. The header is
 * initialised first, the counts are cleared, and the tables of the current pack are filled with
 * their empty values while readers are kept waiting. Refresh_Pack_State does the part that also
 * suits packs other than the current one.
 */
#include "lifecycle/new_pack.h"

#include <cstring>
#include <span>

#include "intake/withdrawal.h"
#include "platform/thread.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/result_sets.h"
#include "store/text_buffer.h"

namespace {

constexpr uint32_t kReaderPollMs = 500;

template <typename... Entry>
void Fill(uint8_t byte, size_t count, Entry*... tables) {
  (std::memset(tables, byte, count * sizeof(Entry)), ...);
}

// The other tables count as empty by the header alone.
void Reset_Tables() {
  Fill(0, kPackStories + 1, slot_tab);
  Fill(0, kPackStories, cur_name_idx);
  Fill(0, kProfiles, cur_alert_bms);
  Fill(0, kFeedSlots, cur_src_bms);
  Fill(0, kSymRefs, cur_sym_refs, cur_sym_links, sym_last);
  Fill(0, kLocalSyms, cur_lsym_keys, cur_lsym_links);
  Fill(0, kSubjRefs, cur_subj_refs, cur_subj_links, subj_last);
  Fill(0, kLocalWords + 1, lword_off);
  Fill(0, kLocalWords, lword_links);

  Fill(0xFF, kWordIds, core_refs, core_last);
  Fill(0xFF, kCoreBlocks, core_chain);
  Fill(0xFF, kLgRefs, lg_last);
  Fill(0xFF, kLgBlocks, lg_chain);
  // The length comes from the dictionary header, which must therefore be loaded before a pack is
  // started. Bytes of 0xFF make the entries kNone, whereas the tables above are empty when zero.
  Fill(0xFF, gdict_hdr.gwcap, gwref);
  Fill(0xFF, kLocalWords, lwref);
}

template <typename Record>
void Set_Counts(std::span<Record> sets, uint16_t pack, uint16_t count) {
  for (ResultSet& set : sets) {
    if (set.owner != kNoOwner) Set_Count(set.sums, pack, count);
  }
}

}  // namespace

void Start_New_Pack(uint16_t pack) {
  if (pack >= num_packs) return;
  // Advance_Ring comes here while Pack_Rollover holds a RingWriter on the same thread, so the two
  // must be able to nest.
  RingWriter ring;
  MutexGuard switching(new_pack_mtx);
  while (pack_readers != 0) os::Sleep_Ms(kReaderPollMs);
  // Taken after the wait, so that readers still at work are not shut out of this mutex.
  MutexGuard lock(cur_pack_mtx);

  cur_pack = pack;
  next_pack = Pack_After(pack);
  cur_pack_hdr = pack_hdr[pack];
  Refresh_Pack_State(pack);
  Reset_Tables();
  Reset_Text_Buffer();
  story_left_behind = false;

  // A query set keeps the stories it had; the other sets follow the new ones.
  Set_Counts(std::span(qset_tab, kQuerySets), pack, 0);
  Set_Counts(std::span(cset_tab, kViewSets), pack, kNotComputed);
  Set_Counts(std::span(fset_tab, kViewSets), pack, kNotComputed);
}

void Refresh_Pack_State(uint16_t pack) {
  if (pack >= num_packs) return;
  Init_Pack_Hdr(pack_hdr[pack]);
  // The bit follows the state in the header, so it is set after Init_Pack_Hdr.
  Put_Bit(v7_packs, pack, pack_hdr[pack]->state == kBuiltinSubjectsState);
  Clear_Pack_Counts(pack);
}

void Clear_Pack_Counts(uint16_t pack) {
  if (pack >= num_packs) return;
  for (const uint16_t pair : kBitmapPairs) {
    for (BMSUM* row : Count_Rows(pair)) Set_Count(row, pack, 0);
  }
}
