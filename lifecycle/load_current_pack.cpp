/*
 * Brings the current pack back into memory as it was last saved, or starts it empty if it has no
 * stories or its save was interrupted. The pack headers and the dictionary header must be loaded
 * before, because they tell how much there is to read. The headers of the latest stories and the
 * indexes come from the files, the short cuts to last postings are computed from the indexes, and
 * a check of the whole comes at the end.
 */
#include <algorithm>
#include <utility>

#include "intake/withdrawal.h"
#include "lifecycle/loading.h"
#include "lifecycle/new_pack.h"
#include "lifecycle/soundness.h"
#include "store/cur_tables.h"
#include "store/loaders.h"
#include "store/memory.h"
#include "store/perm_tables.h"
#include "store/result_sets.h"
#include "store/text_buffer.h"

namespace {

constexpr uint16_t kMaxEvals = 16;

int Load_Header_Ring() {
  const int stories = cur_pack_hdr->stor;
  for (int story = std::max(stories - HDR_RING, 0), count; story < stories; story += count) {
    // A story's header lies at its number modulo HDR_RING, so a read must stop at the end of the
    // ring. With a ring of 100 and 250 stories, stories 150 to 199 go to places 50 to 99, and then
    // 200 to 249 to places 0 to 49.
    count = std::min(stories - story, HDR_RING - story % HDR_RING);
    if (const int rc = Load_Region(Story_Header_Region(cur_pack, story, count), &hdr_ring[story % HDR_RING])) return rc;
  }
  return 0;
}

int Load_Indexes() {
  const uint16_t pack = cur_pack;
  const std::pair<Region, void*> indexes[] = {{Slot_Table_Region(pack), slot_tab},
                                              {All_Bitmaps_Region(kSrcFile, pack), cur_src_bms},
                                              {All_Bitmaps_Region(kAlertFile, pack), cur_alert_bms},
                                              {Time_Region(pack), cur_time_idx},
                                              {Story_Key_Region(pack), cur_name_idx},
                                              {Sym_Region(pack), cur_sym_refs},
                                              {Local_Sym_Region(pack), cur_lsym_keys},
                                              {Subj_Region(pack), cur_subj_refs},
                                              {Word_List_Region(pack), lword_off},
                                              {Word_Head_Region(kLgKind, pack), lg_refs},
                                              {Story_Block_Region(kLgKind, pack), lg_stories},
                                              {Position_Block_Region(kLgKind, pack), lg_positions},
                                              {Word_Head_Region(kCoreKind, pack), core_refs},
                                              {Common_Head_Region(pack), core_refs + kCoreWords},
                                              {Story_Block_Region(kCoreKind, pack), core_stories},
                                              {Position_Block_Region(kCoreKind, pack), core_positions}};
  for (const auto& [region, table] : indexes) {
    if (const int rc = Load_Region(region, table)) return rc;
  }
  return Read_Curperm() == 0 ? 0 : Fail_With(kErrRead);
}

template <typename Posting>
int Find_Last_Postings(const Posting* postings, uint16_t count, uint16_t* last_of_key) {
  const Scratch<uint16_t> last = Make_Scratch<uint16_t>(UINT16_MAX + 1);
  if (!last) return Fail_With(kErrNoMemory);
  // Going backwards, the first posting met for a key is its last one, and the earlier ones get its
  // index. The keys A, B, A, A give 3, 0, 3, 0, where 0 means that no later posting has the key.
  // Index 0 cannot be mistaken for a later posting, as nothing comes before it.
  for (int i = count - 1; i >= 0; --i) {
    uint16_t& of_key = last[uint16_t(Key_Of(postings[i]))];
    last_of_key[i] = of_key;
    if (of_key == 0) of_key = i;
  }
  return 0;
}

}  // namespace

int Load_Cur_Mem() {
  // Start_New_Pack waits until this is zero, so it has to be set before the call below.
  pack_readers = 0;
  eval_count = 0;
  max_evals = kMaxEvals;
  next_pack = Pack_After(cur_pack);
  cur_pack_hdr = pack_hdr[cur_pack];
  if (cur_pack_hdr->stor == 0 || cur_pack_hdr->in_save) {
    Start_New_Pack(cur_pack);
    return 0;
  }

  Reset_Text_Buffer();
  if (Load_Header_Ring() || Load_Indexes() || Build_Last_Index()) return kErrFailure;
  story_left_behind = true;  // the pack may have been saved right after it had refused one
  return Is_Current_Pack_Sound() ? 0 : Fail_With(kErrStructure);
}

int Build_Last_Index() {
  if (const int rc = Find_Last_Postings(cur_sym_refs, cur_pack_hdr->syms, sym_last)) return rc;
  return Find_Last_Postings(cur_subj_refs, cur_pack_hdr->subj, subj_last);
}
