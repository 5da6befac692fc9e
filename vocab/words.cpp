/*
 * Decides which words of a text are indexed, and in what form. Check_Stop_Word puts a token in
 * capitals and then drops it, keeps it or answers the code of a common word; Code_Word, which
 * needs those capitals, stems and compresses a word and looks for it among the core words.
 * Index_Core_Words has to run after the core list is in place, because Code_Word takes its search
 * range from core_starts.
 */
#include "vocab/words.h"

#include <algorithm>
#include <string_view>

#include "services/text.h"
#include "vocab/stemmer.h"
#include "vocab/word_list.h"

namespace {

using std::string_view;

constexpr string_view kContractionStems[] = {"AIN",  "AREN",  "CAN", "COULDN",  "DIDN", "DOESN", "DON", "HADN",
                                             "HASN", "HAVEN", "ISN", "SHOULDN", "WASN", "WEREN", "WON", "WOULDN"};

constexpr string_view kStopWords[] = {
    "A",    "AM",   "AND",   "ARE", "BE",   "BEEN",  "BUT",  "BY",     "COULD", "DID",   "DO",   "DOES",  "HAD",
    "HAS",  "HAVE", "HE",    "HER", "HIM",  "HIS",   "I",    "IF",     "IS",    "IT",    "ITS",  "MAYBE", "OR",
    "OUR",  "S",    "SAID",  "SAY", "SAYS", "SHALL", "SHE",  "SHOULD", "THE",   "THEIR", "THEM", "THERE", "THESE",
    "THEY", "THIS", "THOSE", "TO",  "WAS",  "WE",    "WERE", "WOULD",  "YOU",   "YOUR"};

struct CommonWord {
  string_view text;
  int code;  // stored in the indexes
};
constexpr CommonWord kCommonWords[] = {
    {"ABOUT", 0},    {"AFTER", 1},    {"ALL", 2},     {"ALSO", 3},     {"AN", 4},       {"ANOTHER", 5}, {"ANY", 6},
    {"AS", 7},       {"AT", 8},       {"BECAUSE", 9}, {"BEFORE", 10},  {"BETWEEN", 11}, {"BOTH", 12},   {"CAN", 44},
    {"FOR", 13},     {"FROM", 14},    {"HOW", 15},    {"HOWEVER", 16}, {"IN", 17},      {"INTO", 18},   {"JUST", 45},
    {"MANY", 19},    {"MUCH", 20},    {"NOW", 46},    {"OF", 21},      {"ON", 22},      {"ONLY", 23},   {"ONTO", 24},
    {"SEVERAL", 25}, {"SINCE", 26},   {"SO", 27},     {"SOME", 28},    {"SUCH", 29},    {"THAN", 30},   {"THAT", 31},
    {"THEN", 32},    {"THROUGH", 33}, {"UNDER", 47},  {"VERY", 34},    {"WELL", 48},    {"WHAT", 35},   {"WHEN", 36},
    {"WHERE", 37},   {"WHETHER", 38}, {"WHICH", 39},  {"WHILE", 40},   {"WHO", 41},     {"WHY", 42},    {"WITH", 43}};

// The lists are searched by halving, so a new entry must go in at its sorted place, or the build
// stops here.
static_assert(std::ranges::is_sorted(kContractionStems) && std::ranges::is_sorted(kStopWords));
static_assert(std::ranges::is_sorted(kCommonWords, {}, &CommonWord::text));

// Slot b holds the first full entry that begins with b or a higher byte, and slot 256 closes the
// range of 255. With entries that begin with 1, 1 and 3, slots 0 and 1 hold 0, slots 2 and 3 hold
// 2, and the rest hold 3.
uint16_t core_starts[UINT8_MAX + 2];

bool All_Digits(string_view text) { return std::ranges::all_of(text, Is_Digit); }

// A piece of a price, an amount or a time of day, or a number too short or too long to be a name.
bool Is_Dropped_Number(string_view token, char before, char after) {
  if (token.empty() || !Is_Digit(token[0])) return false;
  // Single digits leave here, so the lines below can read token[1].
  if (Is_One_Of(before, '.', '$') || token.size() == 1 || token.size() > 5) return true;
  if (token.size() == 2 && Is_Digit(token[1])) return true;
  if (before == ',' && token.back() == 'M') return true;
  // "10:30AM" arrives in two tokens, and this drops the "30AM".
  if (before == ':' && Is_Digit(token[1]) && Is_One_Of(token.substr(2, 2), "AM", "PM")) return true;
  // "747" is kept when it stands alone, but a year in front of a comma, as in "1987,", is dropped
  // with the amounts.
  return All_Digits(token) && (before == ',' || Is_One_Of(after, '.', ','));
}

}  // namespace

