/*
 * Combines, counts and searches bitmaps held as plain bytes. The binary operations and Bm_Not
 * share Combine, which works through eight bytes at a time and then the odd bytes at the end;
 * Bm_Count does likewise. The searches go byte by byte, masking the first byte so that bits on the
 * wrong side of the start are not found.
 */
#include "services/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "records and bitmaps are used as they lie in the files");

namespace {

using Word = uint64_t;

Word Load_Word(const uint8_t* bytes) {
  Word word;
  // Copying allows a bitmap to start at any address, aligned or not.
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

template <typename Operation>
void Combine(uint8_t* dst, const uint8_t* src, size_t n, Operation operation) {
  size_t i = 0;
  // With n at 20, this handles two words and the loop below the last 4 bytes. Each word is loaded
  // before it is stored, so dst and src may be the same, as in Bm_Not.
  for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
    const Word word = operation(Load_Word(dst + i), Load_Word(src + i));
    std::memcpy(dst + i, &word, sizeof word);
  }
  for (; i < n; ++i) dst[i] = operation(dst[i], src[i]);
}

}  // namespace

void Bm_And(uint8_t* dst, const uint8_t* src, uint16_t n) {
  Combine(dst, src, n, [](Word a, Word b) { return a & b; });
}

void Bm_Or(uint8_t* dst, const uint8_t* src, uint16_t n) {
  Combine(dst, src, n, [](Word a, Word b) { return a | b; });
}

void Bm_Xor(uint8_t* dst, const uint8_t* src, uint16_t n) {
  Combine(dst, src, n, [](Word a, Word b) { return a ^ b; });
}

void Bm_AndNot(uint8_t* dst, const uint8_t* src, uint16_t n) {
  Combine(dst, src, n, [](Word a, Word b) { return a & ~b; });
}

void Bm_Not(uint8_t* bits, uint16_t n) {
  Combine(bits, bits, n, [](Word a, Word) { return ~a; });
}

void Bm_Clear(uint8_t* bits, uint16_t n) { std::memset(bits, 0, n); }

void Bm_Fill(uint8_t* bits, uint16_t n) { std::memset(bits, 0xFF, n); }

void Bm_Copy(uint8_t* dst, const uint8_t* src, uint16_t n) { std::memcpy(dst, src, n); }

uint16_t Bm_Count(const uint8_t* bits, uint16_t n) {
  unsigned count = 0;
  size_t i = 0;
  for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
    if (const Word word = Load_Word(bits + i)) count += std::popcount(word);
  }
  for (; i < n; ++i) count += std::popcount(bits[i]);
  return count;
}

void Bm_Range(uint8_t* bitmap, uint16_t first, uint16_t last) {
  Bm_Clear(bitmap);
  // After this cut, a first story beyond the bitmap lies above last and gives an empty result.
  last = std::min<uint16_t>(last, kBitmapBits - 1);
  if (first > last) return;
  Bm_Fill(bitmap + first / 8, last / 8 - first / 8 + 1);
  // For 10 to 20, bytes 1 and 2 were filled; the masks 0xFC and 0x1F leave bits 10 to 15 and 16 to
  // 20. Within a single byte both masks apply.
  bitmap[first / 8] &= 0xFF << first % 8;
  bitmap[last / 8] &= 0xFF >> (7 - last % 8);
}

void Bm_Summary(const uint8_t* bitmap, BMSUM* out) {
  static_assert(kChunkStories / 8 == 2 * sizeof(Word));
  *out = {Bm_Count(bitmap), {}};
  // One chunk is 16 bytes, so story 300 sets chunk bit 2.
  for (unsigned chunk = 0; chunk < kBitmapBits / kChunkStories; ++chunk, bitmap += 2 * sizeof(Word)) {
    if (Load_Word(bitmap) | Load_Word(bitmap + sizeof(Word))) Set_Bit(out->chunks, chunk);
  }
}

uint16_t Bm_Rank(const uint8_t* bits, uint16_t pos, uint8_t inclusive) {
  const unsigned below = (1u << (pos % 8 + (inclusive != 0))) - 1;
  // With nothing to count in the last byte it is not read, so pos may equal the bitmap's size in
  // bits.
  return Bm_Count(bits, pos / 8) + (below ? std::popcount(bits[pos / 8] & below) : 0);
}

uint16_t Bm_Next_Set(const uint8_t* bits, uint16_t nbytes, uint16_t from) {
  unsigned wanted = 0xFFu << from % 8;
  for (unsigned i = from / 8; i < nbytes; ++i, wanted = 0xFF) {
    if (const unsigned found = bits[i] & wanted) return i * 8 + std::countr_zero(found);
  }
  return kNone;
}

uint16_t Bm_Prev_Set(const uint8_t* bits, uint16_t, uint16_t from) {
  // The size is not looked at, so `from` must lie inside the bitmap. For 10 the mask is 0x07, bits
  // 8 to 10.
  unsigned wanted = 0xFFu >> (7 - from % 8);
  for (int i = from / 8; i >= 0; --i, wanted = 0xFF) {
    if (const unsigned found = bits[i] & wanted) return i * 8 + std::bit_width(found) - 1;
  }
  return kNone;
}
