/*
 * Finds a directory with room for a file, creates the file there and takes its full disk space at
 * once. Get_Free_Sectors first groups the directories by volume and records the free bytes in
 * drive_free; Find_Room chooses by these numbers, and they are asked anew after each allocation.
 * Create_DB_File does it in one call, while Open_New_DB_File and Extend_DB_File enclose the
 * writing of the contents. Copy_File_Block stands apart and needs only the buffer given to
 * Set_Copy_Buffer.
 */
#include "createdb/file_creation.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "createdb/messages.h"
#include "platform/directory.h"
#include "services/block_io.h"
#include "store/errors.h"
#include "store/gdict.h"

namespace {

constexpr int kEndMark = 0x04;

// The index of the first directory on the same volume. With directories 0 and 2 on one volume and
// 1 on another this holds 0, 1, 0, and directory_on_drive is set at 0 and 1 only.
uint16_t drive_of_directory[kMaxDataDirs];
const char* directory_on_drive[kMaxDataDirs];

// The caller's buffer, which is not owned here and has to outlive the copying.
void* copy_buf;
uint32_t copy_block;

// Rounds up: 513 bytes take 2 sectors, 0 bytes take none.
uint64_t Sectors(uint64_t bytes) { return (bytes + kSectorBytes - 1) / kSectorBytes; }

void Refresh_Drive(uint16_t drive) { drive_free[drive] = Query_Free_Space(directory_on_drive[drive]); }

std::optional<unsigned> Find_Room(uint16_t set, uint32_t size) {
  for (unsigned directory = 0; directory < NumDataDir[set]; ++directory) {
    // Strictly more than size, because Preallocate needs one byte extra for the end mark.
    if (drive_free[drive_of_directory[directory]] > size) return directory;
  }
  return std::nullopt;
}

os::File* Open_In(uint16_t set, unsigned directory, uint16_t file) {
  const std::string path = Db_File_Path(set, directory, file);
  std::printf("----  Creating %s\n", path.c_str());
  os::File* stream = os::Open(path, "wb");
  if (!stream) Abort_Creation("Cannot Open File");
  return stream;
}

}  // namespace

uint32_t Db_File_Size(uint16_t file) { return File_Size(file, gdict_hdr.gwcap, gdict_hdr.symcap, gdict_hdr.sectsize); }

uint32_t Print_Db_Sectors() {
  // These are rounded up together; the folder counts are reckoned twice.
  uint64_t together = 0;
  for (const uint16_t file : {kLgdictFile, kCdictFile, kSubjFile, kPrfCountFile, kSrcCountFile, kFoldCountFile,
                              kFoldCountFile, kPrfinfoFile}) {
    together += Db_File_Size(file);
  }
  uint32_t sectors = Sectors(together);
  for (const uint16_t file : {kCurpermFile, kHeaderFile, kTimeFile, kNameFile, kSymFile}) {
    sectors += Sectors(Db_File_Size(file));
  }
  for (uint16_t file = kLinkFile; file < kDbFiles; ++file) sectors += Sectors(Db_File_Size(file));
  std::printf("The num of sectors in DB is %ld\n", long{sectors});
  return sectors;
}

uint64_t Get_Free_Sectors(uint16_t set) {
  std::ranges::fill(drive_free, 0);
  uint64_t volumes[kMaxDataDirs], sectors = 0;
  for (unsigned directory = 0; directory < NumDataDir[set]; ++directory) {
    // Volumes that cannot be queried share the default id, so their directories are counted as one
    // volume.
    volumes[directory] = os::Query_Volume(DataDir[set][directory]).value_or(os::Volume{}).id;
    // The search covers only the earlier directories and ends at the directory's own index when
    // none matches. That index therefore marks the first directory on a volume, and the free space
    // of a volume is added once.
    drive_of_directory[directory] = std::find(volumes, volumes + directory, volumes[directory]) - volumes;
    if (drive_of_directory[directory] != directory) continue;
    directory_on_drive[directory] = DataDir[set][directory];
    Refresh_Drive(directory);
    sectors += Sectors(drive_free[directory]);
  }
  return sectors;
}

void Preallocate(os::File* stream, uint32_t size) {
  // The final seek returns to the start, where the caller's contents begin.
  const bool allocated = os::Reserve(stream, size + 1) == os::kOk && os::Seek(stream, size) == os::kOk &&
                         Fputc_Raw(kEndMark, stream) == kEndMark && os::Seek(stream, 0) == os::kOk;
  if (!allocated) Abort_Creation("Insufficient Disk Space");
}

os::File* Create_DB_File(uint16_t set, uint16_t file, uint32_t size) {
  const std::optional<unsigned> directory = Find_Room(set, size);
  if (!directory) return nullptr;
  os::File* stream = Open_In(set, *directory, file);
  Preallocate(stream, size);
  // Without this the next Find_Room would still count the space just taken.
  Refresh_Drive(drive_of_directory[*directory]);
  return stream;
}

os::File* Open_New_DB_File(uint16_t set, uint16_t file, uint32_t size, uint16_t* drive) {
  const std::optional<unsigned> directory = Find_Room(set, size);
  // Unlike Create_DB_File, this does not return when there is no room.
  if (!directory) Abort_Creation("Insufficient Diskspace");
  *drive = drive_of_directory[*directory];
  return Open_In(set, *directory, file);
}

// Takes the stream, size and drive of Open_New_DB_File. The contents must not exceed size bytes,
// or the end mark would replace one of them. Until this call drive_free still shows the space as
// free.
void Extend_DB_File(os::File* stream, uint32_t size, uint16_t drive) {
  Preallocate(stream, size);
  os::Close(stream);
  Refresh_Drive(drive);
}

void Set_Copy_Buffer(void* buf, uint16_t nrec, uint16_t recsize) {
  copy_buf = buf;
  // The cast keeps the product unsigned: 65535 * 65535 fits 32 bits, but would overflow the int to
  // which both factors are promoted.
  copy_block = uint32_t{nrec} * recsize;
}

int Copy_File_Block(os::File* src, os::File* dst, uint32_t srcpos, uint32_t dstpos, uint32_t len) {
  // With a block of 0 each piece would be empty and the loop would not end.
  if (copy_block == 0) return kErrRead;
  for (uint32_t done = 0, piece; done < len; done += piece) {
    // With a block of 4096, a len of 10000 is copied as 4096, 4096 and 1808 bytes.
    piece = std::min(copy_block, len - done);
    if (!Read_Block_At(copy_buf, piece, 1, src, uint64_t{srcpos} + done)) return kErrRead;
    if (!Write_Block_At(copy_buf, piece, 1, dst, uint64_t{dstpos} + done)) return kErrWrite;
  }
  return 0;
}
