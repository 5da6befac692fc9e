/*
 * Turns a typed word query into a QUERYREC and cuts up the text in place while doing so.
 * Parse_Search_Words has Prepare check the characters, then Take_Tokens splits at blanks and
 * apostrophes and hands each piece to Take_Token, which handles group signs and quotes and passes
 * words to Take_Word. The Parser carries the current group and the open phrase from token to
 * token. A step that answers false ends the parse, with the record partly filled.
 */
#include <cstring>
#include <string_view>

#include "search/query_parser.h"
#include "store/errors.h"
#include "vocab/tokens.h"
#include "vocab/words.h"

namespace {

constexpr size_t kMaxExpressionLength = 728;
constexpr char kQuote = '"', kApostrophe = '\'';

struct Token {
  char* text;
  char before, after;
};

struct Parser {
  QUERYREC* q;
  uint16_t group = 0;
  // While this is set, phrase[q->nphrase] is the open one; nphrase itself counts only closed
  // phrases.
  bool in_phrase = false;
};

// Blanks what cannot be part of a word inside quotes; outside them it is an error.
bool Prepare(char* text) {
  for (bool quoted = false; *text; ++text) {
    if (*text == kQuote) {
      quoted = !quoted;
    } else if (quoted) {
      if (!Is_Word_Char(*text) && *text != kApostrophe) *text = ' ';
    } else if (!Is_Word_Char(*text) && !Is_One_Of(*text, ' ', '+', '-')) {
      return false;
    }
  }
  return true;
}

bool Has_Members(const Parser& parser) {
  return parser.q->gterm[parser.group].count > 0 || parser.q->gphrase[parser.group].count > 0;
}

bool Open_Group(Parser& parser, bool excluded) {
  // A sign needs a member before it, so "+ a" and "a + - b" both fail.
  if (parser.in_phrase || !Has_Members(parser) || ++parser.group == kMaxGroups) return false;
  QUERYREC* q = parser.q;
  q->gexcl[parser.group] = excluded;
  q->gterm[parser.group].first = q->nterm - q->nphword;
  q->gphrase[parser.group].first = q->nphrase;
  return true;
}

bool Open_Phrase(Parser& parser) {
  if (parser.q->nphrase == kMaxPhrases) return false;
  // Phrase words fill term[] from the top down, so the first one of the query goes to slot
  // kMaxTerms - 1.
  parser.q->phrase[parser.q->nphrase].first = kMaxTerms - 1 - parser.q->nphword;
  return parser.in_phrase = true;
}

void Close_Phrase(Parser& parser) {
  ++parser.q->gphrase[parser.group].count;
  ++parser.q->nphrase;
  parser.in_phrase = false;
}

// Dropped words take a position too: if the middle one of three words is dropped, the others get
// offsets 0 and 2, and phlen is 3. A 256th position fails.
bool Take_Position(Parser& parser) { return !parser.in_phrase || parser.q->phlen[parser.q->nphrase]++ < UINT8_MAX; }

bool Store_Term(Parser& parser, int16_t id) {
  QUERYREC* q = parser.q;
  if (q->nterm == kMaxTerms) return false;
  if (parser.in_phrase) {
    const int slot = kMaxTerms - ++q->nphword;
    q->term[slot] = id;
    q->phoff[slot] = q->phlen[q->nphrase];
    ++q->phrase[q->nphrase].count;
  } else {
    // nterm counts both kinds, so the difference is the number of plain terms: with 5 terms, 2 of
    // them in phrases, the next plain one goes to index 3.
    q->term[q->nterm - q->nphword] = id;
    ++q->gterm[parser.group].count;
  }
  ++q->nterm;
  return Take_Position(parser);
}

bool Store_New_Word(Parser& parser, const CodedWord& word) {
  QUERYREC* q = parser.q;
  if (q->nnew == kMaxNewWords || q->nnewbyte + word.length > kMaxNewBytes) return false;
  std::memcpy(q->newtext + q->nnewbyte, word.bytes, word.length + 1);
  q->nnewbyte += word.length;
  // New words get negative ids, -1, -2 and so on, which keeps them apart from the core ids; ~id is
  // the index into newoff, whose next entry is the word's end.
  const int16_t id = ~q->nnew++;
  q->newoff[q->nnew] = q->nnewbyte;
  return Store_Term(parser, id);
}

bool Take_Word(Parser& parser, Token word) {
  const size_t length = std::strlen(word.text);
  // Take_Token has cut the quotes off the ends, so one found here stands inside the word.
  if (length > kMaxWordLength || std::strchr(word.text, kQuote)) return false;
  const bool is_number = !keep_numbers && Is_Number_Word(word.text, length, kDigitsWithoutCapitals);
  const int verdict = Check_Stop_Word(word.text, word.before, word.after);
  if (verdict < 0) return Store_Term(parser, Common_Word_Id(verdict));
  if (verdict == kDropWord || is_number) return Take_Position(parser);
  const CodedWord coded = Code_Word(word.text);
  return coded.core_id >= 0 ? Store_Term(parser, coded.core_id) : Store_New_Word(parser, coded);
}

bool Take_Token(Parser& parser, Token token) {
  const std::string_view text = token.text;
  if (text == "+" || text == "-") return Open_Group(parser, text == "-");

  const bool opens = !parser.in_phrase && text.starts_with(kQuote);
  const bool closes = (parser.in_phrase || opens) && text.substr(opens).ends_with(kQuote);
  if (closes) token.text[text.size() - 1] = '\0';
  token.text += opens;

  // A single word in quotes is a plain term.
  if (opens && !closes && !Open_Phrase(parser)) return false;
  // A quote standing alone opens or closes a phrase without adding a word or a position.
  const bool only_quotes = (opens || closes) && token.text[0] == '\0';
  if (!only_quotes && !Take_Word(parser, token)) return false;
  if (closes && !opens) Close_Phrase(parser);
  return true;
}

bool Take_Tokens(Parser& parser, char* text) {
  for (char before = '\0';;) {
    text += std::strspn(text, " ");
    if (*text == '\0') return true;
    char* end = text + std::strcspn(text, " '");
    const char after = *end;
    *end = '\0';
    // An apostrophe behind a blank or another apostrophe ends no word, as it ends none for the indexer.
    if (end > text && !Take_Token(parser, {text, before, after})) return false;
    before = after;
    text = after == '\0' ? end : end + 1;
  }
}

}  // namespace

int Parse_Search_Words(char* text, QUERYREC* q) {
  Parser parser{q};
  // The counts in the record are only ever added to, so the caller must pass them as zero.
  if (std::strlen(text) > kMaxExpressionLength || !Prepare(text) || !Take_Tokens(parser, text)) return kErrFailure;
  if (q->nterm == 0 || parser.in_phrase || !Has_Members(parser)) return kErrFailure;
  q->ngroup = parser.group + 1;
  return Check_Query_Phrases(q);
}

int Check_Query_Phrases(const QUERYREC* q) {
  for (uint16_t i = 0; i < q->nphrase; ++i) {
    // Two or more positions with at most one stored word leave nothing to compare offsets with.
    if (q->phlen[i] > 1 && q->phrase[i].count <= 1) return kErrFailure;
  }
  return 0;
}
