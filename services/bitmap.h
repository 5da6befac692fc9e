// Bitmaps. Bit n is the value 1 << (n % 8) of byte n / 8; in a story bitmap it stands for story n of one pack.
#pragma once

#include <cstdint>

constexpr uint16_t kBitmapBytes = 1024;
constexpr uint16_t kBitmapBits = kBitmapBytes * 8;
constexpr uint16_t kChunkStories = 128;

// What a search for a 16-bit number answers when there is none, and what an unused 16-bit entry holds.
constexpr uint16_t kNone = 0xFFFF;

using StoryBitmap = uint8_t[kBitmapBytes];

// The summary of a story bitmap.
struct BMSUM {
  uint16_t count;     // set bits
  uint8_t chunks[8];  // bit c: one of the stories 128c to 128c + 127 is set
};
static_assert(sizeof(BMSUM) == 10);

inline bool Test_Bit(const uint8_t* bits, unsigned n) { return bits[n >> 3] >> (n & 7) & 1; }
inline void Set_Bit(uint8_t* bits, unsigned n) { bits[n >> 3] |= 1 << (n & 7); }
inline void Clear_Bit(uint8_t* bits, unsigned n) { bits[n >> 3] &= ~(1 << (n & 7)); }
inline void Put_Bit(uint8_t* bits, unsigned n, bool on) { on ? Set_Bit(bits, n) : Clear_Bit(bits, n); }

// dst = dst <op> src over n bytes.
void Bm_And(uint8_t* dst, const uint8_t* src, uint16_t n = kBitmapBytes);
void Bm_Or(uint8_t* dst, const uint8_t* src, uint16_t n = kBitmapBytes);
void Bm_Xor(uint8_t* dst, const uint8_t* src, uint16_t n = kBitmapBytes);
void Bm_AndNot(uint8_t* dst, const uint8_t* src, uint16_t n = kBitmapBytes);
void Bm_Not(uint8_t* bits, uint16_t n = kBitmapBytes);
void Bm_Clear(uint8_t* bits, uint16_t n = kBitmapBytes);
void Bm_Fill(uint8_t* bits, uint16_t n = kBitmapBytes);
void Bm_Copy(uint8_t* dst, const uint8_t* src, uint16_t n = kBitmapBytes);

uint16_t Bm_Count(const uint8_t* bits, uint16_t n = kBitmapBytes);

// The story bitmap of exactly the stories first to last; empty when first lies above last.
void Bm_Range(uint8_t* bitmap, uint16_t first, uint16_t last);

void Bm_Summary(const uint8_t* bitmap, BMSUM* out);

// The set bits below `pos`, and `pos` itself if `inclusive`.
uint16_t Bm_Rank(const uint8_t* bits, uint16_t pos, uint8_t inclusive);

// The nearest set bit at or after, or at or before, `from`; else kNone.
uint16_t Bm_Next_Set(const uint8_t* bits, uint16_t nbytes, uint16_t from);
uint16_t Bm_Prev_Set(const uint8_t* bits, uint16_t nbytes, uint16_t from);

// Calls visit(n) for every set bit, in ascending order.
template <typename Visit>
void For_Each_Bit(const uint8_t* bits, uint16_t nbytes, Visit visit) {
  for (uint16_t n = Bm_Next_Set(bits, nbytes, 0); n != kNone; n = Bm_Next_Set(bits, nbytes, n + 1)) visit(n);
}
