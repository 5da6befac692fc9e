/*
 * Rules out packs before any of them is searched. Select_Packs runs a selector for each criterion
 * present and ANDs its result into the caller's pack bitmap. The selectors share Select_Where,
 * which walks the packs under a DatabaseReader and sets the bit of each that passes a test. A
 * selected pack need not hold a match, since words and codes are looked up pack by pack and not
 * story by story.
 */
#include "search/pack_selection.h"

#include "search/lookups.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/pack_header.h"

namespace {

template <typename Test>
uint16_t Select_Where(uint8_t* out, Test can_match) {
  DatabaseReader reading;
  Bm_Clear(out, Pack_Bitmap_Bytes());
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (can_match(pack)) Set_Bit(out, pack);
  }
  return Bm_Count(out, Pack_Bitmap_Bytes());
}

// The rows say nothing about the current pack, which is always judged by its own tables.
uint16_t Select_By_Subject(uint16_t lo, uint16_t hi, bool builtin, uint8_t* out) {
  RingReader ring;
  const bool is_range = lo <= hi && hi != kNone;
  PackBitmap rolled = {};
  // One row for each code, ORed together: a rolled pack qualifies with any code of the range.
  for (unsigned code = lo; is_range && code <= hi; ++code) {
    Bm_Or(rolled, Presence_Row(gdict.gsubj_rows, code), Pack_Bitmap_Bytes());
  }
  return Select_Where(out, [&](uint16_t pack) {
    // A range belongs to one coding, so it selects no pack of the other.
    if (!is_range || Test_Bit(v7_packs, pack) != builtin) return false;
    return pack == cur_pack ? Probe_Cur_Subj_Range(lo, hi) == 0 : Test_Bit(rolled, pack);
  });
}

void Select_By_Term(const QUERYREC* q, int16_t term, uint8_t* out) {
  if (Kind_Of_Term(term) == kCoreKind) {
    Select_Where(out, [&](uint16_t pack) { return Core_Word_In_Pack(term, pack); });
    return;
  }
  const NewWord word = New_Word(q, term);
  const uint16_t slot = Find_Gword(word.text, word.length);
  Select_Where(out, [&](uint16_t pack) {
    // Either source is enough. A word without a slot, or whose slot does not name the pack, is
    // still looked up in the pack itself.
    return (slot != kNone && Gword_In_Pack(slot, pack)) || Lookup_Word(word.text, word.length, pack) != kNone;
  });
}

void Select_By_Group(const QUERYREC* q, uint16_t group, uint8_t* out) {
  // Zeroed in full, because Select_By_Term writes only Pack_Bitmap_Bytes() of it while the
  // operations below run over the whole array.
  PackBitmap of_word = {};
  Bm_Clear(out, sizeof(PackBitmap));
  for (int i = 0; i < q->gterm[group].count; ++i) {
    Select_By_Term(q, q->term[q->gterm[group].first + i], of_word);
    Bm_Or(out, of_word, sizeof of_word);
  }
  for (int i = 0; i < q->gphrase[group].count; ++i) {
    const TermRun phrase = q->phrase[q->gphrase[group].first + i];
    PackBitmap of_phrase = {};
    // Begins with every pack and keeps those that have all the words. Their order and distance are
    // not looked at, so a pack with the words scattered over several stories passes too.
    Select_Where(of_phrase, [](uint16_t) { return true; });
    for (int word = 0; word < phrase.count; ++word) {
      Select_By_Term(q, q->term[phrase.first - word], of_word);
      Bm_And(of_phrase, of_word, sizeof of_word);
    }
    Bm_Or(out, of_phrase, sizeof of_phrase);
  }
}

uint16_t Select_By_Either_Coding(const QUERYREC* q, uint8_t* out) {
  PackBitmap older;
  // A pack has one coding and is selected by one of the two calls at most, so the sum counts none
  // twice.
  const uint16_t count =
      Select_Packs_By_Subject(q->lo1, q->hi1, out) + Select_Packs_By_Builtin_Subject(q->lo2, q->hi2, older);
  Bm_Or(out, older, Pack_Bitmap_Bytes());
  return count;
}

}  // namespace

uint16_t Select_Packs(const QUERYREC* q, uint8_t* packs) {
  DatabaseReader reading;
  PackBitmap selected;
  bool possible = q->flags != 0;
  const auto apply = [&](Criterion criterion, auto select) {
    if (!possible || !(q->flags & criterion)) return;
    // This tells only whether the criterion selected a pack by itself. An empty intersection with
    // the earlier ones shows in the final count.
    possible = select() != 0;
    Bm_And(packs, selected, Pack_Bitmap_Bytes());
  };
  apply(kDateCriterion, [&] { return Select_Packs_By_Date(q->dfrom, q->dto, selected); });
  apply(kSymCriterion, [&] { return Select_Packs_By_Sym(q->symcode, selected); });
  apply(kSubjCriterion, [&] { return Select_By_Either_Coding(q, selected); });
  apply(kKeyCriterion, [&] { return Select_Packs_By_Words(q, selected); });
  // Comes last, so a criterion above that selects no pack at all still makes the answer empty.
  if (possible && q->flags & kPackCriterion) return Select_Where(packs, [&](uint16_t pack) { return pack == q->lo1; });
  if (!possible) Bm_Clear(packs, Pack_Bitmap_Bytes());
  return Bm_Count(packs, Pack_Bitmap_Bytes());
}

uint16_t Select_Packs_By_Date(uint32_t from, uint32_t to, uint8_t* out) {
  return Select_Where(out, [=](uint16_t pack) { return Overlaps_Dates(*pack_hdr[pack], from, to); });
}

uint16_t Select_Packs_By_Sym(uint32_t code, uint8_t* out) {
  RingReader ring;
  const int slot = Find_Gsym(code);
  return Select_Where(out, [=](uint16_t pack) {
    // A code without a slot is not ruled out: the pack's own symbols are asked as well, here and
    // for the rolled packs below.
    if (pack == cur_pack) return (slot >= 0 && Find_Sym_Posting(slot) >= 0) || Find_Local_Sym(code) >= 0;
    return (slot >= 0 && Test_Bit(Presence_Row(gdict.gsym_rows, slot), pack)) || Find_Pack_Sym(pack, code) >= 0;
  });
}

uint16_t Select_Packs_By_Subject(uint16_t lo, uint16_t hi, uint8_t* out) {
  return Select_By_Subject(lo, hi, false, out);
}

uint16_t Select_Packs_By_Builtin_Subject(uint16_t lo, uint16_t hi, uint8_t* out) {
  return Select_By_Subject(lo, hi, true, out);
}

uint16_t Select_Packs_By_Words(const QUERYREC* q, uint8_t* out) {
  DatabaseReader reading;
  Select_Where(out, [=](uint16_t) { return q->ngroup > 0 && q->nterm > 0; });
  for (uint16_t group = 0; group < q->ngroup; ++group) {
    // An excluded group cannot rule out a pack, which may hold stories without its words beside
    // those that have them.
    if (q->gexcl[group]) continue;
    PackBitmap of_group;
    Select_By_Group(q, group, of_group);
    Bm_And(out, of_group, Pack_Bitmap_Bytes());
  }
  return Bm_Count(out, Pack_Bitmap_Bytes());
}
