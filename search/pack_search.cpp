/*
 * Evaluates a parsed query against one pack by combining story bitmaps. Search_Pack lets each
 * criterion whose flag is set build a bitmap in `matching`, ANDs it into the caller's candidates
 * and skips the rest as soon as one reports zero. Key_Bitmap does the same for words one level
 * down: term lookups and phrases fill a bitmap for each group, and the groups are then intersected
 * or subtracted.
 */
#include "search/pack_search.h"

#include "search/density.h"
#include "search/field_criteria.h"
#include "search/phrases.h"
#include "search/word_terms.h"
#include "store/locks.h"
#include "store/pack_header.h"

namespace {

void Add_Phrase(uint16_t pack, const QUERYREC* q, TermRun phrase, const WORDREF* term_refs, uint8_t* group) {
  if (phrase.count == 0) return;
  // `first` is the highest index of the run: first 79 with count 3 covers 77 to 79. Ids, ordinals
  // and heads are all taken from `lowest` on, so that they stay in step.
  const int lowest = phrase.first - phrase.count + 1;
  int16_t ids[kMaxTerms];
  for (int i = 0; i < phrase.count; ++i) ids[i] = q->term[lowest + i];
  Phrase_Bitmap(pack, ids, q->phoff + lowest, term_refs + lowest, phrase.count, group);
}

uint16_t Named_Pack_Bitmap(uint16_t pack, uint8_t* out) {
  if (pack >= num_packs) return 0;
  PackReader reading(pack);
  Bm_Copy(out, pack_hdr[pack]->story_bm);
  return 1;
}

}  // namespace

uint16_t Search_Pack(uint16_t pack, const QUERYREC* q, uint8_t* bitmap) {
  if (pack >= num_packs) {
    Bm_Clear(bitmap);
    return 0;
  }
  PackReader reading(pack);
  StoryBitmap matching;
  bool possible = q->flags != 0 && !(pack == cur_pack && rollover_error);
  const auto apply = [&](Criterion criterion, auto evaluate) {
    if (!possible || !(q->flags & criterion)) return;
    possible = evaluate() != 0;
    if (possible) Bm_And(bitmap, matching);
  };
  const bool builtin = Test_Bit(v7_packs, pack);

  // The cheap criteria come first.
  apply(kDateCriterion, [&] { return Date_Range_Bitmap(pack, q->dfrom, q->dto, matching); });
  apply(kSymCriterion, [&] { return Sym_Bitmap(pack, q->symcode, matching); });
  // A pack marked in v7_packs is matched by the range of the built-in table, any other by that of
  // the subject file.
  apply(kSubjCriterion,
        [&] { return Subj_Bitmap(pack, builtin ? q->lo2 : q->lo1, builtin ? q->hi2 : q->hi1, matching); });
  apply(kKeyCriterion, [&] { return Key_Bitmap(pack, q, matching); });
  apply(kSrcCriterion, [&] { return Src_Bitmap(pack, q->lo1, matching); });
  apply(kTypCriterion, [&] { return Typ_Bitmap(pack, q->lo1, matching); });
  apply(kPackCriterion, [&] { return Named_Pack_Bitmap(q->lo1, matching); });
  apply(kDensityCriterion, [&] { return Search_Dict(pack, q, matching); });
  if (!possible) {
    Bm_Clear(bitmap);
    return 0;
  }
  // The candidates can still hold bits of stories that the pack lacks, so story_bm is applied
  // before the count.
  Bm_And(bitmap, pack_hdr[pack]->story_bm);
  return Bm_Count(bitmap);
}

uint16_t Key_Bitmap(uint16_t pack, const QUERYREC* q, uint8_t* out) {
  PackReader reading(pack);
  StoryBitmap groups[kMaxGroups] = {};
  WORDREF term_refs[kMaxTerms] = {};
  if (pack >= num_packs || pack_hdr[pack]->stor == 0 || q->ngroup == 0 ||
      Core_Terms(pack, q, groups, term_refs) == kNone || Lg_Terms(pack, q, groups, term_refs) == kNone) {
    Bm_Clear(out);
    return 0;
  }
  // All ones is the neutral start for the loop, so a query of excluded groups alone leaves
  // everything but their stories.
  Bm_Fill(out);
  for (uint16_t group = 0; group < q->ngroup; ++group) {
    for (int i = 0; i < q->gphrase[group].count; ++i) {
      Add_Phrase(pack, q, q->phrase[q->gphrase[group].first + i], term_refs, groups[group]);
    }
    (q->gexcl[group] ? Bm_AndNot : Bm_And)(out, groups[group], kBitmapBytes);
  }
  return Bm_Count(out);
}
