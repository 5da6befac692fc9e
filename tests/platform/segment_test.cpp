// A child inherits what its parent has mapped. So the segments here are made by children, or after the fork.
#include "platform/segment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using os::Sharing;
using Segments = ScratchTest;

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. The
// text must not be empty, as a size of 0 is refused.
os::Segment New_Segment(Sharing sharing, const std::string& text) {
  os::Segment segment = 0;
  EXPECT_EQ(os::Alloc_Segment(text.size(), sharing, &segment), os::kOk);
  std::ranges::copy(text, os::Segment_Bytes(segment).begin());
  return segment;
}

// A segment that this process may not use has no bytes, so the tests take "" as a sign of no
// access.
std::string Text_Of(os::Segment segment) {
  const std::span<uint8_t> bytes = os::Segment_Bytes(segment);
  return {bytes.begin(), bytes.end()};
}

// The setting has to name an existing directory, since is_empty throws for a missing one.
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
    // If the next kind got this memory again without its being cleared, these bytes would show up
    // in its check for zeros.
    std::ranges::fill(os::Segment_Bytes(segment), 0xEE);

    const uint32_t far = uint32_t{segment} << 16;
    // Bytes 98 and 99 are the last two of 100, so a piece of 2 fits at offset 98 but not at 99,
    // where it would need byte 100.
    EXPECT_EQ(os::Far_Address(far + 98, 2), &os::Segment_Bytes(segment)[98]);
    EXPECT_EQ(os::Far_Address(far + 99, 2), nullptr);
    // In 32 bits this offset plus 2 wraps round to 1, which a plain comparison of the end with the
    // size would let through.
    EXPECT_EQ(os::Segment_Address(segment, 0xFFFFFFFF, 2), nullptr);
    EXPECT_EQ(os::Far_Address(0, 1), nullptr);

    EXPECT_EQ(os::Free_Segment(segment), os::kOk);
    EXPECT_EQ(os::Far_Address(far, 1), nullptr);
    EXPECT_EQ(os::Free_Segment(segment), 487);
  }
  EXPECT_TRUE(Nothing_Is_Shared());
}

TEST_F(Segments, AFarPointerInANamedSegmentResolvesInAnotherProcess) {
  os::Segment table;
  ASSERT_EQ(os::Create_Named_Segment("\\SHAREMEM\\Table", 4, &table), os::kOk);
  const os::Segment names = New_Segment(Sharing::kGettable, "...AB");
  // The upper 16 bits hold the segment and the lower ones the offset; 3 skips the dots and points
  // at the A.
  const uint32_t far = uint32_t{names} << 16 | 3;
  std::memcpy(os::Segment_Address(table, 0, 4), &far, 4);
  In_Child([&] {
    // Off with the inherited mappings, so that this process finds the segments for itself.
    ASSERT_EQ(os::Free_Segment(table), os::kOk);
    ASSERT_EQ(os::Free_Segment(names), os::kOk);
    os::Segment attached = 0;
    ASSERT_EQ(os::Attach_Named_Segment("\\sharemem\\tABLE", &attached), os::kOk);
    // The number has to be the same in both processes, or the far pointer stored in the table
    // would not lead to names here.
    EXPECT_EQ(attached, table);
    uint32_t found;
    std::memcpy(&found, os::Segment_Address(attached, 0, 4), 4);
    // This process has not attached names after freeing it; the lookup by far pointer alone has to
    // bring it in.
    const uint8_t* name = os::Far_Address(found, 2);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name, name + 2), "AB");
    *os::Far_Address(found, 1) = 'Z';
  });
  EXPECT_EQ(Text_Of(names), "...ZB");
}

TEST_F(Segments, AGiveableSegmentIsOnlyForThoseItWasGivenTo) {
  const os::Segment given = std::stoi(In_Child([] {
    const os::Segment kept = New_Segment(Sharing::kGiveable, "kept");
    const os::Segment gift = New_Segment(Sharing::kGiveable, "....");
    // The gift carries a pointer to a segment that is not given away, so the receiver ends up with
    // an address that it may not follow.
    const uint32_t far = uint32_t{kept} << 16;
    std::memcpy(os::Segment_Address(gift, 0, 4), &far, 4);
    EXPECT_EQ(os::Give_Segment(gift, 0x7FFFFFFF), 303);
    EXPECT_EQ(os::Give_Segment(New_Segment(Sharing::kPrivate, "mine"), getppid()), os::kAccessDenied);
    EXPECT_EQ(os::Give_Segment(gift, getppid()), os::kOk);
    In_Child([&] {
      ASSERT_EQ(os::Free_Segment(kept), os::kOk);  // the inherited mapping
      EXPECT_EQ(Text_Of(kept), "");
    });
    EXPECT_EQ(os::Free_Segment(gift), os::kOk);
    std::printf("%u", gift);
  }));
  // This child has to run before the parent touches the segment, or it would inherit the mapping
  // and see the bytes.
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
  // No process uses the segment after this; its name alone keeps it and the x in it.
  EXPECT_EQ(os::Free_Segment(segment), os::kOk);

  for (int i = 0; i < 2; ++i) ASSERT_EQ(os::Attach_Named_Segment("dir/a", &again), os::kOk);
  EXPECT_EQ(os::Remove_Segment_Name("dir/A"), os::kOk);
  EXPECT_EQ(os::Attach_Named_Segment("dir/a", &again), os::kFileNotFound);
  // Two attaches take two frees. The x is still readable on the second pass, so the first free
  // gave back only one of them.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Text_Of(segment), "x");
    EXPECT_EQ(os::Free_Segment(segment), os::kOk);
  }
  EXPECT_TRUE(Nothing_Is_Shared());
}

