/*
 * Attaches segments by name and publishes typed pointers into them, which the feed lookups then
 * use. Attach_Feed_Seg must succeed before slots and masks mean anything; until then the lookups
 * answer their "none" values.
 */
#include "services/shared_segments.h"

#include <algorithm>
#include <bit>

#include "services/segments.h"

namespace {

// *out is set only once the whole array is known to fit, so a failure leaves the caller's pointer
// as it was.
template <typename T>
uint16_t Attach_Array(const char* name, uint32_t offset, uint32_t count, const T** out) {
  uint16_t handle;
  if (const uint16_t rc = Get_Shr_Seg(name, &handle)) return rc;
  const T* array = Seg_Array<T>(handle, offset, count);
  if (!array) return os::kInvalidAddress;
  *out = array;
  return os::kOk;
}

}  // namespace

uint16_t Get_Feed_Seg(uint16_t* handle) { return Get_Shr_Seg(kFeedSegmentName, handle); }

uint16_t Attach_Feed_Seg(uint32_t) {
  uint16_t handle;
  if (const uint16_t rc = Get_Feed_Seg(&handle)) return rc;
  if (feed_tab) return os::kOk;
  const FeedSegment* head = Seg_Array<FeedSegment>(handle, 0, 1);
  if (!head) return os::kInvalidAddress;
  feed_tab = head->feed_tab;
  feed_names_shm = head->feed_names;
  feed_recs_shm = reinterpret_cast<const SourceRecord*>(head + 1);
  // What follows the head is counted in whole records: 400 bytes behind it make 2 records of 176,
  // and the last 48 are ignored.
  num_feed_recs = (os::Segment_Bytes(handle).size() - sizeof *head) / sizeof(SourceRecord);
  return os::kOk;
}

uint16_t Init_News_Feeds() { return Attach_Feed_Seg(0); }

uint8_t Feed_Index(uint8_t feed) {
  if (!feed_tab) return kNoFeedSlot;
  // std::find answers the end when the feed is absent, which gives slot 32.
  const auto slot = std::find(feed_tab, feed_tab + kFeedSlots, feed) - feed_tab;
  return slot < kFeedSlots ? slot : kNoFeedSlot;
}

uint8_t Feed_Code(uint8_t slot) { return feed_tab && slot < kFeedSlots ? feed_tab[slot] : 0; }

uint32_t Feed_Mask(uint8_t feed) {
  const uint8_t slot = Feed_Index(feed);
  return slot < kFeedSlots ? 1u << slot : 0;
}

// The highest set bit picks the slot: mask 0b1010 has width 4, hence slot 3. Zero is caught first,
// as it has no such bit.
uint8_t Mask_Feed(uint32_t mask) { return mask ? Feed_Code(std::bit_width(mask) - 1) : 0; }

uint16_t Attach_User_Bms(uint16_t proc_no) {
  return proc_no == 3 || proc_no == 4 ? Attach_User_Bms2(0, 0, 0) : os::kOk;
}

uint16_t Attach_User_Bms2(uint16_t, uint16_t, uint16_t) {
  if (const uint16_t rc = Attach_Array(kUserFeedSegmentName, kUserBmfOffset, kUsers, &user_bmf)) return rc;
  return Attach_Array(kUserProfileSegmentName, kUserBmpidOffset, kProfiles, &user_bmpid);
}

uint32_t Get_Db_Parent() {
  const uint16_t* word = nullptr;
  return Attach_Array(kParentSegmentName, 0, 1, &word) == os::kOk ? *word : 0;
}

uint32_t Check_Db_Parent() { return Get_Db_Parent(); }
