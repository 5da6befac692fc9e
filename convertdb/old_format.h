// The previous database format, as far as the conversion reads it. Its files have the present names and lie in one
// directory; config.np and prfinfo.dat have the present layout, and curperm.np starts with the current pack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/layout.h"
#include "store/story_header.h"

constexpr uint8_t kOldVersion = 5;
constexpr uint16_t kOldPackStories = 4096;
constexpr uint16_t kOldSegments = 65;
constexpr uint16_t kOldMaxRecordBytes = 0x8000;

// A story's value in the name index is its sequence number times this, and something less.
constexpr uint32_t kOldValuePerSeq = 1000;

#pragma pack(push, 2)
struct OldPackHeader {
  uint8_t state;  // not 0: the pack is not to be read
  uint8_t unused1;
  uint32_t hdl_off;  // of the headlines, within the pack's region
  uint32_t txt_off;  // of the text segments
  uint16_t stor;
  uint8_t unused2[540];
  uint8_t tmp_bm[kOldPackStories / 8];
  uint16_t nseg;
  uint16_t seg_first[kOldSegments];
};
#pragma pack(pop)
static_assert(sizeof(OldPackHeader) == 1196 && offsetof(OldPackHeader, tmp_bm) == 552);

struct OldHeadline {
  DBTIME dbtime;
  char headline[kHeadlineBytes];
  uint8_t feed;
  uint8_t prfbits[kProfileBitsBytes];
};
static_assert(sizeof(OldHeadline) == 257);

// It starts with a slot table of kOldPackStories + 1 entries, which works like the present one.
constexpr uint32_t kOldPackBytes = 0x3C3002;
constexpr uint16_t Old_Pack_File(uint16_t pack) { return kPackFile + pack % kPackFiles; }
constexpr uint64_t Old_Pack_Offset(uint16_t pack) { return uint64_t{kOldPackBytes} * (pack / kPackFiles); }

// That of the current pack holds one 32-bit value per story, that of any other NAMEREC records of value and story.
constexpr uint32_t Old_Name_Offset(uint16_t pack) { return pack * kOldPackStories * kNameRecordBytes; }
