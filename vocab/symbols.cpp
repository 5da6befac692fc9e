/*
 * Packs tickers into 32-bit codes and recognises them in wire text. Is_Symbol_Token judges a token
 * by what follows it, Map_Exchange turns a wire's suffix into a letter of kExchangeLetters, and
 * Encode_Symbol accepts those letters, except the blank, as a suffix. An exchange index is the
 * letter's position in that string; an unknown exchange is written as 'O' but answered as 63.
 */
#include "vocab/symbols.h"

#include <algorithm>
#include <string_view>

#include "vocab/tokens.h"

namespace {

using std::string_view;

constexpr string_view kExchangeLetters = " CLGJO";

uint16_t Angle_Wire_Exchange(string_view suffix) {
  // By exchange index.
  constexpr string_view kSuffixes[][11] = {{"A", "B", "C", "N", "O", "P", "W", "X", "MW", "PH", "TH"},
                                           {"K", "V", "M", "AL", "CN", "TO"},
                                           {"L"},
                                           {"D", "F", "H", "BE", "BM", "HA", "MU", "SG"},
                                           {"T"}};
  // The shorter rows are filled up with empty views, so an empty suffix would match index 1.
  // Map_Exchange therefore keeps it away from here.
  for (uint16_t index = 0; index < std::size(kSuffixes); ++index) {
    if (std::ranges::count(kSuffixes[index], suffix) > 0) return index;
  }
  return kUnknownExchange;
}

uint16_t Letter_Wire_Exchange(char letter) {
  const size_t index = string_view("XTUGJ").find(letter == 'M' ? 'T' : letter);
  return index == string_view::npos ? kUnknownExchange : index;
}

// `rest` follows the symbol.
template <typename Allowed>
SymbolForm Closing_Form(const char* rest, char bracket, int longest_suffix, Allowed is_allowed) {
  if (rest[0] == bracket) return kPlainSymbol;
  if (rest[0] != '.') return kNoSymbol;
  // Goes one step past the longest suffix to find the bracket: with a limit of 2, ".MW>" has it at
  // 3. `is_allowed` must refuse NUL, which keeps the reading within the text.
  for (int i = 1; i <= longest_suffix + 1; ++i) {
    if (rest[i] == bracket) return kSymbolWithSuffix;
    if (!is_allowed(rest[i])) break;
  }
  return kNoSymbol;
}

}  // namespace

uint32_t Encode_Symbol(char* ticker) {
  constexpr int kExchangeShift = 26;
  Upper_Case(ticker);
  const string_view text = ticker, base = text.substr(0, text.find('.'));
  if (base.empty() || base.size() > kMaxSymbolLength || !std::ranges::all_of(base, Is_Word_Char)) return 0;
  const uint32_t exchange = text.size() == base.size() + 2 ? Exchange_Index(text.back()) : 0;
  if (text != base && exchange == 0) return 0;

  uint32_t code = 0;
  for (size_t i = 0; i < kMaxSymbolLength; ++i) {
    // Letters count from 33 to 58 in base 32 and so run over into the place before: after two
    // characters, "AP" and "B0" both stand at 1104. The largest sum, for five times '&', is
    // 63861659, which still fits below the exchange at bit 26.
    code = code * 32 + (i >= base.size() ? 0 : base[i] == '&' ? 59 : base[i] - ' ');
  }
  return code + (exchange << kExchangeShift);
}

uint8_t Exchange_Index(char c) {
  const size_t index = kExchangeLetters.find(c);
  return index == string_view::npos ? 0 : index;
}

uint16_t Map_Exchange(uint8_t feed, char* suffix) {
  const string_view given = suffix;
  uint16_t index = kUnknownExchange;
  if (Has_Angle_Tickers(feed) && !given.empty()) index = Angle_Wire_Exchange(given);
  if (Has_Letter_Suffixes(feed) && given.size() == 1) index = Letter_Wire_Exchange(given[0]);
  suffix[0] = index == kUnknownExchange ? kExchangeLetters.back() : kExchangeLetters[index];
  suffix[1] = '\0';
  return index;
}

// The characters behind the token are read as well, so it has to point into the running text and
// not to a copy of the word.
int Is_Symbol_Token(const char* token, char next, uint16_t len, uint8_t feed) {
  if (len > kMaxSymbolLength || next == '\0') return kNoSymbol;
  if (Has_Angle_Tickers(feed) && std::all_of(token, token + len, Is_Letter)) {
    return Closing_Form(token + len, '>', 2, [](char c) { return c != '\0'; });
  }
  if (Has_Round_Tickers(feed) && std::all_of(token, token + len, Is_Upper)) {
    return Closing_Form(token + len, ')', 4, Is_Upper);
  }
  return kNoSymbol;
}
