/*
 * Evaluates date, symbol, subject, source and type criteria against one pack. Each criterion
 * clears its bitmap, checks the pack number and then holds a PackReader. Symbols and subjects are
 * looked up in memory for the current pack, whereas for a rolled pack Search_Stretch loads the
 * part of the table that can match and searches it in the shared buffer. Both ways end in
 * Mark_Postings, which sets the bits. The other three criteria set theirs from the pack header or
 * from feed bitmaps.
 */
#include "search/field_criteria.h"

#include <cstring>
#include <optional>

#include "search/lookups.h"
#include "store/cur_tables.h"
#include "store/file_io.h"
#include "store/locks.h"
#include "store/pack_bitmaps.h"
#include "store/perm_tables.h"
#include "store/user_maps.h"

namespace {

// Both bounds are inclusive. The result counts postings, so two matching postings of one story add
// 2 but set a single bit. A story number beyond the pack is skipped, as it would set a bit outside
// the bitmap.
template <typename Posting>
uint16_t Mark_Postings(const Posting* postings, uint16_t n, int lo, int hi, uint8_t* bitmap) {
  uint16_t count = 0;
  for (const Posting& posting : std::span(postings, n)) {
    if (Key_Of(posting) < lo || Key_Of(posting) > hi || posting.story >= kPackStories) continue;
    Set_Bit(bitmap, posting.story);
    ++count;
  }
  return count;
}

// Reads the stretch of a rolled pack's table into `buffer`, and has search(n) look through it.
template <typename Search>
uint16_t Search_Stretch(Region table, RecordRange stretch, void* buffer, Search search) {
  if (stretch.count == 0) return 0;
  // Held through the search as well as the read, since another thread could otherwise refill the
  // buffer in between.
  MutexGuard lock(file_slot[table.file].mutex);
  return Read_Region(table.Items(kRefBytes, stretch.first, stretch.count), buffer) == 0 ? search(stretch.count) : 0;
}

// The number under which the pack has posted the symbol. A rolled pack looks in its own list first: a symbol that has
// become global since is still local in the packs that were rolled before.
std::optional<int> Symbol_Number(uint16_t pack, uint32_t code) {
  // Local indexes are returned complemented (0 becomes -1, 5 becomes -6), so they never collide
  // with global slots, which start at 0. Negative numbers are therefore valid, and a miss needs
  // the empty optional.
  if (pack == cur_pack) {
    if (const int global = Find_Gsym(code); global >= 0) return global;
    if (const int local = Find_Local_Sym(code); local >= 0) return ~local;
    return std::nullopt;
  }
  if (const int local = Find_Pack_Sym(pack, code); local >= 0) return ~local;
  if (const int global = Find_Gsym(code); global >= 0) return global;
  return std::nullopt;
}

void Add_Feed(uint16_t pack, uint8_t slot, uint8_t* out) {
  // The current pack's feed bitmaps are in memory; a rolled pack's must be read from the file.
  if (pack == cur_pack) return Bm_Or(out, cur_src_bms[slot]);
  StoryBitmap of_feed;
  Read_Counted_Bitmap(kSrcFile, pack, slot, of_feed);
  Bm_Or(out, of_feed);
}

}  // namespace

uint16_t Date_Range_Bitmap(uint16_t pack, uint32_t from, uint32_t to, uint8_t* out) {
  Bm_Clear(out);
  if (pack >= num_packs) return 0;
  PackReader reading(pack);
  if (!Overlaps_Dates(*pack_hdr[pack], from, to)) return 0;
  const StoryRange range = Stories_Of_Dates(*pack_hdr[pack], from, to);
  Bm_Range(out, range.first, range.last);
  return Bm_Count(out);
}

