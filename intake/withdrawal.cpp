// All tables grow at their ends, and the unfinished story was the last to add to them. So whatever goes is a tail.
#include "intake/withdrawal.h"

#include <algorithm>
#include <span>
#include <utility>

#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/text_buffer.h"

namespace {

// Sets the references to entries from `first_gone` on to `none`, and answers how many there were.
uint16_t Forget_From(std::span<uint16_t> references, uint16_t first_gone, uint16_t none) {
  uint16_t forgotten = 0;
  for (uint16_t& reference : references) {
    if (reference == none || reference < first_gone) continue;
    reference = none;
    ++forgotten;
  }
  return forgotten;
}

// A child is always a later entry than its parent, so the entries that go have no child that stays.
void Prune_Tree(TreeLinks* links, uint16_t& nodes, uint16_t kept) {
  for (TreeLinks& node : std::span(links, nodes)) {
    if (node.left >= kept) node.left = 0;
    if (node.right >= kept) node.right = 0;
  }
  nodes = kept;
}

template <typename Posting>
void Withdraw_Postings(const Posting* postings, TreeLinks* links, uint16_t* last_of_key, uint16_t& used) {
  uint16_t kept = used;
  while (kept > 0 && postings[kept - 1].story == cur_pack_hdr->stor) --kept;
  Forget_From({last_of_key, used}, kept, 0);
  Prune_Tree(links, used, kept);
}

void Withdraw_Local_Symbols() {
  int needed = 0;
  for (const SYMREF posting : std::span(cur_sym_refs, cur_pack_hdr->syms)) needed = std::max(needed, -posting.sym);
  Prune_Tree(cur_lsym_links, cur_pack_hdr->lsym, needed);
}

// Leaves the count 0 when nothing stays. Answers the blocks given back.
uint16_t Shorten_Word(const WordPostings& postings, uint16_t index) {
  WORDREF& head = postings.heads[index];
  uint16_t kept = 0;
  For_Each_Cur_Run(postings.kind, head, [&](const uint16_t* stories, const uint16_t*, int n) {
    kept += n - std::count(stories, stories + n, cur_pack_hdr->stor);
    return true;
  });
  const uint16_t kept_blocks = Blocks_For(postings.kind, kept),
                 freed = Blocks_For(postings.kind, head.count) - kept_blocks;
  head.count = kept;
  if (freed == 0) return 0;

  uint16_t* link = &head.blk;
  postings.last[index] = kNone;
  for (uint16_t i = 0; i < kept_blocks; ++i) link = &postings.chain[postings.last[index] = *link];
  while (*link != kNone) link = &postings.chain[std::exchange(*link, kNone)];
  *postings.blocks_used -= freed;
  return freed;
}

void Withdraw_Core_Words() {
  const WordPostings postings = Cur_Postings(kCoreKind);
  for (uint16_t id = 0; id < postings.head_count; ++id) {
    if (!Has_Postings(core_refs[id])) continue;
    if (const uint16_t freed = Shorten_Word(postings, id); id >= kCoreWords) cur_pack_hdr->stptb -= freed;
    if (core_refs[id].count > 0) continue;
    core_refs[id] = {kNone, kNone, kNone, kNone};
    --cur_pack_hdr->cwrd;
  }
}

void Withdraw_Other_Words() {
  PACKHDR& hdr = *cur_pack_hdr;
  const WordPostings postings = Cur_Postings(kLgKind);
  for (uint16_t index = 0; index < postings.head_count; ++index) Shorten_Word(postings, index);
  while (hdr.lgref > 0 && lg_refs[hdr.lgref - 1].count == 0) --hdr.lgref;
  hdr.gwrd -= Forget_From({gwref, gdict_hdr.gwcap}, hdr.lgref, kNone);
  Prune_Tree(lword_links, hdr.lwrd, hdr.lwrd - Forget_From({lwref, hdr.lwrd}, hdr.lgref, kNone));
  hdr.lbyte = lword_off[hdr.lwrd];
}

}  // namespace

void Withdraw_Unfinished_Story() {
  MutexGuard lock(cur_pack_mtx);
  Withdraw_Postings(cur_subj_refs, cur_subj_links, subj_last, cur_pack_hdr->subj);
  Withdraw_Postings(cur_sym_refs, cur_sym_links, sym_last, cur_pack_hdr->syms);
  Withdraw_Local_Symbols();
  Withdraw_Core_Words();
  Withdraw_Other_Words();
  Withdraw_Story_Text();
  story_left_behind = false;
}
