#include "intake/word_cache.h"

#include <array>
#include <cstring>

#include "services/text.h"
#include "vocab/words.h"

namespace {

// A word is its own key, read as a number whose digits are the word characters without their case. None of them is 0,
// so no word has the key of an unused entry.
constexpr std::string_view kDigits = "&0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint64_t kBase = kDigits.size() + 1;
constexpr size_t kLongestCached = 12;  // the most such digits in 64 bits
constexpr WordKey kUncached = 0;

constexpr std::array<uint8_t, 256> kDigitValues = [] {
  std::array<uint8_t, 256> values{};
  for (int c = 0; c < 128; ++c) values[c] = kDigits.find(To_Upper(c)) + 1;
  return values;
}();

struct Entry {
  WordKey key;
  uint16_t id;
  uint8_t length;
  uint8_t coded[kLongestCached];  // a code is never longer than its word
};

constexpr unsigned kIndexBits = 17;
Entry entries[1 << kIndexBits];

Entry& Entry_For(WordKey key) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  return entries[key * kGoldenRatio >> (64 - kIndexBits)];
}

IndexForm Work_Out(std::string_view word) {
  static CodedWord coded;
  WordCopy copy(word);
  const int verdict = Check_Stop_Word(copy.text, ' ', ' ');
  if (verdict != kKeepWord) return {verdict == kDropWord ? kDroppedWord : Common_Word_Id(verdict), 0, coded.bytes};
  coded = Code_Word(copy.text);
  return {coded.core_id < 0 ? kWithoutId : uint16_t(coded.core_id), coded.length, coded.bytes};
}

}  // namespace

WordKey Key_Of_Word(std::string_view word) {
  if (word.size() > kLongestCached) return kUncached;
  WordKey key = 0;
  for (const uint8_t c : word) key = key * kBase + kDigitValues[c];
  __builtin_prefetch(&Entry_For(key));
  return key;
}

IndexForm Index_Form_Of(std::string_view word, WordKey key) {
  if (key == kUncached) return Work_Out(word);
  Entry& entry = Entry_For(key);
  if (entry.key != key) {
    const IndexForm form = Work_Out(word);
    entry = {key, form.id, form.length, {}};
    std::memcpy(entry.coded, form.coded, kLongestCached);
  }
  return {entry.id, entry.length, entry.coded};
}
