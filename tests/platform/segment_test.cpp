// A child inherits what its parent has mapped. So the segments here are made by children, or after the fork.
#include "platform/segment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using os::Sharing;
using Segments = ScratchTest;

os::Segment New_Segment(Sharing sharing, const std::string& text) {
  os::Segment segment = 0;
  EXPECT_EQ(os::Alloc_Segment(text.size(), sharing, &segment), os::kOk);
  std::ranges::copy(text, os::Segment_Bytes(segment).begin());
  return segment;
}

std::string Text_Of(os::Segment segment) {
  const std::span<uint8_t> bytes = os::Segment_Bytes(segment);
  return {bytes.begin(), bytes.end()};
}

bool Nothing_Is_Shared() { return std::filesystem::is_empty(std::getenv("TALVERON_SHM")); }

TEST_F(Segments, EveryKindStartsAsZerosAndEndsAtItsSize) {
  for (const Sharing sharing : {Sharing::kPrivate, Sharing::kGiveable, Sharing::kGettable}) {
    SCOPED_TRACE(int(sharing));
    os::Segment segment = 0;
    EXPECT_EQ(os::Alloc_Segment(0, sharing, &segment), 87);
    EXPECT_EQ(segment, 0);
    ASSERT_EQ(os::Alloc_Segment(100, sharing, &segment), os::kOk);
    EXPECT_EQ(segment & 7, 7);
    EXPECT_EQ(Text_Of(segment), std::string(100, '\0'));
    std::ranges::fill(os::Segment_Bytes(segment), 0xEE);

    const uint32_t far = uint32_t{segment} << 16;
    EXPECT_EQ(os::Far_Address(far + 98, 2), &os::Segment_Bytes(segment)[98]);
    EXPECT_EQ(os::Far_Address(far + 99, 2), nullptr);
    EXPECT_EQ(os::Segment_Address(segment, 0xFFFFFFFF, 2), nullptr);
    EXPECT_EQ(os::Far_Address(0, 1), nullptr);

    EXPECT_EQ(os::Free_Segment(segment), os::kOk);
    EXPECT_EQ(os::Far_Address(far, 1), nullptr);
    EXPECT_EQ(os::Free_Segment(segment), 487);
  }
  EXPECT_TRUE(Nothing_Is_Shared());
}

TEST_F(Segments, AFarPointerInANamedSegmentResolvesInAnotherProcess) {
  const std::string handle = In_Child([] {
    os::Segment table;
    ASSERT_EQ(os::Create_Named_Segment("\\SHAREMEM\\Table", 4, &table), os::kOk);
    const uint32_t far = uint32_t{New_Segment(Sharing::kGettable, "...AB")} << 16 | 3;
    std::memcpy(os::Segment_Address(table, 0, 4), &far, 4);
    std::printf("%u", table);
  });
  os::Segment table = 0;
  ASSERT_EQ(os::Attach_Named_Segment("\\sharemem\\tABLE", &table), os::kOk);
  EXPECT_EQ(std::to_string(table), handle);
  uint32_t far;
  std::memcpy(&far, os::Segment_Address(table, 0, 4), 4);

  const uint8_t* name = os::Far_Address(far, 2);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name, name + 2), "AB");
  In_Child([&] {
    // Off with the inherited mapping, so that this process finds the segment for itself.
    ASSERT_EQ(os::Free_Segment(far >> 16), os::kOk);
    *os::Far_Address(far, 1) = 'Z';
  });
  EXPECT_EQ(std::string(name, name + 2), "ZB");
}

TEST_F(Segments, AGiveableSegmentIsOnlyForThoseItWasGivenTo) {
  const os::Segment given = std::stoi(In_Child([] {
    const os::Segment kept = New_Segment(Sharing::kGiveable, "kept");
    const os::Segment gift = New_Segment(Sharing::kGiveable, "....");
    const uint32_t far = uint32_t{kept} << 16;
    std::memcpy(os::Segment_Address(gift, 0, 4), &far, 4);
    EXPECT_EQ(os::Give_Segment(gift, 0x7FFFFFFF), 303);
    EXPECT_EQ(os::Give_Segment(New_Segment(Sharing::kPrivate, "mine"), getppid()), os::kAccessDenied);
    EXPECT_EQ(os::Give_Segment(gift, getppid()), os::kOk);
    EXPECT_EQ(os::Free_Segment(gift), os::kOk);
    std::printf("%u", gift);
  }));
  In_Child([&] { EXPECT_EQ(Text_Of(given), ""); });
  ASSERT_EQ(Text_Of(given).size(), 4u);
  uint32_t far;
  std::memcpy(&far, os::Segment_Address(given, 0, 4), 4);
  EXPECT_EQ(far >> 16 & 7, 7u);
  EXPECT_EQ(os::Far_Address(far, 4), nullptr);
}

TEST_F(Segments, ANamedSegmentLastsUntilItsNameAndItsUsersAreGone) {
  os::Segment segment, again = 0;
  EXPECT_EQ(os::Attach_Named_Segment("a", &again), os::kFileNotFound);
  EXPECT_EQ(os::Create_Named_Segment("a", 0, &again), 87);
  ASSERT_EQ(os::Create_Named_Segment("dir/a", 1, &segment), os::kOk);
  EXPECT_EQ(os::Create_Named_Segment("dir/A", 1, &again), os::kAlreadyExists);
  os::Segment_Bytes(segment)[0] = 'x';
  EXPECT_EQ(os::Free_Segment(segment), os::kOk);

  for (int i = 0; i < 2; ++i) ASSERT_EQ(os::Attach_Named_Segment("dir/a", &again), os::kOk);
  EXPECT_EQ(os::Remove_Segment_Name("dir/A"), os::kOk);
  EXPECT_EQ(os::Attach_Named_Segment("dir/a", &again), os::kFileNotFound);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Text_Of(segment), "x");
    EXPECT_EQ(os::Free_Segment(segment), os::kOk);
  }
  EXPECT_TRUE(Nothing_Is_Shared());
}

TEST_F(Segments, ThoseOfADeadProcessAreReclaimed) {
  In_Child([] {
    for (int i = 0; i < 3; ++i) New_Segment(Sharing::kGettable, "left behind");
  });
  EXPECT_FALSE(Nothing_Is_Shared());
  EXPECT_EQ(os::Free_Segment(New_Segment(Sharing::kGettable, "new")), os::kOk);
  EXPECT_TRUE(Nothing_Is_Shared());
}

TEST_F(Segments, TheSettingSeparatesTwoInstallations) {
  os::Segment segment;
  In_Child([&] { EXPECT_EQ(os::Create_Named_Segment("a", 1, &segment), os::kOk); });
  setenv("TALVERON_SHM", Path("other").c_str(), 1);
  EXPECT_EQ(os::Attach_Named_Segment("a", &segment), os::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists("other"));
  EXPECT_EQ(os::Create_Named_Segment("a", 1, &segment), os::kOk);
  EXPECT_EQ(std::filesystem::status("other").permissions(), std::filesystem::perms::owner_all);
}

}  // namespace
