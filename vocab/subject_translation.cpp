/*
 * Looks words up in translation tables that may stay unloaded until they are first asked.
 * Init_Subjx loads table 0 at once and only flags the others; the lookups go through Get_Subjx,
 * which carries out a flagged load before it searches. What the calls share is the flags and
 * elements of the descriptors.
 */
#include "vocab/subject_translation.h"

#include <cstdlib>
#include <utility>

#include "services/shared_segments.h"

namespace {

constexpr uint8_t kNoTable = 0xFF;

const char* Translate_Through(uint8_t n, const char* text, uint16_t* number) {
  const auto look_in = [&](uint8_t table) {
    return table < SUBJX_TABLES ? Get_Subjx(text, subjx_desc, table, number) : nullptr;
  };
  const char* key = look_in(n);
  // A word missing from table n is tried in the tables linked to it, in order, and link 0 ends the
  // list. The links of those tables are not followed in turn.
  for (size_t i = 0; !key && n < SUBJX_TABLES && i < kListLinks && subjx_desc[n].link[i] != 0; ++i) {
    key = look_in(subjx_desc[n].link[i]);
  }
  return key;
}

}  // namespace

uint16_t Init_Subjx(int keep) { return Init_Subjx_Tables(subjx_desc, keep); }

uint16_t Init_Subjx_Tables(LSTDESC* tables, int keep) {
  if (!keep) tables[0] = {};
  if (const uint16_t rc = Load_Subjx_Table(tables, 0)) return rc;
  for (uint16_t n = 1; n < SUBJX_TABLES; ++n) tables[n].flags = kLoadOnFirstUse;
  return 0;
}

const char* Get_Subjx(const char* text, LSTDESC* tables, uint16_t n, uint16_t* number) {
  LSTDESC& table = tables[n];
  if (table.flags & kLoadOnFirstUse) {
    std::free(std::exchange(table.elements, nullptr));
    // A failed load is remembered, so later lookups answer null at once instead of trying again.
    table.flags = Load_Subjx_Table(tables, n) == 0 ? 0 : kLoadFailed;
  }
  const LSTELEM* element = table.flags & kLoadFailed || !table.elements ? nullptr : Find_Subjx(&table, text);
  *number = element ? element->number : 0;
  // The key lies in front of its value: with fixed_size 5, it starts 6 bytes before.
  return element ? element->value - table.fixed_size - 1 : nullptr;
}

const char* Translate_Src_Subj(int16_t source, const char* text, uint16_t* number) {
  if (source == kSubjectFileSource) return Get_Subjx(text, subjx_desc, 0, number);
  if (source < 1 || source >= SUBJX_TABLES) return nullptr;
  const uint8_t table = size_t(source) < num_feed_recs ? feed_recs_shm[source].subjx_table : kNoTable;
  if (table != kNoTable) return Translate_Through(table, text, number);
  return Get_Subjx(text, subjx_desc, 0, number) ? text : nullptr;
}
