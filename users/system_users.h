// USER.DAT and USER.PRF, in which the other programs of the news system keep their users and profiles. The tables are
// private segments that the caller frees, also after a failure. The answers are platform codes: a file that ends early
// gives kEndOfFile, one beyond the limits kInvalidData. A missing file is no error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

constexpr uint16_t kIndexedUsers = 250;  // in USER.PRF
constexpr uint16_t kSlotsPerKind = 16;

#pragma pack(push, 1)
// A user in USER.DAT.
struct USERDATREC {
  uint8_t in_use;
  uint8_t others[37];
  uint32_t feed_mask;
  uint8_t more_others[2];
};

// The index at the start of USER.PRF.
struct PRFRECORD {
  struct {
    int16_t profiles;
    uint32_t offset;  // of the first
  } user[kIndexedUsers];
};

struct USERENTRY {
  uint8_t others[35];
  uint32_t feed_mask;
  uint8_t more_others[22];
  int16_t profiles, with_bmpid, without_bmpid;
};

struct PRFSLOT {
  uint8_t attributes[2];
  uint16_t bmpid;  // 0xFFFF: none
  uint16_t reserved;
};

struct PRFTABLE {
  PRFSLOT with_bmpid[kSlotsPerKind], without_bmpid[kSlotsPerKind];
};
#pragma pack(pop)
static_assert(sizeof(USERDATREC) == 44 && offsetof(USERDATREC, feed_mask) == 38 && sizeof(PRFRECORD) == 1500);
static_assert(sizeof(USERENTRY) == 67 && sizeof(PRFTABLE) == 192);

constexpr uint16_t kOldUserDat = 0xFF02;

// *users becomes a segment of *count USERENTRY. kOldUserDat for a file of the older format.
uint16_t Load_User_Dat(uint16_t* count, uint16_t* users);

// Adds the profile counts to those entries; *profiles becomes a segment of `count` PRFTABLE.
uint16_t Load_User_Prf(uint16_t count, uint16_t users, uint16_t* profiles);
uint16_t GetPrfBmpid(uint16_t count, uint16_t users, uint16_t profiles, os::File* user_prf);

// Puts the first 32 bytes of the header into both halves of `header`. kInvalidParameter for the older format.
uint16_t Check_User_Dat(uint8_t* header);

// From position to position. A source that ends early is no error.
uint16_t cmCopyNBytes(os::File* dst, os::File* src, uint32_t bytes);
