/*
 * Recognises ticker forms word by word. Scan_For_Ticker picks the form by Cur_Feed, and the
 * scanners set scan->skip for the words of a ticker and hand its text to Post_Ticker. One
 * TickerScan must go with the words of a story in text order, because a ticker may span several
 * words.
 */
#include "intake/text_tickers.h"

#include <algorithm>

#include "intake/field_postings.h"
#include "intake/story_state.h"
#include "services/text.h"
#include "vocab/symbols.h"

namespace {

int Post_Ticker(std::string_view ticker) {
  if (!text_tickers) return 0;
  char text[2 * kMaxSymbolLength + 1];
  Fill_Field(text, sizeof text, ticker);
  Upper_Case(text);
  return Add_Story_Sym(text, Cur_Feed);
}

// <ABC.N> and (ABC.T).
int Scan_Brackets(const TextWord& word, bool is_opened, char closing, TickerScan* scan) {
  int rc = 0;
  // If <ABC.N> counts as 2 words, ABC posts the whole ticker and leaves pending at 1, and N is
  // only skipped and brings it to 0.
  if (is_opened) scan->pending = Is_Symbol_Token(word.text.data(), word.after, word.text.size(), Cur_Feed);
  if (scan->pending > 0) {
    if (is_opened) {
      size_t length = word.text.size();
      while (word.text.data()[length] != closing) ++length;
      rc = Post_Ticker({word.text.data(), length});
    }
    --scan->pending;
    scan->skip = true;
  }
  if (word.previous_delimiter == closing) scan->skip = false;
  return rc;
}

// The first word of (NYSE:ABC), and the second.
template <typename... Labels>
bool Is_Label(const TextWord& word, Labels... labels) {
  return word.before == '(' && word.after == ':' && (word.text.starts_with(labels) || ...);
}

bool Is_Labelled_Ticker(const TextWord& word) {
  return word.previous_delimiter == ':' && word.after == ')' && word.text.size() <= kMaxSymbolLength &&
         std::ranges::all_of(word.text, Is_Upper);
}

int Scan_Exchange_Label(const TextWord& word, bool needs_space, TickerScan* scan) {
  // With needs_space, (NYSE: ABC) gives a ticker and (NYSE:ABC) does not, though the label is
  // skipped in both.
  const bool is_ticker = Is_Labelled_Ticker(word) && (!needs_space || Is_One_Of(word.before, ' ', '\n'));
  scan->skip = is_ticker || Is_Label(word, "AMEX", "NASDAQ", "NYSE");
  return is_ticker ? Post_Ticker(word.text) : 0;
}

}  // namespace

int Scan_For_Ticker(const TextWord& word, TickerScan* scan) {
  // Only in this branch does skip outlast a word: it stays set until the word before ended at '>'
  // or a new line clears it.
  if (Has_Angle_Tickers(Cur_Feed)) {
    const bool is_opened = word.previous_delimiter != '\0' && (word.previous_delimiter == '<' || word.before == '<');
    return Scan_Brackets(word, is_opened, '>', scan);
  }
  scan->skip = false;
  if (Has_Round_Tickers(Cur_Feed)) return Scan_Brackets(word, word.before == '(', ')', scan);
  if (Is_One_Of(Cur_Feed, 8, 28, 53, 54)) return Scan_Exchange_Label(word, false, scan);
  if (Is_One_Of(Cur_Feed, 9, 18, 27)) return Scan_Exchange_Label(word, true, scan);
  if (Cur_Feed == 3) scan->skip = Is_Label(word, "TICKER") || Is_Labelled_Ticker(word);
  return 0;
}
