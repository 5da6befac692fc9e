// The tickers in a story's text, as Cur_Feed writes them. They are kept out of the word index.
#pragma once

#include <cstdint>
#include <string_view>

// A word where it stands in the text.
struct TextWord {
  std::string_view text;
  char before;              // 0 at the start of the text
  char after;               // 0 at its end
  char previous_delimiter;  // the character behind the word before; 0 for the first word
};

// Carried from word to word of one story.
struct TickerScan {
  bool skip = false;  // the word is part of a ticker form
  int pending = 0;    // words that still belong to the last ticker
};

// Sets scan->skip for the word, and posts a ticker if text_tickers is set. 0 or kErrPackFull.
int Scan_For_Ticker(const TextWord& word, TickerScan* scan);
