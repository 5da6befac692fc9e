// The header that is stored with every story. The accessors hide whether it lies in the pack file or still in the
// header ring; they answer 0, kErrBadArgument for a story that is not stored, or the code of the failed transfer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/db_time.h"
#include "store/layout.h"
#include "store/story_address.h"

constexpr size_t kHeadlineBytes = 121;
constexpr size_t kProfileBitsBytes = kProfiles / 8;
constexpr size_t kLinkKeyBytes = 16;

#pragma pack(push, 1)
struct STORYHDR {
  DBTIME dbtime;
  char headline[kHeadlineBytes];  // may fill the field without a NUL
  uint8_t feed;
  uint8_t prfbits[kProfileBitsBytes];  // the profiles that the story matched
  uint32_t date;                       // yyyymmdd
  uint32_t story_key;
  uint32_t ref;
  uint32_t ref_key;
  uint8_t reserved[2];  // 0xFF
  uint8_t link_key[kLinkKeyBytes];
  ExtArea ext;
  LinkArea link;
};
#pragma pack(pop)
static_assert(sizeof(STORYHDR) == kStoryHeaderBytes && offsetof(STORYHDR, date) == 0x101);
static_assert(offsetof(STORYHDR, link_key) == 0x113 && offsetof(STORYHDR, link) == 0x133);

// The most headers that one call of a paging function delivers.
constexpr uint16_t kHeadersPerPage = 22;

bool Is_Stored(STORYADDR at);

// `with_ext`: a take chain that is still being gathered shows in the ext area. *out is all 0xFF after a failure.
int Get_Story_Header(uint16_t pack, uint16_t story, STORYHDR* out, uint16_t with_ext);

// The bytes of an ExtArea; the link table's answer comes before the stored one.
int Get_Story_Ext(uint16_t pack, uint16_t story, uint8_t* out);
int Put_Story_Ext(uint16_t pack, uint16_t story, const uint8_t* in);

// The bytes of a LinkArea.
int Get_Story_Link(uint16_t pack, uint16_t story, uint8_t* out);
int Put_Story_Link(uint16_t pack, uint16_t story, const uint8_t* in);

// Ties `rec`, which is about to be stored at `newer`, to the stored story that it replaces. Bad addresses are ignored.
void Link_Stories(STORYHDR* rec, STORYADDR older, STORYADDR newer);
