/*
 * Checks how database files are sized, placed, filled and extended, using real files in a scratch
 * directory. The fixture reads the set's directory list and takes the free space once. The tests
 * then steer the library through num_packs, gdict_hdr and drive_free, and through armed faults. A
 * failure shows as a null file, a return code or the exit code of a child process.
 */
#include "createdb/file_creation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "createdb/empty_database.h"
#include "store/errors.h"
#include "store/gdict.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::string_literals;
using os::FileOp;

// A Main set of two directories on one volume.
class FileCreation : public ScratchTest {
 protected:
  FileCreation() {
    for (const char* directory : {"one", "two"}) std::filesystem::create_directory(directory);
    Write_File("one/data.dir", "two\r\n");
    Set_First_Dir(0, "one");
    EXPECT_EQ(Read_Data_Dir(0), 0);
    free_sectors_ = Get_Free_Sectors(0);
  }

  uint64_t free_sectors_;
};

TEST_F(FileCreation, EstimatesTheLargestDatabase) {
  Init_Gdict_Sizes(&gdict_hdr, num_packs = 128);
  EXPECT_EQ(Print_Db_Sectors(), 3848095u);
  EXPECT_EQ(Db_File_Size(0), 561204u);
  EXPECT_EQ(Db_File_Size(13), 3623047u);
}

TEST_F(FileCreation, CountsAVolumeOnceAndNeedsMoreRoomThanTheFilesSize) {
  EXPECT_GT(free_sectors_, 0u);
  // Both directories share a volume, so its space counts once, rounded up to whole sectors: 513
  // bytes would make 2.
  EXPECT_EQ(free_sectors_, (drive_free[0] + 511) / 512);
  drive_free[0] = 100;
  EXPECT_EQ(Create_DB_File(0, 4, 100), nullptr);
  EXPECT_FALSE(os::FileGuard(Create_DB_File(0, 4, 99)) == nullptr);
  EXPECT_EQ(std::filesystem::file_size("one/time.idx"), 100u);
  EXPECT_GT(drive_free[0], 100u);
}

TEST_F(FileCreation, TellsAFullDiskFromContentsThatCannotBeWritten) {
  Init_Gdict_Sizes(&gdict_hdr, num_packs = 4);
  const Outcome full = Run_Child([] {
    Arm_Fault({{FileOp::kReserve}});
    Create_Curperm();
  });
  EXPECT_EQ(full.exit_code, 255);
  EXPECT_EQ(full.output, "----  Creating one/curperm.np\n  ERROR(0): Insufficient Disk Space!\n");

  // The fault waits for the second write to np1. That np2 is then absent shows that creation stops
  // at the file that failed.
  Arm_Fault({{FileOp::kWrite}, "np1", 2});
  EXPECT_EQ(Create_Main_Files(), -1);
  EXPECT_EQ(db_errno, -5);
  EXPECT_FALSE(std::filesystem::exists("one/np2"));
}

TEST_F(FileCreation, CopiesIntoAFileBeforeItIsExtended) {
  Write_File("source", "abcdefghijklmnopqrstuvwxyz");
  const os::FileGuard source(os::Open("source", "rb"));
  uint16_t drive;
  os::File* target = Open_New_DB_File(0, 27, 20, &drive);
  char buffer[6];
  Set_Copy_Buffer(buffer, 3, 2);
  EXPECT_EQ(Copy_File_Block(source.get(), target, 2, 1, 17), 0);
  // Source offset 24 plus 3 bytes is 27, one more than the 26 letters, so the read falls short.
  EXPECT_EQ(Copy_File_Block(source.get(), target, 24, 1, 3), -4);
  Arm_Fault({{FileOp::kWrite}});
  EXPECT_EQ(Copy_File_Block(source.get(), target, 0, 1, 3), -5);
  Extend_DB_File(target, 20, drive);
  EXPECT_EQ(Read_File("one/np2"), "\0cdefghijklmnopqrs\0\0\4"s);
}

}  // namespace
