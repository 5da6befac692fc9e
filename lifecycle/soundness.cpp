/*
 * Tests the loaded global dictionary, the current pack and the word lists of rolled packs for
 * links, offsets and counts that contradict each other. Trees, offset tables and posting chains
 * are compared with the counts in the headers, and the walks are bounded by those counts, so a
 * cycle ends in a refusal. The current pack's fields and words are also measured against the
 * capacities in gdict_hdr, which must therefore be loaded first.
 */
#include "lifecycle/soundness.h"

#include <algorithm>
#include <bitset>
#include <span>
#include <vector>

#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/pack_header.h"
#include "store/word_lists.h"
#include "vocab/word_code.h"
#include "vocab/word_list.h"

namespace {

// Its nodes are exactly the slots in use.
bool Is_Global_Tree(Tree tree, uint16_t nodes, std::span<const uint16_t> pack_counts) {
  std::vector<uint16_t> reached;
  if (tree.root != kNone) reached.push_back(tree.root);
  // The list is also the queue of the walk and grows under the loop, hence the index. With 3 nodes
  // and a link back to the root, the entry at i = 3 ends the walk.
  for (size_t i = 0; i < reached.size(); ++i) {
    const uint16_t slot = reached[i];
    if (i >= nodes || slot >= pack_counts.size() || pack_counts[slot] == 0) return false;
    for (const uint16_t child : {tree.links[slot].left, tree.links[slot].right}) {
      if (child != kNone) reached.push_back(child);
    }
  }
  return reached.size() == nodes && pack_counts.size() - std::ranges::count(pack_counts, 0) == nodes;
}

// Every child is a later entry than its parent, and one in use.
bool Is_Pack_Tree(std::span<const TreeLinks> links, uint16_t nodes) {
  // 0 means no child, as entry 0 cannot come later than any parent. With 5 nodes, entry 2 may lead
  // to 3 or 4. The loop covers the unused entries too: from entry 5 on, both links must be 0.
  for (size_t i = 0; i < links.size(); ++i) {
    for (const uint16_t child : {links[i].left, links[i].right}) {
      if (child != 0 && (child <= i || child >= nodes)) return false;
    }
  }
  return true;
}

// The table has one offset more than there are words, and each word ends where the next begins.
// Offsets 0, 3, 7 with 7 text bytes are two words of 3 and 4 bytes.
bool Is_Word_List(uint16_t words, const uint16_t* off, uint16_t text_bytes) {
  const auto is_too_long = [](uint16_t start, uint16_t end) { return end - start > int{kMaxWordLength}; };
  return Has_Sound_Offsets(words, off, text_bytes) && off[0] == 0 && off[words] == text_bytes &&
         std::adjacent_find(off, off + words + 1, is_too_long) == off + words + 1;
}

// A story that was refused may have left postings under the next number.
bool Is_Posted_Story(uint16_t story) { return story <= cur_pack_hdr->stor && story < kPackStories; }

bool Are_Fields_Sound(const PACKHDR& hdr) {
  const auto is_symbol = [&](SYMREF ref) {
    // Negative references are bounded by the pack's local symbols, the others by the global
    // capacity. With lsym 3, -3 passes and -4 does not.
    return Is_Posted_Story(ref.story) && ref.sym >= -hdr.lsym && ref.sym < gdict_hdr.symcap;
  };
  const auto is_subject = [](SUBJREF ref) { return Is_Posted_Story(ref.story) && ref.code < kSubjectCodes; };
  return Is_Pack_Tree({cur_sym_links, kSymRefs}, hdr.syms) && Is_Pack_Tree({cur_lsym_links, kLocalSyms}, hdr.lsym) &&
         Is_Pack_Tree({cur_subj_links, kSubjRefs}, hdr.subj) &&
         std::all_of(cur_sym_refs, cur_sym_refs + hdr.syms, is_symbol) &&
         std::all_of(cur_subj_refs, cur_subj_refs + hdr.subj, is_subject);
}

// Every block in use lies in exactly one word's chain, which is as long as the word's count says.
bool Are_Chains_Sound(WordKind kind, uint16_t head_count, uint16_t words) {
  const WordPostings postings = Cur_Postings(kind);
  const uint16_t used = *postings.blocks_used;
  std::vector<bool> is_taken(used);
  for (uint16_t index = 0; index < head_count; ++index) {
    const WORDREF head = postings.heads[index];
    // Heads of kCoreKind may be vacant, marked by a count of kNone. In the other kind each head
    // must have postings.
    if (kind == kCoreKind && head.count == kNone) continue;
    if (!Has_Postings(head) || !Is_Posted_Story(head.story) || words-- == 0) return false;
    uint16_t block = head.blk, last = kNone;
    // If a count needs two blocks and the chain runs 4, 9, kNone, the loop ends with last = 9 and
    // block = kNone, so postings.last must say 9. A longer chain leaves block at another value.
    for (int left = Blocks_For(kind, head.count); left > 0; --left, block = postings.chain[last = block]) {
      if (block >= used || is_taken[block]) return false;
      is_taken[block] = true;
    }
    if (block != kNone || postings.last[index] != last) return false;
  }
  return words == 0 && std::ranges::count(is_taken, false) == 0 &&
         std::all_of(postings.chain + used, postings.chain + Block_Capacity(kind),
                     [](uint16_t b) { return b == kNone; });
}

// Exactly `count` entries name a head.
bool Are_Head_Indexes(std::span<const uint16_t> indexes, uint16_t count) {
  // The two counts together exclude an entry that is neither a head nor kNone. With lgref 10 and
  // count 2, the entries 4, 7, 12 give 2 and then 3, and are refused.
  return std::ranges::count_if(indexes, [](uint16_t index) { return index < cur_pack_hdr->lgref; }) == count &&
         indexes.size() - std::ranges::count(indexes, kNone) == count;
}

bool Are_Words_Sound(const PACKHDR& hdr) {
  return Is_Word_List(hdr.lwrd, lword_off, hdr.lbyte) && Is_Pack_Tree({lword_links, kLocalWords}, hdr.lwrd) &&
         Are_Head_Indexes({lwref, hdr.lwrd}, hdr.lwrd) && Are_Head_Indexes({lwref, kLocalWords}, hdr.lwrd) &&
         Are_Head_Indexes({gwref, gdict_hdr.gwcap}, hdr.gwrd) && Are_Chains_Sound(kCoreKind, kWordIds, hdr.cwrd) &&
         Are_Chains_Sound(kLgKind, hdr.lgref, hdr.lgref);
}

// Each entry of the day table is the day of some story, and no two have the same day: the rollover gives every day
// one run of the pack's names.
bool Are_Days_Sound(const PACKHDR& hdr) {
  std::bitset<kPackDays> named;
  for (const uint8_t entry : std::span(cur_story_day, hdr.stor)) {
    if (entry >= hdr.ndays) return false;
    named.set(entry);
  }
  std::vector<uint16_t> days;
  for (const DayEntry entry : std::span(hdr.day_tab, hdr.ndays)) days.push_back(entry.day);
  std::ranges::sort(days);
  // All entries are below ndays, so the count matches only if each day has a story. With 3 days,
  // the entries 0, 0, 2 name two and fail.
  return named.count() == hdr.ndays && std::ranges::adjacent_find(days) == days.end();
}

}  // namespace