void Index_Core_Words() {
  std::ranges::fill(core_starts, core_count);
  for (unsigned id = 0, byte = 0; id < core_count; ++id) {
    // A sharing entry begins with its mark and not with its own first byte, so it is left in the
    // range of the full entry before it. Each range thus starts with a full entry, which Find_Word
    // needs to read the ones behind it.
    if (core_off[id] == core_off[id + 1] || core_text[core_off[id]] >= kFirstSharingMark) continue;
    while (byte <= core_text[core_off[id]]) core_starts[byte++] = id;
  }
}

int Is_Number_Word(const char* word, int len, int mode) {
  const string_view token(word, len);
  if (std::ranges::none_of(token, Is_Digit) || Is_One_Of(token, "1st", "2nd", "3rd", "4th")) return 0;
  // Three or more digits with a capital behind them, such as "100A", count in every mode; "B52"
  // does not under kDigitsWithoutCapitals.
  if (len >= 4 && Is_Upper(token.back()) && All_Digits(token.substr(0, len - 1))) return 1;
  return mode != kDigitsWithoutCapitals || std::ranges::none_of(token, Is_Upper);
}

int Check_Stop_Word(char* word, char before, char after) {
  const string_view token = word;
  // Tested before the word is put in capitals, so "SUBJECT:" is dropped here and "Subject:" is
  // not.
  if (after == ':' && Is_One_Of(token, "SUBJECT", "TICKER")) return kDropWord;
  Upper_Case(word);
  if (before == '\'' && Is_One_Of(token, "T", "RE", "LL")) return kDropWord;

  char stem_text[kMaxWordLength + 1];
  Stem_Word(word, stem_text);
  const string_view stem = stem_text;
  // Must come before the common words, as CAN is in both lists: in "CAN'T" it is dropped, and
  // elsewhere it gets its code.
  if (after == '\'' && std::ranges::binary_search(kContractionStems, stem)) return kDropWord;
  if (std::ranges::binary_search(kStopWords, stem)) return kDropWord;
  const CommonWord* common = std::ranges::lower_bound(kCommonWords, stem, {}, &CommonWord::text);
  // The complement makes each code negative, even 0: ABOUT answers -1, and CAN, with code 44,
  // answers -45.
  if (common != std::end(kCommonWords) && common->text == stem) return ~common->code;

  const bool is_version_tag = token.size() == 5 && token[0] == 'V' && All_Digits(token.substr(1));
  return Is_Dropped_Number(token, before, after) || is_version_tag || token == "&" ? kDropWord : kKeepWord;
}

CodedWord Code_Word(const char* word) {
  char stem[kMaxWordLength + 1];
  Stem_Word(word, stem);
  CodedWord coded;
  coded.length = Compress_Word(stem, coded.bytes) - coded.bytes;
  const uint16_t first = core_starts[coded.bytes[0]], count = core_starts[coded.bytes[0] + 1] - first;
  const int found = Find_Coded_Word(coded.bytes, count, core_text, core_off + first);
  // The search counts from `first`, so a hit is moved to its place in the whole list, while a miss
  // stays negative.
  coded.core_id = found < 0 ? found : first + found;
  return coded;
}
