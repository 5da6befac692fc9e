/*
 * Turns the ticker and subject lines of a story into postings of the current pack. A line is cut
 * to its content, split into tokens, and each token is normalised, looked up and posted under
 * cur_pack_hdr->stor. Add_Posting keeps symbols and subjects alike in arrays with a search tree
 * over them, and the counters in cur_pack_hdr tell how far these are filled. Names that are newly
 * posted are also gathered in story_syms and story_subjs. A negative code stops the line at once,
 * but postings already made remain.
 */
#include "intake/field_postings.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "intake/skip_lists.h"
#include "intake/story_state.h"
#include "search/lookups.h"
#include "services/values.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "vocab/subjects.h"
#include "vocab/symbols.h"
#include "vocab/tokens.h"
#include "vocab/words.h"

namespace {

using std::string_view;

constexpr size_t kMaxFieldLength = 120;
constexpr size_t kMaxMnemonicLength = 5;

using TickerText = char[9];

template <typename Posting>
int16_t Add_Posting(Posting posting, Posting* postings, TreeLinks* links, uint16_t* last_of_key, uint16_t& used,
                    uint16_t capacity) {
  // This check comes first, so in a full table even a repeated posting answers kErrPackFull.
  if (used >= capacity) return kErrPackFull;
  Tree tree = Pack_Tree(links, used);
  const auto by_key = [&](uint16_t i) { return Key_Of(posting) - Key_Of(postings[i]); };
  // The first walk compares keys only and stops at the key's first posting, below which its later
  // ones hang.
  TreeSpot spot = Walk_Tree(tree, by_key);
  if (const uint16_t first = spot.node; spot.Found()) {
    // Story numbers only grow, so the way leads through all the key's postings: go on from the last one.
    tree.root = last_of_key[first] ? last_of_key[first] : first;
    spot = Walk_Tree(tree, [&](uint16_t i) { return by_key(i) ? by_key(i) : posting.story - postings[i].story; });
    if (spot.Found()) return kAlreadyPosted;
    last_of_key[first] = used;
  }
  spot.Attach(used);
  postings[used++] = posting;
  return 0;
}

// The tokens, without what stands around them.
string_view Field_Content(string_view field, string_view label) {
  // A word that touches the end is dropped, as it may be only half of one: ":TICKER: IBM GM"
  // yields IBM, but with a line end behind it yields IBM GM.
  field = field.substr(0, kMaxFieldLength);
  while (!field.empty() && Is_Word_Char(field.back())) field.remove_suffix(1);  // it may have been cut
  // The label is removed by its length, without a comparison; a field shorter than the label
  // becomes empty.
  field.remove_prefix(std::min(label.size(), field.size()));
  while (!field.empty() && !Is_Word_Char(field.back())) field.remove_suffix(1);
  return field;
}

int Add_Tokens(string_view content, int16_t (*add)(const char* token, uint8_t feed)) {
  char tokens[kMaxFieldLength + 1];
  // Cut at the first NUL, since the loop below uses NUL as the end of a token.
  const size_t length = Fill_Field(tokens, sizeof tokens, content.substr(0, content.find('\0')));
  // "IBM  GM" becomes IBM, an empty token and GM; the loop passes over the empty one.
  std::replace(tokens, tokens + length, ' ', '\0');
  for (const char* token = tokens; token < tokens + length; token += std::strlen(token) + 1) {
    if (const int rc = *token ? add(token, Cur_Feed) : 0; rc < 0) return rc;
  }
  return 0;
}

// These wires put topics among their tickers.
bool Is_Pseudo_Symbol(string_view token, uint8_t feed) {
  return Is_One_Of(feed, 5, 22, 24, 29) &&
         Is_One_Of(token, "CANDA", "MARKT", "EUROP", "FREST", "MDEST", "LABOR", "TAXES", "FORGN", "WNEWS", "JAPAN");
}

// The suffix is written behind the NUL of the base. For the home exchange that NUL stays and only
// the base is read; otherwise a dot replaces it, as in IBM and L to IBM.L. Base, dot, suffix and
// NUL must fit the 9 bytes.
void Join_Exchange(string_view base, string_view suffix, uint8_t feed, TickerText& out) {
  Fill_Field(out, sizeof out, base);
  char* dot = out + base.size();
  suffix.copy(dot + 1, suffix.size());
  if (Map_Exchange(feed, dot + 1) != kHomeExchange) *dot = '.';
}

// Leaves `out` empty for a token that is ignored.
void Normalise_Suffixed(string_view before, string_view behind, uint8_t feed, TickerText& out) {
  // With letter suffixes, N.IBM is taken as IBM on N, IBM.N as plain IBM, and IBM.XY is ignored.
  // Feeds with angle tickers keep a suffix of one or two characters, and the remaining feeds drop
  // the suffix whatever it is.
  if (behind.empty() || before.size() > kMaxSymbolLength || behind.size() > kMaxSymbolLength) return;
  if (Has_Angle_Tickers(feed)) {
    if (behind.size() <= 2) Join_Exchange(before, behind, feed, out);
  } else if (Has_Letter_Suffixes(feed) && behind.size() > before.size()) {
    if (before.size() == 1) Join_Exchange(behind, before, feed, out);  // the exchange stands in front
  } else if (!Has_Letter_Suffixes(feed) || behind.size() == 1) {
    Fill_Field(out, sizeof out, before);
  }
}

void Normalise_Ticker(string_view token, uint8_t feed, TickerText& out) {
  // Unless text_tickers is set, a token with a dot goes whole to the second branch, where the
  // limit leaves two characters for dot and suffix.
  if (const size_t dot = token.find('.'); text_tickers && dot != token.npos) {
    Normalise_Suffixed(token.substr(0, dot), token.substr(dot + 1), feed, out);
  } else if (token.size() <= kMaxSymbolLength + 2 && !Is_Pseudo_Symbol(token, feed)) {
    Fill_Field(out, sizeof out, token);
  }
}

bool Uses_Subject_File() { return cur_pack_hdr->state != kBuiltinSubjectsState; }

// Translates only when the coding of the mnemonics and that of the pack's subject table differ:
// old ones for the subject file, new ones for the built-in table.
const char* In_Pack_Coding(const char* mnemonic) {
  if (Uses_Subject_File()) return new_mnemonics ? mnemonic : Map_Subject_Alias(mnemonic);
  return new_mnemonics ? Map_Subject_Alias_Back(mnemonic) : mnemonic;
}

int16_t Post_Subject(uint16_t code, const char* name) {
  const int16_t rc = Add_Subj_Ref(code);
  if (rc == 0) story_subjs.Add(name);
  // kAlreadyPosted becomes 0 here, so callers see only success or a negative code, and a repeated
  // name is not added twice.
  return std::min<int16_t>(rc, 0);
}

}  // namespace

