/*
 * Tests block transfers that report all of their items or 0, and the query for free disk space.
 * One open file goes through writes, failing writes and reads, so each step builds on the bytes
 * and the position left by the one before.
 */
#include "services/block_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

using BlockIo = ScratchTest;

TEST_F(BlockIo, ATransferCountsOnlyWhenItIsWhole) {
  const os::FileGuard guard(os::Open("f", "w+b"));
  os::File* file = guard.get();
  EXPECT_EQ(Write_Block("abcdef", 2, 3, file), 3u);
  EXPECT_EQ(Write_Block("gh", 2, 0, file), 0u);
  EXPECT_EQ(Write_Block_At("XY", 1, 2, file, 1), 2u);
  // The byte 0xFF comes back as 255, which keeps it apart from the -1 of a failure. It lands at
  // the end, so the write at offset 1 did not move the position.
  EXPECT_EQ(Fputc_Raw(-1, file), 255);

  Arm_Fault({{os::FileOp::kWrite}, "", 1, Fault::kFailFromThenOn});
  EXPECT_EQ(Write_Block("gh", 1, 2, file), 0u);
  EXPECT_EQ(Write_Block_At("gh", 1, 2, file, 0), 0u);
  EXPECT_EQ(Fputc_Raw('g', file), -1);
  EXPECT_EQ(Read_File("f"), "aXYdef\xFF");

  char got[5] = {};
  os::Seek(file, 0);
  // Only three bytes follow offset 4, so one item of two would fit, but the answer is 0.
  EXPECT_EQ(Read_Block_At(got, 2, 2, file, 4), 0u);
  EXPECT_EQ(Read_Block_At(got, 2, 2, file, 2), 2u);
  EXPECT_STREQ(got, "Ydef");
  EXPECT_EQ(Read_Block(got, 2, 2, file), 2u);
  EXPECT_STREQ(got, "aXYd");
  EXPECT_EQ(Read_Block(got, 1, 4, file), 0u);
  EXPECT_EQ(Read_Block(got, 1, 1, nullptr), 0u);
}

TEST_F(BlockIo, FreeSpaceDoesNotWrapAtFourGigabytes) {
  // Others write to the disk meanwhile, but far less than a wrap would take off.
  EXPECT_NEAR(Query_Free_Space("."), std::filesystem::space(".").available, 1e9);
  EXPECT_EQ(Query_Free_Space("missing"), 0u);
}

}  // namespace
