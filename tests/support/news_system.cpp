/*
 * Creates the named segments that a running news system shares, and lets a test fill them
 * directly. The constructor makes them all, and the public spans point straight into them, so a
 * write is seen at once by code that opens the same segments. A segment that cannot be made
 * throws.
 */
#include "tests/support/news_system.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "services/bitmap.h"
#include "services/registration.h"
#include "services/segments.h"

namespace {

constexpr uint32_t kNameSize = 2;

uint16_t Create_Segment(const char* name, uint16_t size) {
  uint16_t handle;
  if (os::Create_Named_Segment(name, size, &handle) != os::kOk) throw std::runtime_error(std::string("no ") + name);
  return handle;
}

// A segment that ends with the array.
template <typename T>
std::span<T> Create_Array(const char* name, uint32_t offset, uint32_t count) {
  return {Seg_Array<T>(Create_Segment(name, offset + count * sizeof(T)), offset, count), count};
}

}  // namespace

NewsSystem::NewsSystem(uint16_t source_count)
    : user_masks(Create_Array<uint32_t>(kUserFeedSegmentName, kUserBmfOffset, kUsers)),
      owners(Create_Array<uint16_t>(kUserProfileSegmentName, kUserBmpidOffset, kProfiles)),
      pids_(Create_Array<uint32_t>(kProcessTableName, 0, kProcessNumbers)),
      names_(Create_Segment("\\SHAREMEM\\FEEDNAMES", kFeedIds * kNameSize)) {
  // One segment holds the feed tables and, right behind them, the source records.
  const uint16_t segment = Create_Segment(kFeedSegmentName, sizeof *feeds + source_count * sizeof(SourceRecord));
  feeds = Seg_Array<FeedSegment>(segment, 0, 1);
  sources = {Seg_Array<SourceRecord>(segment, sizeof *feeds, source_count), source_count};
  for (SourceRecord& source : sources) source.subjx_table = 0xFF;
  std::ranges::fill(owners, kNone);
}

void NewsSystem::Assign_Feed(uint8_t slot, uint8_t feed) { feeds->feed_tab[slot] = feeds->feed_ids[slot] = feed; }

void NewsSystem::Name_Feed(uint8_t feed, std::string_view name) {
  // Copies at most two characters and no terminator; a shorter name leaves the other byte as it
  // was.
  name.copy(Seg_Array<char>(names_, feed * kNameSize, kNameSize), kNameSize);
  // Handle in the high 16 bits, offset in the low: handle 7 and feed 5 give 0x0007000A.
  feeds->feed_names[feed] = uint32_t{names_} << 16 | feed * kNameSize;
}
