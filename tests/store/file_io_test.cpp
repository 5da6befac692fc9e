/*
 * Checks how the file layer moves blocks to and from the main and backup files: the splitting of
 * large writes, the codes for incomplete transfers, and which backup file is kept open. The fault
 * helper serves both to make operations fail and to count them.
 */
#include "store/file_io.h"

#include <filesystem>

#include "tests/store/open_store.h"
#include "tests/support/faults.h"

namespace {

using FileIo = OpenStore;
using os::FileOp;

TEST_F(FileIo, WritesMoreThan64KbInPieces) {
  Open();
  // Pieces hold at most 65536 bytes, so 200000 bytes take three full ones and a rest of 3392.
  for (const auto& [size, pieces] : {std::pair{0u, 0}, {65536u, 1}, {65537u, 2}, {200000u, 4}}) {
    const std::string bytes = Scribble(nullptr, size);
    // With 0 no operation fails, and Disarm_Fault returns how many matched. The path limits the
    // count to the main file.
    Arm_Fault({{FileOp::kWrite}, "main/", 0});
    Expect_Writes("name.idx", {{7, bytes}}, {{9, bytes}}, [&] {
      return Write_Big_Locked_At(bytes.data(), 1, bytes.size(), file_slot[5], 7) ||
             Write_Bkup_Big(5, 9, bytes.data(), 1, bytes.size());
    });
    EXPECT_EQ(Disarm_Fault(), pieces) << size;
  }
}

TEST_F(FileIo, ReportsShortTransfers) {
  Open();
  char bytes[8] = {};
  EXPECT_EQ(Read_Locked_At(bytes, 2, 4, file_slot[11], 4089), 0);
  // Eight bytes from 4089 end at 4097 and can still be read; one byte further they cannot. Errors
  // on the backup side are the same codes less 100, as -5 and -105 below show.
  EXPECT_EQ(Read_Locked_At(bytes, 2, 4, file_slot[11], 4090), -4);
  std::filesystem::remove("backup/header.np");
  EXPECT_EQ(Write_Bkup(3, 0, bytes, 2, 4), -108);
  Arm_Fault({{FileOp::kWrite}, "", 1, Fault::kFailFromThenOn});
  EXPECT_EQ(Write_Locked_At(bytes, 2, 4, file_slot[11], 0), -5);
  EXPECT_EQ(Write_Bkup(11, 0, bytes, 2, 4), -105);
}

TEST_F(FileIo, KeepsOnlyTheCurrentPacksBackupFileOpen) {
  Open();
  // File 26 is the pack file np1, already open as the current one. The others are opened and
  // closed again around their single write.
  for (const auto& [file, opens_and_closes] : {std::pair{26, 0}, {25, 2}, {3, 2}}) {
    Arm_Fault({{FileOp::kOpen, FileOp::kClose}, "", 0});
    EXPECT_EQ(Write_Bkup(file, 0, "x", 1, 1), 0);
    EXPECT_EQ(Disarm_Fault(), opens_and_closes) << file;
  }
  EXPECT_EQ(Read_File("backup/np1", 0, 1), "x");
}

}  // namespace
