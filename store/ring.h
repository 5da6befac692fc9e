// The ring of packs: one database per process. Only a rollover changes these, under the ring lock (store/locks.h).
#pragma once

#include <cstdint>

constexpr uint16_t kMinPacks = 4;
constexpr uint16_t kMaxPacks = 128;

inline uint16_t num_packs;
inline uint16_t cur_pack;     // the one being filled
inline uint16_t oldest_pack;  // the oldest that holds stories
inline uint16_t next_pack;    // the one that the next rollover reuses

// The code of a rollover that failed after it had begun to convert the current pack's tables, else 0. From then on
// nothing can be added or saved and the current pack is not searched: the database has to be opened anew.
inline int rollover_error;

// As it stands at the start of curperm.np.
struct RingPosition {
  uint16_t cur_pack;
  uint16_t oldest_pack;
};

inline uint16_t Pack_After(uint16_t pack, unsigned steps = 1) { return (pack + steps) % num_packs; }
inline uint16_t Pack_Before(uint16_t pack, unsigned steps = 1) {
  return (pack + num_packs - steps % num_packs) % num_packs;
}

// The steps forward from one pack to another.
inline uint16_t Ring_Distance(uint16_t from, uint16_t to) { return Pack_Before(to, from); }

// A pack bitmap has one bit per pack. So has the row in which a dictionary entry records the packs that hold it.
using PackBitmap = uint8_t[kMaxPacks / 8];
inline uint16_t Pack_Bitmap_Bytes() { return (num_packs + 7) / 8; }
