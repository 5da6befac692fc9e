/*
 * Brings the name, symbol and subject postings of the full pack into sorted order in their read
 * buffers, and renews the pack's marks in the global symbol and subject rows. Convert_Sym works in
 * a fixed order: marks for symbols that are global already, then Map_Local_Sym, then the new
 * numbers in the postings, and the sort last, since it orders by those numbers. Convert_Subj needs
 * no renumbering. Convert_Name sorts the day table first, because its keys contain the day's rank.
 */
#include <algorithm>
#include <cstdlib>
#include <span>

#include "intake/global_entries.h"
#include "lifecycle/conversion.h"
#include "lifecycle/global_trees.h"
#include "services/log.h"
#include "services/values.h"
#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/perm_tables.h"

namespace {

// The orders of the rolled form. Entries with the same key stand in the order of their stories.
bool Cmp_NameGroup(DayEntry a, DayEntry b) { return a.day < b.day; }
// std::sort does not keep the order of equal keys, so the story number has to decide.
bool Cmp_NameRef(NAMEREC a, NAMEREC b) { return a.key != b.key ? a.key < b.key : a.story < b.story; }
// Local symbols are negative and so stand before the global ones.
bool Cmp_SymRef(SYMREF a, SYMREF b) { return a.sym != b.sym ? a.sym < b.sym : a.story < b.story; }
bool Cmp_SubjRef(SUBJREF a, SUBJREF b) { return a.code != b.code ? a.code < b.code : a.story < b.story; }
bool Cmp_Gsym(uint32_t a, uint32_t b) { return a < b; }

// Sorts the day table, and leaves the new place of each entry in `rank`.
void Sort_Days(PACKHDR& hdr, uint8_t* rank) {
  uint16_t days[kPackDays];
  for (uint16_t i = 0; i < hdr.ndays; ++i) days[i] = hdr.day_tab[i].day;
  std::sort(hdr.day_tab, hdr.day_tab + hdr.ndays, Cmp_NameGroup);
  for (uint16_t i = 0; i < hdr.ndays; ++i) {
    // Days 12, 10, 11 are sorted to 10, 11, 12 and give the ranks 2, 0, 1.
    rank[i] = std::ranges::find(hdr.day_tab, days[i], &DayEntry::day) - hdr.day_tab;
  }
}

uint8_t Day_Rank(NAMEREC record) {
  uint8_t feed, rank;
  uint16_t seq;
  Split_Ref32(record.key, &feed, &seq, &rank);
  return rank;
}

// Into the read buffer.
template <auto kOrder, typename Posting, typename PackSamples>
void Sort_Postings(const Posting* postings, uint16_t count, Posting* sorted, PackSamples* samples) {
  std::copy_n(postings, count, sorted);
  std::sort(sorted, sorted + count, kOrder);
  samples->Take(sorted, count);
}

}  // namespace

void Convert_Name() {
  PACKHDR& hdr = *cur_pack_hdr;
  uint8_t rank[kPackDays];
  Sort_Days(hdr, rank);
  for (uint16_t story = 0; story < hdr.stor; ++story) {
    uint8_t feed;
    uint16_t seq;
    Split_Story_Key(cur_name_idx[story], &feed, &seq);
    // cur_story_day holds places from before the sort, which rank translates.
    cur_name_idx[story] = Make_Ref32(feed, seq, rank[cur_story_day[story]]);
    name_rec_buf[story] = {cur_name_idx[story], story};
  }
  std::sort(name_rec_buf, name_rec_buf + hdr.stor, Cmp_NameRef);

  uint16_t days = 0;
  for (uint16_t i = 0; i < hdr.stor; ++i) {
    // Expects the stories of a day side by side. Ranks 0, 0, 1, 1, 1, 2 give last_name 1, 4, 5. A
    // day without a story leaves days below ndays, which ends the process.
    if (i + 1 == hdr.stor || Day_Rank(name_rec_buf[i + 1]) != Day_Rank(name_rec_buf[i])) {
      hdr.day_tab[days++].last_name = i;
    }
  }
  if (days == hdr.ndays) return;
  Log_Error("Inconsistency in Convert_Name");
  std::exit(-1);
}

