// The words and tickers of the sample: English for the most frequent words, and made-up ones for the long tail.
#pragma once

#include <cstdint>
#include <string>

#include "tools/sample/random.h"

namespace sample {

// In small letters; rank 0 is the most frequent.
std::string Word_At(uint32_t rank);

// With the frequencies of news text: a few words make up half of it, and most words are met once or twice.
uint32_t Draw_Word_Rank(Random& random);

// Three or four capitals.
std::string Ticker_At(uint32_t rank);

}  // namespace sample
