/*
 * Creates, trims, deletes and evaluates the sets that combine profiles in rows. Compact gives a
 * set its stored form: Create_Cset applies it to the caller's entries before asking for a slot,
 * and Drop_Component_Csets applies it again once a profile has been blanked out. The remaining
 * functions hand kCombinationSets to the view functions shared with other kinds of set.
 */
#include <algorithm>

#include "search/view_tables.h"
#include "store/errors.h"

namespace {

// The entries that belong to a row, moved together. Only the rows that still have one take part.
Combination Compact(const uint16_t* entries, const uint16_t* masks) {
  // Bit i of a mask names entry i, and the bits are renumbered as gaps close. Entries {7, kNone,
  // 9} with masks 101 and 100 (binary) become components {7, 9} with rows 11 and 10, and both row
  // flags are set. An entry that no row names is dropped.
  Combination compact;
  std::ranges::fill(compact.comp, kNone);
  for (uint16_t i = 0; i < kSetComponents; ++i) {
    uint8_t in_rows = 0;
    for (uint16_t row = 0; row < kSetRows && entries[i] != kNone; ++row) {
      if (!(masks[row] >> i & 1)) continue;
      compact.rows[row] |= 1 << compact.ncomp;
      in_rows |= 1 << row;
    }
    if (in_rows) compact.comp[compact.ncomp++] = entries[i];
    compact.rowflags |= in_rows;
  }
  return compact;
}

}  // namespace

int Create_Cset(uint16_t owner, const uint16_t* entries, const uint16_t* masks) {
  const auto is_allowed = [=](uint16_t entry) { return entry == kNone || May_Read_Profile(owner, entry); };
  const bool names_rows = std::any_of(masks, masks + kSetRows, [](uint16_t mask) { return mask != 0; });
  // Unused entries may be kNone, but at least one row must name something, and the owner must be
  // allowed to read each profile given.
  if (!names_rows || !std::all_of(entries, entries + kSetComponents, is_allowed)) return kErrBadArgument;
  Combination combination = Compact(entries, masks);
  // A row that the caller has named takes part even when it is empty.
  for (uint16_t row = 0; row < kSetRows; ++row) combination.rowflags |= (masks[row] != 0) << row;
  // A full table is reported before a set without components.
  return Create_View(kCombinationSets, owner, [&](uint16_t slot) {
    if (combination.ncomp == 0) return false;
    // Assigns the Combination part alone, so whatever else the table entry holds, such as its
    // owner, stays as it is.
    static_cast<Combination&>(cset_tab[slot]) = combination;
    return true;
  });
}

void Drop_Component_Csets(uint16_t owner, uint16_t profile) {
  const auto holds = [=](uint16_t slot) {
    return std::count(cset_tab[slot].comp, cset_tab[slot].comp + cset_tab[slot].ncomp, profile) > 0;
  };
  Rebuild_Views(kCombinationSets, owner, holds, [=](uint16_t slot) {
    Combination& combination = cset_tab[slot];
    uint16_t entries[kSetComponents];
    // The stored rows already serve as masks over the stored components, so blanking the profile
    // to kNone is enough for Compact to close the gap. Row flags are worked out anew, and a row
    // left without components loses its flag.
    std::ranges::replace_copy(combination.comp, entries, profile, kNone);
    const Combination rest = Compact(entries, combination.rows);
    // When nothing remains, the old combination is left in place and the answer is false.
    if (rest.ncomp > 0) combination = rest;
    return rest.ncomp > 0;
  });
}

void Delete_Cset(uint16_t owner, uint16_t id) { Delete_View(kCombinationSets, owner, id); }

void Delete_Owner_Csets(uint16_t owner) { Delete_Owner_Views(kCombinationSets, owner); }

uint16_t Estimate_Cset_Hits(uint16_t slot, BMSUM* est, uint32_t* total) {
  return Estimate_View_Hits(kCombinationSets, slot, est, total);
}

int Eval_Cset_Pack(uint16_t slot, uint16_t pack, uint8_t* bitmap) {
  return Eval_View_Pack(kCombinationSets, slot, pack, bitmap);
}

int Eval_Cset_All(uint16_t slot, uint16_t owner, BMSUM* est, uint32_t* total, STORYADDR* first, uint16_t limit) {
  return Eval_View_All(kCombinationSets, slot, owner, est, total, first, limit);
}

void Start_Cset_Worker(uint16_t slot, uint16_t owner, uint16_t npacks) {
  Start_View_Worker(kCombinationSets, slot, owner, npacks);
}

void Cset_Worker(SETJOB* job) { Run_View_Job(kCombinationSets, job); }
