// The segments that another program of the news system creates and this library only reads, without a lock: the feeds,
// the users and the parent word. A uint16_t answer is a platform code; a segment too short for its layout is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/db_time.h"

constexpr char kFeedSegmentName[] = "\\SHAREMEM\\ZKBMF20";
constexpr char kUserFeedSegmentName[] = "\\SHAREMEM\\USERBMF";
constexpr char kUserProfileSegmentName[] = "\\SHAREMEM\\USERBMPID";
constexpr char kParentSegmentName[] = "\\sharemem\\dbparent.mem";

constexpr uint16_t kFeedSlots = 32;
constexpr uint16_t kFeedIds = 256;
constexpr uint8_t kNoFeedSlot = 0xFF;
constexpr uint16_t kUsers = 256;

// The feed segment is this head, followed by one SourceRecord per news source.
struct FeedSegment {
  uint8_t feed_tab[kFeedSlots];  // the feed id of each slot
  uint8_t feed_ids[kFeedSlots];  // the present assignment, which the database follows
  uint8_t others[0x804];
  uint32_t feed_names[kFeedIds];  // far pointers to two characters each
  uint8_t more_others[0x400];
};
static_assert(offsetof(FeedSegment, feed_names) == 0x844 && sizeof(FeedSegment) == 0x1044);

struct SourceRecord {
  uint8_t others[8];
  uint8_t subjx_table;  // 0xFF: none
  uint8_t more_others[167];
};
static_assert(sizeof(SourceRecord) == 176);

constexpr uint32_t kUserBmfOffset = 0x400;    // of kUsers feed masks
constexpr uint32_t kUserBmpidOffset = 0x800;  // of kProfiles owners

// Null until attached; never changed afterwards.
inline const uint8_t* feed_tab;
inline const uint32_t* feed_names_shm;
inline const SourceRecord* feed_recs_shm;
inline size_t num_feed_recs;
inline const uint32_t* user_bmf;
inline const uint16_t* user_bmpid;

uint16_t Get_Feed_Seg(uint16_t* handle);
uint16_t Attach_Feed_Seg(uint32_t unused);
uint16_t Init_News_Feeds();

// Without the feed segment no slot holds a feed.
uint8_t Feed_Index(uint8_t feed);  // its first slot, or kNoFeedSlot
uint8_t Feed_Code(uint8_t slot);
uint32_t Feed_Mask(uint8_t feed);
uint8_t Mask_Feed(uint32_t mask);  // the feed of the highest slot in the mask, or 0

// Only the process numbers 3 and 4 attach anything, and any other answers 0; the second form always attaches.
uint16_t Attach_User_Bms(uint16_t proc_no);
uint16_t Attach_User_Bms2(uint16_t unused, uint16_t handle, uint16_t also_unused);

// The parent word; 0 without its segment.
uint32_t Get_Db_Parent();
uint32_t Check_Db_Parent();