bool Is_Global_Dictionary_Sound() {
  const GDICT_HDR hdr = gdict_hdr;
  for (uint16_t slot = 0; slot < hdr.gwcap; ++slot) {
    const GWORD word = gdict.gword_rec[slot];
    if (word.sect >= kGwordSections || word.off + word.len > hdr.sectsize) return false;
    // New words must not go where one in use lies.
    const bool is_behind_end =
        word.sect >= hdr.ngsect || (word.sect == hdr.ngsect - 1 && word.off + word.len > hdr.ngwbyte);
    // With ngsect 3 and ngwbyte 100, a word in section 2 at offset 90 with 12 bytes ends at 102,
    // behind the end. That is refused only if some pack counts the word.
    if (gdict.gword_npk[slot] != 0 && is_behind_end) return false;
  }
  return Is_Global_Tree(Global_Tree(gdict.gsym_links, hdr.nsyms, hdr.sroot), hdr.nsyms, {gdict.gsym_npk, hdr.symcap}) &&
         Is_Global_Tree(Global_Tree(gdict.gword_links, hdr.ngword, hdr.groot), hdr.ngword,
                        {gdict.gword_npk, hdr.gwcap});
}

bool Is_Current_Pack_Sound() {
  const PACKHDR& hdr = *cur_pack_hdr;
  return slot_tab[hdr.stor] == hdr.txtsize % kTextSegmentBytes && Are_Days_Sound(hdr) && Are_Fields_Sound(hdr) &&
         Are_Words_Sound(hdr);
}

bool Is_Word_List_Sound(uint16_t pack) {
  if (pack >= num_packs || pack == cur_pack) return false;
  // A list without words passes before its offsets are looked at.
  return pack_hdr[pack]->lwrd == 0 || Is_Word_List(pack_hdr[pack]->lwrd, pack_lword_off[pack], pack_hdr[pack]->lbyte);
}
