/*
 * Fills the news system's tables through the fixture, attaches them with the library's own calls,
 * and checks that the same bytes are found at fixed offsets in the named segments and through the
 * attached pointers. Other cases compare the feed lookups before and after Init_News_Feeds, offer
 * segments one byte too small, and read the parent word. The lookups work on shared pointers that
 * stay unset until the attaching calls have succeeded, so those calls come first.
 */
#include "services/shared_segments.h"

#include <gtest/gtest.h>

#include "services/segments.h"
#include "services/values.h"
#include "tests/support/news_system.h"
#include "tests/support/scratch.h"

namespace {

using SharedSegments = ScratchTest;

// As a program that knows only the name and the offset would read it.
template <typename T>
T Peek(const char* name, uint32_t offset) {
  uint16_t handle;
  EXPECT_EQ(Get_Shr_Seg(name, &handle), 0) << name;
  const uint8_t* bytes = os::Segment_Address(handle, offset, sizeof(T));
  // A null address gives a zero T, so the caller's comparison with a nonzero constant fails and
  // the test does not crash.
  return bytes ? Load_Unaligned<T>(bytes) : T{};
}

TEST_F(SharedSegments, LieWhereTheOtherProgramsExpectThem) {
  NewsSystem news(3);
  ASSERT_EQ(Init_News_Feeds(), 0);
  ASSERT_EQ(Attach_User_Bms(3), 0);
  news.Pid(16) = 1234;
  news.Assign_Feed(31, 9);
  news.feeds->feed_ids[31] = 10;
  news.Name_Feed(255, "XY");
  news.sources[2].subjx_table = 5;
  news.user_masks[255] = 0x80000001;
  news.owners[1023] = 77;

  // Byte 60 is 15 * 4, so Pid counts its 4-byte entries from 1.
  EXPECT_EQ(Peek<uint32_t>("\\SHAREMEM\\ZKPID20", 60), 1234u);
  EXPECT_EQ(Peek<uint8_t>("\\SHAREMEM\\ZKBMF20", 0x1F), 9);
  // 0x3F is 32 + 31: the 32 bytes of feed_ids follow directly on the 32 that Assign_Feed writes
  // to.
  EXPECT_EQ(Peek<uint8_t>("\\SHAREMEM\\ZKBMF20", 0x3F), 10);
  EXPECT_EQ(Peek<uint32_t>("\\SHAREMEM\\ZKBMF20", 0xC40), feed_names_shm[255]);
  EXPECT_EQ(Peek<uint8_t>("\\SHAREMEM\\ZKBMF20", 0x1044 + 2 * 176 + 8), 5);
  // 0x7FC is 0x400 + 255 * 4, so the masks fill the second half of a segment of 0x800 bytes. In
  // the same way 0xFFE is 0x800 + 1023 * 2 for the owners.
  EXPECT_EQ(Peek<uint32_t>("\\SHAREMEM\\USERBMF", 0x7FC), 0x80000001);
  EXPECT_EQ(Peek<uint16_t>("\\SHAREMEM\\USERBMPID", 0xFFE), 77);

  const uint8_t* name = os::Far_Address(feed_names_shm[255], 2);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name, name + 2), "XY");
  ASSERT_EQ(num_feed_recs, 3u);
  EXPECT_EQ(feed_recs_shm[2].subjx_table, 5);
  EXPECT_EQ(user_bmf[255], 0x80000001);
  EXPECT_EQ(user_bmpid[1022], 0xFFFF);
  EXPECT_EQ(user_bmpid[1023], 77);
}

TEST_F(SharedSegments, FeedsAndSlotsAreFoundOnceTheSegmentIsAttached) {
  NewsSystem news;
  news.Assign_Feed(3, 9);
  news.Assign_Feed(9, 9);
  news.Assign_Feed(10, 12);
  news.Assign_Feed(31, 200);
  EXPECT_EQ(Feed_Index(9), 0xFF);
  EXPECT_EQ(Feed_Mask(9), 0u);
  EXPECT_EQ(Mask_Feed(8), 0);

  ASSERT_EQ(Init_News_Feeds(), 0);
  // Feed 9 stands in slots 3 and 9. The lowest slot wins, which gives index 3 and mask 1 << 3 = 8.
  EXPECT_EQ(Feed_Index(9), 3);
  EXPECT_EQ(Feed_Index(13), 0xFF);
  EXPECT_EQ(Feed_Mask(9), 8u);
  EXPECT_EQ(Feed_Mask(200), 0x80000000);
  EXPECT_EQ(Feed_Mask(13), 0u);
  // With several bits set the highest one decides: 0x408 has bits 3 and 10, and slot 10 holds feed
  // 12.
  EXPECT_EQ(Mask_Feed(0x408), 12);
  EXPECT_EQ(Mask_Feed(0xFFFFFFFF), 200);
  EXPECT_EQ(Mask_Feed(0), 0);
}

TEST_F(SharedSegments, OneThatIsAByteShortIsRefused) {
  uint16_t handle;
  // The feed records begin at 0x1044, so a segment of 0x1043 bytes cannot even hold what comes
  // before them.
  ASSERT_EQ(os::Create_Named_Segment(kFeedSegmentName, 0x1043, &handle), 0);
  ASSERT_EQ(os::Create_Named_Segment(kUserFeedSegmentName, 0x800, &handle), 0);
  ASSERT_EQ(os::Create_Named_Segment(kUserProfileSegmentName, 0xFFF, &handle), 0);
  EXPECT_EQ(Init_News_Feeds(), 487);
  EXPECT_EQ(Attach_User_Bms(5), 0);
  EXPECT_FALSE(feed_tab || user_bmf);
  // The mask segment has its full 0x800 bytes and is attached before the owners' segment is
  // refused. It stays attached after the failure.
  EXPECT_EQ(Attach_User_Bms(4), 487);
  EXPECT_NE(user_bmf, nullptr);
  EXPECT_EQ(user_bmpid, nullptr);
}

TEST_F(SharedSegments, TheParentWordIsSixteenBits) {
  EXPECT_EQ(Check_Db_Parent(), 0u);
  uint16_t handle;
  ASSERT_EQ(os::Create_Named_Segment("\\SHAREMEM\\DBPARENT.MEM", 4, &handle), 0);
  *Seg_Array<uint32_t>(handle, 0, 1) = 0x1234F678;
  // The upper half, 0x1234, is dropped, and the set top bit of 0xF678 is not extended into the
  // result.
  EXPECT_EQ(Check_Db_Parent(), 0xF678u);
}

}  // namespace
