#include "intake/word_indexer.h"

#include <cstring>

#include "intake/marker_lines.h"
#include "intake/story_state.h"
#include "intake/text_tickers.h"
#include "intake/word_postings.h"
#include "vocab/tokens.h"
#include "vocab/words.h"

namespace {

// The column heads of a price table.
constexpr uint16_t kFirstHeadLine = 2, kLastHeadLine = 7;

struct Pass {
  uint16_t line = 0;  // counts only lines with a word
  bool in_marker_line = false;
  TickerScan tickers;
};

void Begin_Line(const TextWord& word, Pass* pass) {
  pass->tickers.skip = false;
  ++pass->line;
  if (word.previous_delimiter == '\0') return;  // the first line is always text
  pass->in_marker_line = no_scan == 1 || Is_Wire_Marker_Line(word.text.data(), word.before) ||
                         (stpa_subject && pass->line >= kFirstHeadLine && pass->line <= kLastHeadLine);
}

int Post_Word(const TextWord& word, uint16_t position) {
  char plain[kMaxWordLength + 1], upper[kMaxWordLength + 1];
  plain[word.text.copy(plain, kMaxWordLength)] = '\0';
  std::strcpy(upper, plain);
  const int verdict = Check_Stop_Word(upper, word.before, word.after);
  if (verdict == kDropWord) return 0;
  if (verdict < 0) return Add_Core_Ref(Common_Word_Id(verdict), position);
  const CodedWord coded = Code_Word(upper);
  return coded.core_id >= 0 ? Add_Core_Ref(coded.core_id, position)
                            : Add_Lg_Ref(coded.bytes, coded.length, position, plain);
}

int Take_Word(const TextWord& word, uint16_t position, bool begins_line, Pass* pass) {
  if (word.text.size() > kMaxWordLength) return 0;
  if (begins_line) Begin_Line(word, pass);
  if (pass->in_marker_line) return 0;
  if (const int rc = Scan_For_Ticker(word, &pass->tickers); rc != 0 || pass->tickers.skip) return rc;
  if (story_class != kNoNumberTest && Is_Number_Word(word.text.data(), word.text.size(), story_class)) return 0;
  return Post_Word(word, position);
}

}  // namespace

int Index_Story_Words(const char* text, uint16_t length) {
  Pass pass;
  TextWord word{{text, 0}, '\0', '\0', '\0'};
  for (uint16_t position = 0;; ++position) {
    const char* start;
    uint8_t saw_newline;
    word.previous_delimiter = word.after;
    const size_t characters = Next_Token(word.text.data() + word.text.size(), &word.after, &start, &saw_newline);
    if (characters == 0 || start >= text + length) return 0;
    word.text = {start, characters};
    word.before = start > text ? start[-1] : '\0';
    if (const int rc = Take_Word(word, position, saw_newline, &pass)) return rc;
  }
}
