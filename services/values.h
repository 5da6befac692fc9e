// Small encodings and orders that several parts of the library share.
#pragma once

#include <cstdint>
#include <cstring>

// A story's name on its wire.
constexpr uint32_t Make_Story_Key(uint8_t feed, uint16_t seq) { return (uint32_t{seq} << 11) + feed; }
inline void Split_Story_Key(uint32_t key, uint8_t* feed, uint16_t* seq) {
  *feed = key;
  *seq = key >> 11;
}

constexpr uint32_t Make_Ref32(uint8_t low, uint16_t mid, uint8_t high) { return uint32_t{high} << 24 | mid << 8 | low; }
inline void Split_Ref32(uint32_t value, uint8_t* low, uint16_t* mid, uint8_t* high) {
  *low = value;
  *mid = value >> 8;
  *high = value >> 24;
}

// A day number from 1990, with months of 31 days; it wraps at 16 bits.
constexpr uint16_t Date_Code(uint32_t yyyymmdd) {
  return ((yyyymmdd / 10000 - 1990) * 12 + yyyymmdd % 10000 / 100) * 31 + yyyymmdd % 100;
}

// Dictionary order, by unsigned bytes.
inline int Cmp_Bytes(const uint8_t* a, const uint8_t* b, int len_a, int len_b) {
  for (int i = 0; i < len_a && i < len_b; ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
  }
  return len_a - len_b;
}

// Shorter strings first, equal lengths in dictionary order.
inline int Cmp_Len_Bytes(const uint8_t* a, const uint8_t* b, int len_a, int len_b) {
  return len_a != len_b ? len_a - len_b : Cmp_Bytes(a, b, len_a, len_b);
}

// -1, 0 or 1.
template <typename T>
constexpr int Three_Way(T a, T b) {
  return (a > b) - (a < b);
}

// Where the range from lo to hi lies from a key: -1 before it, 1 behind it, 0 around it.
constexpr int Range_Order(int lo, int hi, int key) { return key < lo ? 1 : key > hi ? -1 : 0; }

// In an ascending array: the index of the key, else of the last element below it, else -1.
int Bsearch_U16(uint16_t key, const uint16_t* array, uint16_t count);

// The index below `count` for which order(index) is 0, or -1. `order` is negative when the key lies before the entry.
template <typename Order>
int Bisect(int count, Order order) {
  for (int lo = 0, hi = count - 1; lo <= hi;) {
    const int mid = (lo + hi) / 2, side = order(mid);
    if (side == 0) return mid;
    if (side < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

// A value or record from bytes of any alignment, and back.
template <typename T>
T Load_Unaligned(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void Store_Unaligned(void* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}