TEST_F(Segments, ThoseOfADeadProcessAreReclaimed) {
  const Outcome killed = Run_Child([] {
    for (int i = 0; i < 3; ++i) New_Segment(Sharing::kGettable, "left behind");
    kill(getpid(), SIGKILL);  // so that nothing is freed at the end
  });
  ASSERT_EQ(killed.exit_code, 128 + SIGKILL);
  EXPECT_FALSE(Nothing_Is_Shared());
  // Making and freeing one segment of its own is enough for this process to clear away the three
  // of the dead child.
  EXPECT_EQ(os::Free_Segment(New_Segment(Sharing::kGettable, "new")), os::kOk);
  EXPECT_TRUE(Nothing_Is_Shared());
}

// The files of the shared directory, by hand: segment n is "segment.n" with one "holder.n.*" per claim, the first of
// them numbered 4096, and a name is "name.<in capitals>".
TEST_F(Segments, WhatTheDeadLeaveGoesWhenAnotherProcessAttachesOrEnds) {
  const std::string directory = std::getenv("TALVERON_SHM");
  const auto files = [&] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) found.insert(entry.path().filename());
    return found;
  };
  // The segment called kept outlives its maker, since the name holds a claim of its own.
  const std::set<std::string> named = {"name.KEPT", "segment.4096", "holder.4096.named"};
  const auto leave_behind = [&] {
    const Outcome killed = Run_Child([] {
      os::Segment segment;
      ASSERT_EQ(os::Create_Named_Segment("kept", 1, &segment), os::kOk);
      New_Segment(Sharing::kGiveable, "unnamed");
      ASSERT_EQ(os::Create_Named_Segment("unnamed later", 1, &segment), os::kOk);
      ASSERT_EQ(os::Remove_Segment_Name("unnamed later"), os::kOk);
      kill(getpid(), SIGKILL);
    });
    ASSERT_EQ(killed.exit_code, 128 + SIGKILL);
    // As a process leaves them that is killed while it makes a segment, or removes one.
    Write_File(directory + "/segment.4100", "unclaimed");
    std::filesystem::create_symlink("segment.4101", directory + "/name.LOST");
    // The named segment has 4 files, counting its maker's claim. The two without a name have a
    // segment and a claim each, which makes 8, and the two entries made by hand bring it to 10.
    ASSERT_EQ(files().size(), 10u);
  };

  const struct {
    const char* what;
    std::function<void()> body;
  } cases[] = {
      {"attaches",
       [&] {
         os::Segment segment;
         ASSERT_EQ(os::Attach_Named_Segment("KEPT", &segment), os::kOk);
         std::set<std::string> expected = named;
         expected.insert("holder.4096." + std::to_string(getpid()));
         // This is checked inside the child, as its own claim is gone once it has ended.
         EXPECT_EQ(files(), expected);
       }},
      {"ends", [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    leave_behind();
    In_Child(c.body);
    EXPECT_EQ(files(), named);
    // Removing the name empties the directory, so that the next case starts from 4096 again.
    os::Remove_Segment_Name("kept");
    EXPECT_TRUE(Nothing_Is_Shared());
  }
}

TEST_F(Segments, TheSettingSeparatesTwoInstallations) {
  os::Segment segment;
  // The name keeps this segment after the child's end, so a failure to find it below comes from
  // the changed setting.
  In_Child([&] { EXPECT_EQ(os::Create_Named_Segment("a", 1, &segment), os::kOk); });
  setenv("TALVERON_SHM", Path("other").c_str(), 1);
  EXPECT_EQ(os::Attach_Named_Segment("a", &segment), os::kFileNotFound);
  // Looking for a name does not make the directory; creating a segment does, with access for its
  // owner alone.
  EXPECT_FALSE(std::filesystem::exists("other"));
  EXPECT_EQ(os::Create_Named_Segment("a", 1, &segment), os::kOk);
  EXPECT_EQ(std::filesystem::status("other").permissions(), std::filesystem::perms::owner_all);
}

}  // namespace
