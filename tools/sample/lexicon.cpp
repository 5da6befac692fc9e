/*
 * Turns ranks into words and tickers by arithmetic alone, so a rank gives the same string on each
 * call and no table of the long tail is needed. Only the drawing of a rank uses random numbers: it
 * picks an octave by weight and then a rank evenly within it.
 */
#include "tools/sample/lexicon.h"

#include <numeric>
#include <string_view>

namespace sample {
namespace {

// clang-format off
constexpr std::string_view kEnglish[] = {
    "the", "of", "to", "and", "in", "a", "said", "for", "it", "on", "is", "its", "that", "from", "will", "by", "be", "at",
    "with", "year", "was", "has", "billion", "net", "company", "as", "an", "bank", "would", "not", "share", "loss", "new",
    "market", "which", "are", "have", "but", "last", "price", "trade", "this", "one", "stock", "oil", "profit", "had",
    "or", "sale", "about", "also", "were", "two", "up", "quarter", "been", "rate", "group", "they", "government", "first",
    "than", "more", "other", "offer", "official", "dollar", "debt", "interest", "after", "month", "export", "week",
    "plan", "agreement", "exchange", "board", "three", "issue", "tax", "foreign", "dividend", "record", "bond", "report",
    "industry", "production", "growth", "unit", "president", "increase", "world", "capital", "analyst", "credit", "cash",
    "wheat", "merger", "budget", "strike", "harvest", "tariff"};

constexpr std::string_view kSyllables[] = {
    "ba", "ber", "cal", "con", "da", "den", "dis", "fa", "fer", "gal", "gor", "har", "in", "la", "len", "li", "ma", "men",
    "mor", "na", "nor", "pa", "per", "pro", "ra", "re", "ri", "sa", "ser", "sto", "ta", "ter", "tra", "va", "ven", "wil"};
constexpr std::string_view kEndings[] = {"t", "n", "nt", "r", "l", "ck", "tion", "m", "st", "nd", "x", "rt", "p"};
// clang-format on

// Of the ranks from 2^n - 1 on.
constexpr uint32_t kOctaveWeights[] = {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 12, 8, 4, 2, 1};

}  // namespace

std::string Word_At(uint32_t rank) {
  if (rank < std::size(kEnglish)) return std::string(kEnglish[rank]);
  std::string word;
  // The made-up word spells the rank in mixed base, lowest digit first: 500 / 13 = 38 leaves 6 for
  // \"tion\", 38 gives digit 2, \"cal\", then 1, \"ber\", and so \"calbertion\".
  for (uint32_t rest = rank / std::size(kEndings); rest > 0; rest /= std::size(kSyllables)) {
    word += kSyllables[rest % std::size(kSyllables)];
  }
  return word += kEndings[rank % std::size(kEndings)];
}

uint32_t Draw_Word_Rank(Random& random) {
  constexpr uint32_t kTotal = std::accumulate(std::begin(kOctaveWeights), std::end(kOctaveWeights), 0u);
  uint32_t octave = 0;
  // The draw is below the sum of the weights, so the walk ends inside the table. A draw of 200
  // passes twelve weights of 16, leaves 8, and stops at octave 12, ranks 4095 to 8190.
  for (uint32_t draw = random.Below(kTotal); draw >= kOctaveWeights[octave];) draw -= kOctaveWeights[octave++];
  return random.In_Octave(octave);
}

std::string Ticker_At(uint32_t rank) {
  constexpr uint32_t kLetters = 26, kScatter = 7919;
  std::string ticker;
  // The factor has no divisor in common with 26, so tickers of one length do not repeat below rank
  // 26^3. Rank 0 gives 7919 and \"PSL\"; rank 1 gives 15838 and, with a fourth letter, \"ELXA\".
  for (uint32_t rest = (rank + 1) * kScatter; ticker.size() < 3 + rank % 2; rest /= kLetters) {
    ticker += char('A' + rest % kLetters);
  }
  return ticker;
}

}  // namespace sample
