// Ticker symbols: their codes, and how each wire writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/text.h"

constexpr size_t kMaxSymbolLength = 5;

// The wires that write <ABC.N>, those that write (ABC.T), and those whose suffixes are single letters.
constexpr bool Has_Angle_Tickers(uint8_t feed) { return Is_One_Of(feed, 11, 40); }
constexpr bool Has_Round_Tickers(uint8_t feed) { return Is_One_Of(feed, 5, 6, 22, 25, 30); }
constexpr bool Has_Letter_Suffixes(uint8_t feed) { return Is_One_Of(feed, 5, 6) || (feed >= 22 && feed <= 35); }

// Upper-cases the ticker and answers its code: five characters, and above them the exchange of a suffix ".C", ".L",
// ".G", ".J" or ".O". 0 for no valid symbol. Some symbols share a code, and the stored indexes rely on that.
uint32_t Encode_Symbol(char* ticker);

// 1 to 5 for those letters, else 0.
uint8_t Exchange_Index(char c);

constexpr uint16_t kHomeExchange = 0, kUnknownExchange = 63;

// Rewrites a wire's suffix, in a buffer of at least two bytes, as an exchange letter and answers its index.
uint16_t Map_Exchange(uint8_t feed, char* suffix);

enum SymbolForm { kNoSymbol = 0, kPlainSymbol = 1, kSymbolWithSuffix = 2 };

// Whether a token behind the wire's opening bracket is a symbol. `next` is the character behind it.
int Is_Symbol_Token(const char* token, char next, uint16_t len, uint8_t feed);