uint16_t Sym_Bitmap(uint16_t pack, uint32_t code, uint8_t* out) {
  Bm_Clear(out);
  if (pack >= num_packs) return 0;
  PackReader reading(pack);
  const std::optional<int> number = Symbol_Number(pack, code);
  if (!number) return 0;
  const int sym = *number;
  if (pack == cur_pack) return Find_Cur_Sym_Refs(sym, out);
  // The samples narrow the table down to the records between which the symbol can lie, so that
  // just these are read.
  return Search_Stretch(Sym_Region(pack), sym_samples[pack].Bracket(sym, sym, pack_hdr[pack]->syms), sym_ref_buf,
                        [=](uint16_t n) { return Find_Blk_Sym_Refs(sym, out, n); });
}

uint16_t Subj_Bitmap(uint16_t pack, uint16_t lo, uint16_t hi, uint8_t* out) {
  Bm_Clear(out);
  // kNone as a bound means that there is no subject to look for.
  if (pack >= num_packs || lo == kNone || hi == kNone) return 0;
  PackReader reading(pack);
  if (pack == cur_pack) return Find_Cur_Subj_Range(lo, hi, out);
  return Search_Stretch(Subj_Region(pack), subj_samples[pack].Bracket(lo, hi, pack_hdr[pack]->subj), subj_ref_buf,
                        [=](uint16_t n) { return Find_Blk_Subj_Range(lo, hi, out, n); });
}

uint16_t Src_Bitmap(uint16_t pack, uint16_t feed, uint8_t* out) {
  Bm_Clear(out);
  if (pack >= num_packs) return 0;
  PackReader reading(pack);
  for (uint16_t id = feed; id < num_feed_names; ++id) {
    // Several feeds can share a name, and their bitmaps are joined. A feed without a valid slot
    // has no bitmap and would index past the table. When `feed` itself is out of range the loop
    // does not start, so its name is never read.
    if (feed_slot[id] < kFeedSlots && std::memcmp(Feed_Name[id], Feed_Name[feed], kFeedNameLength) == 0) {
      Add_Feed(pack, feed_slot[id], out);
    }
  }
  return Bm_Count(out);
}

uint16_t Typ_Bitmap(uint16_t pack, uint16_t type, uint8_t* out) {
  Bm_Clear(out);
  if (pack >= num_packs) return 0;
  PackReader reading(pack);
  // Any other type leaves the bitmap empty.
  if (type == kTemporaryType) Bm_Copy(out, pack_hdr[pack]->tmp_bm);
  return Bm_Count(out);
}

uint16_t Find_Cur_Sym_Refs(int sym, uint8_t* bitmap) {
  uint16_t count = 0;
  // The postings of one symbol all lie on one path, each to the right of the one before.
  Walk_Tree(Pack_Tree(cur_sym_links, cur_pack_hdr->syms), [&](uint16_t i) {
    count += Mark_Postings(&cur_sym_refs[i], 1, sym, sym, bitmap);
    // Never answers 0, because that would end the walk at the first match. Looking for 7, a node
    // with 7 is marked and the walk goes right; a node with 9 sends it left, where further 7s may
    // follow.
    return sym < cur_sym_refs[i].sym ? -1 : 1;
  });
  return count;
}

uint16_t Find_Cur_Subj_Range(uint16_t lo, uint16_t hi, uint8_t* bitmap) {
  // A range can lie on both sides of a tree node, so the postings are scanned in a row instead of
  // along one path.
  return Mark_Postings(cur_subj_refs, cur_pack_hdr->subj, lo, hi, bitmap);
}

uint16_t Find_Blk_Sym_Refs(int sym, uint8_t* bitmap, uint16_t n) {
  if (n > kSymRefs) return 0;
  return Mark_Postings(sym_ref_buf, n, sym, sym, bitmap);
}

uint16_t Find_Blk_Subj_Range(uint16_t lo, uint16_t hi, uint8_t* bitmap, uint16_t n) {
  if (n > kSubjRefs) return 0;
  return Mark_Postings(subj_ref_buf, n, lo, hi, bitmap);
}
