/*
 * Bisects word lists in which an entry may leave out the beginning it shares with an earlier one.
 * Both searches run through Find_Word, which takes the order of the list as a template argument
 * and puts such entries together as it compares.
 */
#include "vocab/word_list.h"

#include <algorithm>
#include <cstring>

#include "services/values.h"
#include "vocab/word_code.h"

namespace {

template <auto Compare>
int Find_Word(const uint8_t* word, int len, uint16_t count, const uint8_t* text, const uint16_t* off) {
  const auto length_of = [&](int i) { return off[i + 1] - off[i]; };
  const auto shares = [&](int i) { return i > 0 && length_of(i) > 0 && text[off[i]] >= kFirstSharingMark; };
  return Bisect(count, [&](int i) {
    if (!shares(i)) return Compare(word, text + off[i], len, length_of(i));
    int full = i;
    while (shares(full)) --full;
    // A mark of 253 stands for 4 bytes: after a full entry "ABCDE", the entry 253 'X' means
    // "ABCDX". Only a word that has the whole shared part gets past the first comparison, so len -
    // shared is not negative.
    const int shared = std::min(257 - text[off[i]], length_of(full));
    if (const int side = Cmp_Bytes(word, text + off[full], std::min(len, shared), shared)) return side;
    return Compare(word + shared, text + off[i] + 1, len - shared, length_of(i) - 1);
  });
}

}  // namespace

int Find_Coded_Word(const uint8_t* word, uint16_t count, const uint8_t* text, const uint16_t* off) {
  return Find_Word<Cmp_Bytes>(word, std::strlen(reinterpret_cast<const char*>(word)), count, text, off);
}

int Find_Plain_Word(const uint8_t* word, int len, uint16_t count, const uint8_t* text, const uint16_t* off) {
  return len > int{kMaxWordLength} ? -1 : Find_Word<Cmp_Len_Bytes>(word, len, count, text, off);
}

bool Has_Sound_Offsets(uint16_t count, const uint16_t* off, uint32_t text_bytes) {
  // The last entry ends at off[count], so there are count + 1 offsets to check. Find_Word checks
  // no bounds itself and relies on this order.
  return std::is_sorted(off, off + count + 1) && off[count] <= text_bytes;
}
