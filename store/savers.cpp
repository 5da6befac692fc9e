/*
 * Writes the current pack's tables from memory to their files. A saver that takes *rc finds the
 * mode there and returns its result in the same variable, so the mode has to be used or copied
 * before the result is stored. With a mode above 0, files with a rolled form take the sorted
 * buffers and the reordered blocks instead of the current tables.
 */
#include "store/savers.h"

#include <algorithm>
#include <cstring>

#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/perm_tables.h"
#include "store/word_lists.h"

namespace {

int Write_Curperm_Arrays(unsigned to) {
  const auto tables = Curperm_Tables();
  const auto regions = Curperm_Regions(gdict_hdr.gwcap);
  // Entry i of one list goes with entry i of the other, so their order must match too.
  static_assert(tables.size() == regions.size());
  FileWriter writer(kCurpermFile, to);
  for (size_t i = 0; i < tables.size(); ++i) writer.Put(regions[i], tables[i]);
  return writer.Result();
}

void Put_Reordered(FileWriter& writer, Region area, const WordPostings& postings, const uint16_t* blocks) {
  const uint32_t per_block = Block_Postings(postings.kind), block_bytes = Block_Bytes(postings.kind);
  uint16_t batch[kBigWritePiece / sizeof(uint16_t)];
  // Blocks are gathered in their new order and written in batches: if a piece holds 32 blocks, 70
  // go out as 32, 32 and 6. A block must fit in a piece, or count would be 0 and the loop would
  // not end.
  for (uint32_t first = 0, count; first < *postings.blocks_used; first += count) {
    count = std::min(kBigWritePiece / block_bytes, *postings.blocks_used - first);
    for (uint32_t i = 0; i < count; ++i) {
      std::memcpy(batch + i * per_block, blocks + postings.chain[first + i] * per_block, block_bytes);
    }
    writer.Put(area.Items(block_bytes, first, count), batch);
  }
}

void Put_Blocks(FileWriter& writer, WordKind kind, bool rolled) {
  const WordPostings postings = Cur_Postings(kind);
  const auto put = [&](Region area, const uint16_t* blocks) {
    if (rolled) return Put_Reordered(writer, area, postings, blocks);
    writer.Put(area.Head(*postings.blocks_used * Block_Bytes(kind)), blocks);
  };
  // Both areas use the same order, so one block number still finds the stories and their
  // positions.
  put(Story_Block_Region(kind, cur_pack), postings.stories);
  put(Position_Block_Region(kind, cur_pack), postings.positions);
}

}  // namespace

void Fwrite_Curperm(int* rc) {
  const int mode = *rc;
  // Where the mutex is needed, it is held here until the function returns, so the writes
  // themselves use kMainUnlocked.
  MutexGuard lock(mode >= 0 ? curperm_slot->mutex : 0);
  *rc = Write_Curperm_Arrays(kMainUnlocked);
  if (*rc == 0 && mode != kSaveLocked) *rc = Write_Curperm_Arrays(kBackup);
  if (*rc == 0) Mark_Word_Lists("----------------\r\n");
}

void Fwrite_Pack(int* rc) {
  // Another thread may be changing the links of a header in the ring.
  MutexGuard ring_lock(cur_pack_mtx);
  // The block starts at a multiple of HDR_RING, and so at the ring's first entry. With a ring of
  // 64, 130 stories give 2 headers from story 128, and 128 stories give a full 64 from story 64.
  const uint16_t stories = cur_pack_hdr->stor, in_block = stories == 0 ? 0 : (stories - 1) % HDR_RING + 1;
  const auto write = [&](unsigned to) {
    return FileWriter(Pack_Region(cur_pack).file, to)
        .Put(Slot_Table_Region(cur_pack), slot_tab)
        .Put(Story_Header_Region(cur_pack, stories - in_block, in_block), hdr_ring)
        .Result();
  };
  // The headers leave the ring soon, so a failing Backup set must not keep them from the Main file.
  *rc = write(Single_Form_Targets(*rc) & ~kBackup);
  // After a rollover the first write has no target left, and this one does the work.
  if (*rc == 0) *rc = write(kBackup);
}

void Fwrite_Srcidx(int* rc) {
  *rc = Write_Region(All_Bitmaps_Region(kSrcFile, cur_pack), cur_src_bms, Single_Form_Targets(*rc));
}

void Fwrite_Palerts(int* rc) {
  *rc = Write_Region(All_Bitmaps_Region(kAlertFile, cur_pack), cur_alert_bms, Single_Form_Targets(*rc));
}

void Fwrite_Timeidx(int* rc) { *rc = Write_Region(Time_Region(cur_pack), cur_time_idx, Single_Form_Targets(*rc)); }

void Fwrite_Nameidx(int* rc) {
  *rc = *rc > 0 ? Write_Region(Name_Region(cur_pack), name_rec_buf, Two_Form_Targets(*rc))
                : Write_Region(Story_Key_Region(cur_pack), cur_name_idx, Two_Form_Targets(*rc));
}

// The postings name local symbol i as ~i, so they and the symbol codes have to come from the same
// form.
void Fwrite_Dateidx(int* rc) {
  const bool rolled = *rc > 0;
  *rc = FileWriter(kSymFile, Two_Form_Targets(*rc))
            .Put(Sym_Region(cur_pack), rolled ? sym_ref_buf : cur_sym_refs)
            .Put(Local_Sym_Region(cur_pack), rolled ? pack_lsym[cur_pack] : cur_lsym_keys)
            .Result();
}

void Fwrite_Subjidx(int* rc) {
  *rc = Write_Region(Subj_Region(cur_pack), *rc > 0 ? subj_ref_buf : cur_subj_refs, Two_Form_Targets(*rc));
}

void Fwrite_Lgdict(int* rc) {
  const bool rolled = *rc > 0;
  const Region list = Word_List_Region(cur_pack);
  const Region heads = Word_Head_Region(kLgKind, cur_pack).Head(cur_pack_hdr->lgref * sizeof(WORDREF));
  FileWriter writer(kLgdictFile, Two_Form_Targets(*rc));
  if (rolled) {
    writer.Put(list.Head(Word_List_Bytes(cur_pack)), pack_lword_off[cur_pack]).Put(heads, lg_ref_buf);
  } else {
    writer.Put(list, lword_off).Put(heads, lg_refs);
  }
  Put_Blocks(writer, kLgKind, rolled);
  if (rolled) writer.Put(Gword_Slot_Region(cur_pack), lg_gword_buf);
  *rc = writer.Result();
}

void Fwrite_Cdict(int* rc) {
  FileWriter writer(kCdictFile, Two_Form_Targets(*rc));
  // The heads of the common words lie behind the kCoreWords core heads in one table.
  writer.Put(Common_Head_Region(cur_pack), core_refs + kCoreWords)
      .Put(Word_Head_Region(kCoreKind, cur_pack), core_refs);
  Put_Blocks(writer, kCoreKind, *rc > 0);
  *rc = writer.Result();
}

int Fwrite_Prfinfo() { return Write_Region(kPrfinfoRegion, prfinfo, kMirrored); }
