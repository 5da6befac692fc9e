/*
 * Cuts the text into words and takes them through a chain of tests to a posting. Index_Story_Words
 * collects batches with Advance; Take_Word then drops overlong words, marker lines, ticker forms
 * and numbers, and Post_Word posts what the word cache and the context leave. Pass carries
 * position, line and ticker state onwards, so the words must be taken in text order.
 */
#include "intake/word_indexer.h"

#include <span>

#include "intake/marker_lines.h"
#include "intake/story_state.h"
#include "intake/text_tickers.h"
#include "intake/word_cache.h"
#include "intake/word_postings.h"
#include "store/config.h"
#include "vocab/tokens.h"
#include "vocab/words.h"

namespace {

// The column heads of a price table.
constexpr uint16_t kFirstHeadLine = 2, kLastHeadLine = 7;

struct Token : TextWord {
  WordKey key;
  uint8_t begins_line;
};

struct Pass {
  uint16_t position = 0;
  uint16_t line = 0;  // counts only lines with a word
  bool in_marker_line = false;
  TickerScan tickers;
};

void Begin_Line(const TextWord& word, Pass* pass) {
  pass->tickers.skip = false;
  ++pass->line;
  if (word.previous_delimiter == '\0') return;  // the first line is always text
  // no_scan 1 shuts off the lines after the first, which has returned above with in_marker_line
  // still false.
  pass->in_marker_line = no_scan == 1 || Is_Wire_Marker_Line(word.text.data(), word.before) ||
                         (stpa_subject && pass->line >= kFirstHeadLine && pass->line <= kLastHeadLine);
}

// The cached form knows nothing of the neighbours, so the tests that need them run here for each
// occurrence.
bool Is_Dropped_By_Context(const TextWord& word) {
  if (!May_Drop_By_Context(word.text[0], word.before, word.after)) return false;
  return Check_Stop_Word(WordCopy(word.text).text, word.before, word.after) == kDropWord;
}

int Post_Word(const Token& word, uint16_t position) {
  const IndexForm form = Index_Form_Of(word.text, word.key);
  if (form.id == kDroppedWord || Is_Dropped_By_Context(word)) return 0;
  if (form.id != kWithoutId) return Add_Core_Ref(form.id, position);
  return Add_Lg_Ref(form.coded, form.length, position, dump_words ? WordCopy(word.text).text : "");
}

int Take_Word(const Token& word, Pass* pass) {
  // Counts before any test, so a dropped word leaves a gap: if the second of three is dropped, the
  // others stand at 0 and 2.
  const uint16_t position = pass->position++;
  if (word.text.size() > kMaxWordLength) return 0;
  if (word.begins_line) Begin_Line(word, pass);
  if (pass->in_marker_line) return 0;
  if (const int rc = Scan_For_Ticker(word, &pass->tickers); rc != 0 || pass->tickers.skip) return rc;
  if (story_class != kNoNumberTest && Is_Number_Word(word.text.data(), word.text.size(), story_class)) return 0;
  return Post_Word(word, position);
}

// Turns the token into the one behind it. False when none begins before `end`.
bool Advance(Token& word, const char* text, const char* end) {
  const char* start;
  // Must come before Next_Token, which overwrites word.after.
  word.previous_delimiter = word.after;
  const size_t characters = Next_Token(word.text.data() + word.text.size(), &word.after, &start, &word.begins_line);
  word.text = {start, characters};
  word.before = start > text ? start[-1] : '\0';
  word.key = Key_Of_Word(word.text);
  return characters > 0 && start < end;
}

}  // namespace

int Index_Story_Words(const char* text, uint16_t length) {
  constexpr size_t kWordsAhead = 32;
  Pass pass;
  Token last{{{text, 0}, '\0', '\0', '\0'}, 0, 0}, batch[kWordsAhead];
  for (size_t count = kWordsAhead; count == kWordsAhead;) {
    // Key_Of_Word in Advance starts the fetch of a cache entry, and the batch gives it time to
    // arrive. 70 words come as 32, 32 and 6; the short batch ends the loop.
    for (count = 0; count < kWordsAhead && Advance(last, text, text + length);) batch[count++] = last;
    for (const Token& word : std::span(batch, count)) {
      if (const int rc = Take_Word(word, &pass)) return rc;
    }
  }
  return 0;
}