int Parse_Ticker_Field(const char* field, uint16_t length) {
  return Add_Tokens(Field_Content({field, length}, ":TICKER: "), Add_Story_Sym);
}

int Parse_Subject_Field(const char* field, uint16_t length) {
  // Marks left by the previous story would otherwise be posted as groups of this one.
  Clear_Subject_Marks();
  if (const int rc = Add_Tokens(Field_Content({field, length}, ":SUBJECT: "), Add_Subject_Code)) return rc;
  return Add_Story_Subjects();
}

int16_t Add_Story_Sym(const char* token, uint8_t feed) {
  // The initialiser zeroes all 9 bytes, so a token that is ignored leaves an empty ticker.
  TickerText ticker = "";
  Normalise_Ticker(token, feed, ticker);
  const uint32_t code = Encode_Symbol(ticker);
  if (code == 0) return 0;
  int sym = Find_Gsym(code);
  if (sym < 0) {
    const int16_t local = Add_Local_Sym(code);
    if (local < 0) return local;
    // Local symbols are kept as complements, which are negative and so never meet a global index:
    // local 0 becomes -1, local 5 becomes -6. A second ~ gives the index back.
    sym = ~local;
  }
  const int16_t rc = Add_Sym_Ref(sym);
  if (rc == 0) story_syms.Add(ticker);
  return std::min<int16_t>(rc, 0);
}

// The feed is unused and stands here only to fit the function pointer of Add_Tokens. A subject
// with code 1234 answers 12.
int16_t Add_Subject_Code(const char* mnemonic, uint8_t) {
  const string_view given = mnemonic;
  if (given.size() > kMaxMnemonicLength) return 0;
  // Both tests look at the mnemonic as given, before it is translated, and count even when the
  // lookup finds no subject.
  if (std::ranges::count(skipnum_sbj, given, &SkipEntry::pattern) > 0) story_class = kAnyDigit;
  if (Is_One_Of(given.substr(0, 4), "STPA", "STVA")) stpa_subject = 1;

  uint16_t code;
  const char* name = Count_Subject(In_Pack_Coding(mnemonic), &code, Uses_Subject_File());
  if (!name) return 0;
  const int16_t rc = Post_Subject(code, name);
  return rc < 0 ? rc : code / 100;
}

int16_t Add_Story_Subjects() {
  // Must use the same table as Count_Subject did, since the marks belong to its rows.
  const Subject_Groups& groups = Groups_Of(Uses_Subject_File());
  for (int i = 0; i < groups.count; ++i) {
    if (groups.marks[i] <= 0) continue;
    const Subject group = Subject_At(Uses_Subject_File(), groups.rows[i]);
    if (const int16_t rc = Post_Subject(group.code, group.name)) return rc;
  }
  return 0;
}

int16_t Add_Sym_Ref(int16_t sym) {
  return Add_Posting({sym, cur_pack_hdr->stor}, cur_sym_refs, cur_sym_links, sym_last, cur_pack_hdr->syms, kSymRefs);
}

int16_t Add_Subj_Ref(uint16_t code) {
  return Add_Posting({code, cur_pack_hdr->stor}, cur_subj_refs, cur_subj_links, subj_last, cur_pack_hdr->subj,
                     kSubjRefs);
}

int16_t Add_Local_Sym(uint32_t code) {
  const TreeSpot spot = Walk_To_Local_Sym(code);
  // Comes before the check for room, so a known code is still found in a full table.
  if (spot.Found()) return spot.node;
  uint16_t& used = cur_pack_hdr->lsym;
  if (used == kLocalSyms) return kErrPackFull;
  spot.Attach(used);
  cur_lsym_keys[used++] = code;
  // The last code stays at index kLocalSyms - 1, and a later call with it finds it there.
  return used == kLocalSyms ? kErrPackFull : used - 1;
}
