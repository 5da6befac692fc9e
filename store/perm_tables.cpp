/*
 * Allocates the tables per pack, the user tables, the read buffers and the phrase matcher's lists,
 * then creates mutexes and goes on to Alloc_Result_Sets. num_packs must be set before
 * Alloc_Perm_Mem runs, since it sizes the tables and bounds the mutex loop.
 */
#include "store/perm_tables.h"

#include "store/count_rows.h"
#include "store/locks.h"
#include "store/memory.h"
#include "store/pack_header.h"
#include "store/result_sets.h"
#include "store/text_buffer.h"
#include "store/user_maps.h"

static_assert(sizeof *sym_samples == 164 && sizeof *subj_samples == 228 && sizeof *gword_samples == 364);

namespace {

bool Alloc_Pack_Headers() {
  constexpr uint16_t kBlock = 16;
  // Above 16 packs the count is rounded up to whole blocks of 16: 20 packs get 32 headers, while 4
  // packs get 4.
  const uint16_t count = num_packs <= kBlock ? num_packs : (num_packs + kBlock - 1) / kBlock * kBlock;
  PACKHDR* headers;
  if (!Allocate(headers, count)) return false;
  for (uint16_t pack = 0; pack < count; ++pack) pack_hdr[pack] = headers + pack;
  return true;
}

bool Alloc_Pack_Tables() {
  return Alloc_Pack_Headers() && Allocate(pack_mtx, num_packs) && Allocate(pack_lsym, num_packs) &&
         Allocate(sym_samples, num_packs) && Allocate(subj_samples, num_packs) && Allocate(gword_samples, num_packs) &&
         Allocate(user0_bms, num_packs) && Allocate(core_tail, num_packs);
}

bool Alloc_User_Tables() {
  return Allocate(prfinfo, kProfiles) && Allocate(UserBMF, kUsers) && Allocate(User_Profiles, kUsers) &&
         Allocate(user_bms_blk, kBitmapsPerBlock) && Alloc_Count_Rows();
}

// One allocation serves both. `positions` points at its middle, so a read of story numbers alone
// can fill all 0x4000 entries, and a read of both has 0x2000 for each.
bool Alloc_Block_Buffer(uint16_t*& stories, uint16_t*& positions) {
  if (!Allocate(stories, kBlockBufferEntries)) return false;
  positions = stories + kBlockBufferEntries / 2;
  return true;
}

bool Alloc_Read_Buffers() {
  return Allocate(time_ref_buf, kTimeEntries) && Allocate(name_rec_buf, kPackStories) &&
         Allocate(sym_ref_buf, kSymRefs) && Allocate(subj_ref_buf, kSubjRefs) && Allocate(lg_gword_buf, kLgRefs) &&
         Allocate(lg_ref_buf, kLgRefs) && Alloc_Block_Buffer(lg_blk_buf, lg_pos_buf) &&
         Allocate(core_ref_buf, kWordIds) && Alloc_Block_Buffer(core_blk_buf, core_pos_buf);
}

bool Alloc_Phrase_Lists() {
  return Allocate(ph_story_pos, kPackStories) && Allocate(ph_cand, kMaxWordPostings / 8) &&
         Allocate(ph_story_bm, kBitmapBytes) && Allocate(ph_story_list, kPackStories) &&
         Allocate(ph_pos_list, kMaxWordPostings);
}

}  // namespace

int Alloc_Perm_Mem() {
  // The first failure ends the chain. pack_mtx comes from Alloc_Pack_Tables, so the mutex loop has
  // to follow.
  if (!(Alloc_Text_Buffers() && Alloc_Pack_Tables() && Alloc_User_Tables() && Alloc_Read_Buffers() &&
        Alloc_Phrase_Lists())) {
    return kErrFailure;
  }
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (!Create_Mutex(&pack_mtx[pack])) return Fail_With(kErrSemaphore);
  }
  return Create_Mutex(&phrase_mutex) ? Alloc_Result_Sets() : Fail_With(kErrSemaphore);
}