int16_t Convert_Sym() {
  if (const int16_t rc = Update_Gsym()) return rc;
  int16_t map[kLocalSyms] = {};
  const int16_t still_local = Map_Local_Sym(map);
  if (still_local < 0) return still_local;
  cur_pack_hdr->lsym = still_local;
  for (SYMREF& posting : std::span(cur_sym_refs, cur_pack_hdr->syms)) {
    // Local symbol i is posted as ~i: -3 stands for 2 and takes map[2].
    if (posting.sym < 0) posting.sym = map[~posting.sym];
  }
  Sort_Postings<Cmp_SymRef>(cur_sym_refs, cur_pack_hdr->syms, sym_ref_buf, &sym_samples[cur_pack]);
  return 0;
}

int16_t Update_Gsym() {
  if (gdict_hdr.nsyms == 0) return 0;
  Clear_Pack_Bit(cur_pack, gdict.gsym_rows, gdict_hdr.symcap, gdict.gsym_npk);
  for (const SYMREF posting : std::span(cur_sym_refs, cur_pack_hdr->syms)) {
    if (posting.sym >= 0) Mark_Present(gdict.gsym_rows, gdict.gsym_npk, posting.sym);
  }
  // Counted afresh from the rows, so a pack counts once however often it posts the symbol.
  for (uint16_t slot = 0; slot < gdict_hdr.symcap; ++slot) {
    gdict.gsym_npk[slot] = Bm_Count(Presence_Row(gdict.gsym_rows, slot), Pack_Bitmap_Bytes());
  }
  return Build_Sym_Tree();
}

int16_t Build_Sym_Tree() {
  uint16_t root = gdict_hdr.sroot, nodes;
  const int rc =
      Build_Global_Tree(gdict.gsym_links, gdict.gsym_npk, gdict_hdr.symcap, &root, &nodes,
                        [](uint16_t a, uint16_t b) { return Three_Way(gdict.gsym_key[a], gdict.gsym_key[b]); });
  gdict_hdr.sroot = root;
  gdict_hdr.nsyms = nodes;
  return rc;
}

int16_t Map_Local_Sym(int16_t* map) {
  const int16_t merged = Merge_Local_Syms(map);
  if (merged < 0) return merged;
  uint32_t* const codes = pack_lsym[cur_pack];
  const int16_t still_local = cur_pack_hdr->lsym - merged;
  if (still_local == 0) std::fill_n(codes, kLocalSyms, 0);
  std::copy_n(cur_lsym_keys + merged, still_local, codes);
  std::sort(codes, codes + still_local, Cmp_Gsym);
  // The entries below merged are left to Merge_Local_Syms. With merged 2 and the remaining keys
  // 50, 30, 40, codes is 30, 40, 50 and map[2] to map[4] become -3, -1, -2.
  for (uint16_t i = merged; i < cur_pack_hdr->lsym; ++i) {
    map[i] = ~(std::lower_bound(codes, codes + still_local, cur_lsym_keys[i]) - codes);
  }
  return still_local;
}

int16_t Convert_Subj() {
  Clear_Pack_Bit(cur_pack, gdict.gsubj_rows, kSubjectCodes, gdict.gsubj_npk);
  for (const SUBJREF posting : std::span(cur_subj_refs, cur_pack_hdr->subj)) {
    Mark_Present(gdict.gsubj_rows, gdict.gsubj_npk, posting.code);
  }
  Sort_Postings<Cmp_SubjRef>(cur_subj_refs, cur_pack_hdr->subj, subj_ref_buf, &subj_samples[cur_pack]);
  return 0;
}

uint16_t Clear_Pack_Bit(uint16_t pack, uint8_t* rows, uint16_t nrows, uint16_t* counts) {
  if (pack >= num_packs) return 0;
  uint16_t any = 0;
  for (uint16_t entry = 0; entry < nrows; ++entry) {
    // A count is lowered only where the bit was set, so a second call changes nothing and answers
    // 0.
    if (!Test_Bit(Presence_Row(rows, entry), pack)) continue;
    Clear_Bit(Presence_Row(rows, entry), pack);
    --counts[entry];
    any = 1;
  }
  return any;
}
