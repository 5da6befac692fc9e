/*
 * Turns the current pack's words from growing tables with block chains into the dense order of a
 * rolled pack. Convert_Local first drops the dictionary words that no pack uses any more, then
 * promotes local words to global ones and closes the gaps, and at last lists the heads: global
 * words by slot, then local words in sorted order. Convert_Core keeps the order of the word ids.
 * Both pass their heads through a Renumbering, which numbers the blocks in the order in which it
 * meets them. They share static buffers, so one conversion may run at a time.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "intake/global_entries.h"
#include "lifecycle/conversion.h"
#include "lifecycle/global_trees.h"
#include "lifecycle/stopwatch.h"
#include "services/log.h"
#include "services/text.h"
#include "services/values.h"
#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/memory.h"
#include "store/perm_tables.h"
#include "store/word_lists.h"

namespace {

uint16_t sort_idx[kLocalWords];
// Entry n is the old number of the block that becomes block n. Both kinds of words use this
// buffer, so one Renumbering must be finished before the next starts.
uint16_t renum_buf[std::max(kCoreBlocks, kLgBlocks)];

int16_t Inconsistent(const std::string& message) {
  Log_Error(message.c_str());
  return kErrInconsistent;
}

// Lists the blocks word by word, and in the end puts that list in the place of the chains.
class Renumbering {
 public:
  explicit Renumbering(WordKind kind) : chain_(Cur_Postings(kind).chain), capacity_(Block_Capacity(kind)) {}

  // The head with its new first block.
  WORDREF Add(WORDREF head) {
    uint16_t block = head.blk;
    if (block != kNone) head.blk = blocks_;
    // A number at or above the capacity ends the chain, and the limit on blocks_ stops a chain
    // that runs in a circle. With blocks_ at 3 and a chain of the blocks 5 and 2, the head gets
    // block 3, renum_buf[3] is 5 and renum_buf[4] is 2.
    for (; block < capacity_ && blocks_ < capacity_; block = chain_[block]) renum_buf[blocks_++] = block;
    return head;
  }
  uint16_t Blocks() const { return blocks_; }
  void Finish() const { std::copy_n(renum_buf, blocks_, chain_); }

 private:
  uint16_t* chain_;
  uint16_t capacity_;
  uint16_t blocks_ = 0;
};

int Cmp_Lword(uint16_t a, uint16_t b) {
  return Cmp_Len_Bytes(Lword_Text(a), Lword_Text(b), Lword_Length(a), Lword_Length(b));
}

int Cmp_Gword(uint16_t a, uint16_t b) {
  return Cmp_Len_Bytes(Gword_Text(a), Gword_Text(b), gdict.gword_rec[a].len, gdict.gword_rec[b].len);
}

// Calls place(slot, new record) for the global words in use, laid out from the start of the sections in slot order.
// Answers where they end, which may be in a section that does not exist.
template <typename Place>
GWORD Lay_Out_Gwords(Place place) {
  GWORD next{};
  for (uint16_t slot = 0; slot < gdict_hdr.gwcap; ++slot) {
    if (gdict.gword_npk[slot] == 0) continue;
    next.len = gdict.gword_rec[slot].len;
    // A word that ends exactly at sectsize still fits. With sectsize 100 and off 95, a word of 8
    // bytes goes to offset 0 of the next section, and 5 bytes stay unused.
    if (next.off + next.len > gdict_hdr.sectsize) next = {next.len, uint8_t(next.sect + 1), 0};
    place(slot, next);
    next.off += next.len;
  }
  return next;
}

// Words never straddle two sections, so a new order may need more room than the old. The dead text then stays.
int Compact_Gword_Text() {
  const GWORD end = Lay_Out_Gwords([](uint16_t, GWORD) {});
  if (end.sect >= kGwordSections) return 0;
  const uint32_t section = gdict_hdr.sectsize;
  // The text is gathered in a second place, because slot order can put a word where the text of a
  // later slot still lies.
  const Scratch<uint8_t> text = Make_Scratch<uint8_t>(kGwordSections * section);
  if (!text) return kErrNoMemory;
  Lay_Out_Gwords([&](uint16_t slot, GWORD moved) {
    std::memcpy(&text[moved.sect * section + moved.off], Gword_Text(slot), moved.len);
    gdict.gword_rec[slot] = moved;
  });
  for (unsigned i = 0; i <= end.sect; ++i) std::memcpy(gdict.gword_sect[i], &text[i * section], section);
  gdict_hdr.ngsect = end.sect + 1;
  gdict_hdr.ngwbyte = end.off;
  return 0;
}

// Closes the gaps that the promoted words leave among the local ones.
void Compact_Local_Words() {
  uint16_t kept = 0, start = 0;
  // The words that stay keep their order, and lwref moves along with them. With the offsets 0, 3,
  // 7, 12 and word 0 promoted, words 1 and 2 become 0 and 1, and the offsets 0, 4, 9. lwrd is left
  // alone, as Add_Gwdict still subtracts from the old count.
  for (uint16_t word = 0; word < cur_pack_hdr->lwrd; ++word) {
    const uint16_t end = lword_off[word + 1];
    if (!Test_Bit(promoted_lw, word)) {
      std::memmove(lword_text + lword_off[kept], lword_text + start, end - start);
      lword_off[kept + 1] = lword_off[kept] + end - start;
      lwref[kept++] = lwref[word];
    }
    start = end;
  }
}

// Answers how many they are.
uint16_t Put_Global_Heads(Renumbering& renumbering) {
  uint16_t heads = 0;
  for (uint16_t slot = 0; slot < gdict_hdr.gwcap && heads < kLgRefs; ++slot) {
    if (gwref[slot] == kNone) continue;
    lg_gword_buf[heads] = slot;
    lg_ref_buf[heads++] = renumbering.Add(lg_refs[gwref[slot]]);
  }
  return heads;
}

// Also builds the pack's sorted word list.
int16_t Put_Local_Heads(Renumbering& renumbering) {
  const PACKHDR& hdr = *cur_pack_hdr;
  std::iota(sort_idx, sort_idx + hdr.lwrd, 0);
  std::sort(sort_idx, sort_idx + hdr.lwrd, [](uint16_t a, uint16_t b) { return Cmp_Lword(a, b) < 0; });
  uint16_t* const off = pack_lword_off[cur_pack];
  off[0] = 0;
  for (uint16_t place = 0; place < hdr.lwrd; ++place) {
    const uint16_t word = sort_idx[place];
    if (lwref[word] == kNone) return Inconsistent(Format("Convert_Local() failed, lwref[%u] invalid!", word));
    std::memcpy(pack_lword_text[cur_pack] + off[place], Lword_Text(word), Lword_Length(word));
    off[place + 1] = off[place] + Lword_Length(word);
    // Local heads stand behind the gwrd global ones, at the word's place in the sorted list and
    // not at its old number.
    lg_ref_buf[hdr.gwrd + place] = renumbering.Add(lg_refs[lwref[word]]);
  }
  return 0;
}

int16_t Put_Heads_In_Rolled_Order() {
  const PACKHDR& hdr = *cur_pack_hdr;
  Renumbering renumbering(kLgKind);
  if (const uint16_t heads = Put_Global_Heads(renumbering); heads != hdr.gwrd) {
    return Inconsistent(Format("Convert_Local() failed, ndrefs=%u,%u!", heads, hdr.gwrd));
  }
  if (const int16_t rc = Put_Local_Heads(renumbering)) return rc;
  // The heads must lead to as many blocks as the header counts. This is checked before Finish,
  // which overwrites the links that the walk needs.
  if (renumbering.Blocks() != hdr.lgdbf) {
    return Inconsistent(Format("Convert_Local() failed, ndbufs=%u,%u, ndrefs=%u,%u!", renumbering.Blocks(), hdr.lgdbf,
                               hdr.gwrd + hdr.lwrd, hdr.lgref));
  }
  renumbering.Finish();
  gword_samples[cur_pack].Take(lg_gword_buf, hdr.gwrd);
  return 0;
}

}  // namespace

int16_t Convert_Core() {
  Mark_Core_Pack();
  Renumbering renumbering(kCoreKind);
  for (uint16_t id = 0; id < kWordIds; ++id) core_refs[id] = renumbering.Add(core_refs[id]);
  renumbering.Finish();
  if (renumbering.Blocks() != cur_pack_hdr->cdbuf) {
    return Inconsistent(Format("Convert_Core() failed, ndbufs=%u,%u!", renumbering.Blocks(), cur_pack_hdr->cdbuf));
  }
  std::copy_n(core_refs + kCoreWords, kCommonWordIds, core_tail[cur_pack]);
  return 0;
}

void Mark_Core_Pack() {
  // The old marks go before the new ones are set, so a word without postings ends up unmarked even
  // if this pack number had it before.
  Clear_Pack_Bit(cur_pack, gdict.core_rows, kCoreWords, gdict.core_npk);
  for (uint16_t id = 0; id < kCoreWords; ++id) {
    if (Has_Postings(core_refs[id])) Mark_Present(gdict.core_rows, gdict.core_npk, id);
  }
}

int16_t Convert_Local() {
  std::printf("Convert Local Started!\n");
  Stopwatch watch;
  if (const int16_t rc = Delete_Gwdict()) return rc;
  std::printf("Delete_Gwdict (%u sec)!\n", watch.Lap());
  const int16_t still_local = Add_Gwdict();
  if (still_local < 0) return still_local;
  PACKHDR& hdr = *cur_pack_hdr;
  std::printf("Convert_Lword(nl=%u/%u) [%u sec]!\n", unsigned(still_local), hdr.lwrd, watch.Lap());

  // lgref counts global and local heads together, so those that are not local are global. With
  // lgref 500, 300 local words and 40 of them promoted, lwrd becomes 260 and gwrd 240.
  hdr.gwrd = hdr.lgref - still_local;
  hdr.lwrd = still_local;
  hdr.lbyte = lword_off[still_local];
  // Put_Local_Heads writes the sorted word list into the pack's own buffer, so the pack must have
  // one by then.
  Take_Spare_Buf(cur_pack);
  return Put_Heads_In_Rolled_Order();
}

int16_t Delete_Gwdict() {
  if (gdict_hdr.ngword == 0) return 0;
  Clear_Pack_Bit(cur_pack, gdict.gword_rows, gdict_hdr.gwcap, gdict.gword_npk);
  // A slot that neither this pack nor another one marks is left with a count of zero, and
  // Rebuild_Gwdict then keeps it out of the tree.
  for (uint16_t slot = 0; slot < gdict_hdr.gwcap; ++slot) {
    if (gwref[slot] != kNone) Mark_Present(gdict.gword_rows, gdict.gword_npk, slot);
  }
  return Rebuild_Gwdict();
}

int16_t Rebuild_Gwdict() {
  Stopwatch watch;
  uint16_t root = gdict_hdr.groot, nodes;
  int rc = Build_Global_Tree(gdict.gword_links, gdict.gword_npk, gdict_hdr.gwcap, &root, &nodes,
                             [](uint16_t a, uint16_t b) { return Cmp_Gword(a, b); });
  gdict_hdr.groot = root;
  gdict_hdr.ngword = nodes;
  if (rc == 0) rc = Compact_Gword_Text();
  if (rc == 0) std::printf("Rebuild_Gwdict (%u sec)!\n", watch.Lap());
  return rc;
}

int16_t Add_Gwdict() {
  Stopwatch watch;
  Bm_Clear(promoted_lw, sizeof promoted_lw);
  const int16_t promoted = Promote_Lwords();
  if (promoted < 0) return promoted;
  std::printf("Add_Gwdict (%u sec)!\n", watch.Lap());
  Compact_Local_Words();
  return cur_pack_hdr->lwrd - promoted;
}
