/*
 * Turns the text of a query into a QUERYREC and, if some pack can match, into a query set.
 * Parse_Query walks the text clause by clause, and Parse_Clause cuts each one out and calls the
 * parser that belongs to its keyword. That parser fills its own fields and sets its criterion
 * flag. The finished record goes to Select_Packs, and the packs that are left go to Create_Qset.
 */
#include "search/query_parser.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "search/field_criteria.h"
#include "search/pack_selection.h"
#include "search/query_sets.h"
#include "services/text.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/pack_header.h"
#include "store/user_maps.h"
#include "vocab/subjects.h"
#include "vocab/symbols.h"

namespace {

using std::string_view;

// They all keep their values in the same fields of the record.
constexpr uint8_t kSubjClauseCriteria =
    kSubjCriterion | kSrcCriterion | kTypCriterion | kPackCriterion | kDensityCriterion;

// Inclusive at both ends. An absent range means that the mnemonic is unknown in that coding, which
// is no error by itself, unlike the empty optional of Range_Of.
struct CodeRange {
  uint16_t lo = kNone, hi = kNone;

  bool Is_Absent() const { return lo == kNone; }
};

bool Parse_Dates(char* content, uint16_t, QUERYREC* q) {
  constexpr size_t kDigits = 8;
  // Exactly 17 characters with the dash at index 8, as in 19991201-19991231.
  if (std::strlen(content) != 2 * kDigits + 1 || content[kDigits] != '-') return false;
  q->dfrom = Leading_Number(std::string(content, kDigits).c_str());
  q->dto = Leading_Number(content + kDigits + 1);
  q->flags |= kDateCriterion;
  return q->dfrom != 0 && q->dto >= q->dfrom;
}

bool Parse_Symbol(char* content, uint16_t, QUERYREC* q) {
  q->symcode = Encode_Symbol(content);
  q->flags |= kSymCriterion;
  return q->symcode != 0;
}

bool Parse_Words(char* content, uint16_t, QUERYREC* q) {
  // Parse_Search_Words needs a record without words, so a second KEY clause is refused.
  if (q->flags & kKeyCriterion) return false;
  q->flags |= kKeyCriterion;
  return Parse_Search_Words(content, q) == 0;
}

// No answer for a range that reaches beyond the codes.
std::optional<CodeRange> Range_Of(const char* mnemonic, bool use_file) {
  uint16_t unused;
  const char* code_text = Find_Subject(mnemonic, &unused, use_file);
  if (!code_text) return CodeRange{};
  long lo = Leading_Number(code_text), hi = lo;
  // Each '?' widens the range by one digit: 12 followed by two of them becomes 120 to 129 and then
  // 1200 to 1299. The test of `hi` ends the loop before a long row of them could overflow.
  for (const char* wild = std::strchr(code_text, '?'); wild && *wild == '?' && hi < kSubjectCodes; ++wild) {
    lo = lo * 10;
    hi = hi * 10 + 9;
  }
  if (hi >= kSubjectCodes) return std::nullopt;
  // In the built-in table the range that ends just before kFirstUsaCode is stretched to take in
  // the codes up to kLastUsaCode.
  if (!use_file && lo == kFirstNoamCode && hi == kFirstUsaCode - 1) hi = kLastUsaCode;
  return CodeRange{uint16_t(lo), uint16_t(hi)};
}

// Looks the mnemonic up in both codings, since the packs to be searched may have either. An owner
// in old_subj_users has it mapped first, in one direction for the subject file and in the other
// for the built-in table.
bool Parse_Mnemonic(const char* mnemonic, uint16_t owner, QUERYREC* q) {
  const bool aliased = Test_Bit(old_subj_users, owner);
  const auto in_file =
      pack_state == kSubjectFileState ? Range_Of(aliased ? Map_Subject_Alias(mnemonic) : mnemonic, true) : CodeRange{};
  const char* older = aliased ? Map_Subject_Alias_Back(mnemonic) : mnemonic;
  // The comparison is one of pointers: it asks whether Map_Subject_Alias_Back returned the very
  // text it was given. If so, and the file has no range, the mnemonic is refused without a look at
  // the built-in table.
  if (!in_file || (aliased && older == mnemonic && in_file->Is_Absent())) return false;
  const auto builtin = Range_Of(older, false);
  // One coding is enough. The other keeps kNone, which selects no pack.
  if (!builtin || (in_file->Is_Absent() && builtin->Is_Absent())) return false;
  q->lo1 = in_file->lo;
  q->hi1 = in_file->hi;
  q->lo2 = builtin->lo;
  q->hi2 = builtin->hi;
  q->flags |= kSubjCriterion;
  return true;
}

uint16_t Find_Feed(string_view name) {
  for (uint16_t feed = 0; feed < num_feed_names; ++feed) {
    if (Equal_No_Case({Feed_Name[feed], kFeedNameLength}, name)) return feed;
  }
  return kNone;
}

// NC and NL may stand together, once each.
bool Parse_Density(string_view content, QUERYREC* q) {
  const bool is_nc = content.starts_with("NC=");
  const uint16_t threshold = Leading_Number(content.data() + 3);
  // A field that is not 0 shows that this half was given before. NC=005 and NL=020 together leave
  // lo1 at 5 and hi1 at 20.
  if (threshold == 0 || q->flags & kSubjClauseCriteria & ~kDensityCriterion || (is_nc ? q->lo1 : q->hi1) != 0) {
    return false;
  }
  if (is_nc) {
    q->lo1 = threshold;
  } else {
    q->hi1 = threshold;
  }
  q->flags |= kDensityCriterion;
  return true;
}

bool Parse_Value_Form(string_view content, QUERYREC* q) {
  const string_view name = content.substr(0, 4), value = content.substr(4);
  // lo1 is written before the form is judged. Success shows only in the flags: an unknown name or
  // a value out of range sets none, and the caller has made sure that none of these was set
  // before.
  q->lo1 = name == "SRC=" ? Find_Feed(value) : Leading_Number(value.data());
  if (name == "SRC=" && q->lo1 != kNone) q->flags |= kSrcCriterion;
  if (name == "TYP=" && q->lo1 == kTemporaryType) q->flags |= kTypCriterion;
  if (name == "NPK=" && q->lo1 < num_packs) q->flags |= kPackCriterion;
  return q->flags & kSubjClauseCriteria;
}

bool Parse_Subject(char* content, uint16_t owner, QUERYREC* q) {
  constexpr size_t kValueFormLength = 6;
  Upper_Case(content);
  const string_view text = content;
  // Tested ahead of the refusal of a second SUBJ clause, because NC and NL come in clauses of
  // their own.
  if (text.size() == kValueFormLength && Is_One_Of(text.substr(0, 3), "NC=", "NL=")) return Parse_Density(text, q);
  if (text.size() > kValueFormLength || q->flags & kSubjClauseCriteria) return false;
  return text.size() == kValueFormLength ? Parse_Value_Form(text, q) : Parse_Mnemonic(content, owner, q);
}

// Answers where the next clause may begin, or null for an error.
char* Parse_Clause(char* text, uint16_t owner, QUERYREC* q) {
  constexpr struct {
    string_view keyword;
    bool (*parse)(char* content, uint16_t owner, QUERYREC* q);
  } kClauses[] = {{"DATE=(", Parse_Dates}, {"SYM=(", Parse_Symbol}, {"SUBJ=(", Parse_Subject}, {"KEY=(", Parse_Words}};

  // The first closing bracket ends the clause, whatever the content. The terminator put there
  // keeps the parser from reading into the next clause.
  char* end = std::strchr(text, ')');
  if (!end) return nullptr;
  *end++ = '\0';
  for (const auto& [keyword, parse] : kClauses) {
    if (!string_view(text).starts_with(keyword)) continue;
    if (!parse(text + keyword.size(), owner, q)) return nullptr;
    // After a symbol, whatever follows the bracket up to the next blank is skipped.
    return parse == Parse_Symbol ? end + std::strcspn(end, " ") : end;
  }
  return nullptr;
}

}  // namespace

int Parse_Query(char* text, uint16_t owner, uint16_t base_id, QUERYREC* q, uint8_t* packs, int32_t* slot_out) {
  Clear_Query(q);
  if (owner >= kUsers) return *slot_out = kErrBadArgument;
  while (*(text += std::strspn(text, " ")) != '\0') {
    text = Parse_Clause(text, owner, q);
    if (!text) {
      // The record may be half filled by now. Without flags it matches nothing.
      q->flags = 0;
      return kErrFailure;
    }
  }

  // No rollover between the choice of the packs and the set that records it.
  RingReader ring;
  const uint16_t candidates = Select_Packs(q, packs);
  // No slot is used up and *slot_out is left alone. A blank text ends here too, since Select_Packs
  // selects nothing for a record without flags.
  if (candidates == 0) return 0;
  *slot_out = Create_Qset(q, owner, base_id, packs);
  return *slot_out < 0 ? *slot_out : candidates;
}
