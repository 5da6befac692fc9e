/*
 * Reads and writes database files at an offset, in the Main set, the Backup set or both. The
 * locked forms take the file's own mutex around the plain transfer. Backup writes run between
 * Acquire_Bkup_File and Release_Bkup_File, which hand bkup_mtx and bkup_fp from one to the other.
 * FileWriter joins both sides: it takes the Main file's mutex first and bkup_mtx after it, and new
 * code that needs both must keep this order, or two threads can deadlock.
 */
#include "store/file_io.h"

#include <algorithm>
#include <utility>

#include "services/block_io.h"
#include "store/errors.h"
#include "store/file_set.h"

namespace {

using BlockWrite = uint32_t (*)(const void* buf, uint32_t size, uint32_t count, os::File* stream, uint32_t pos);

// Has the signature of Fwrite_Big, so that Write_Backup_Copy can take either.
uint32_t Fwrite_Whole(const void* buf, uint32_t size, uint32_t count, os::File* stream, uint32_t pos) {
  return Write_Block_At(buf, size, count, stream, pos);
}

int Write_Backup_Copy(BlockWrite write, uint16_t file, uint32_t pos, const void* buf, uint32_t size, uint32_t count) {
  if (const int rc = Acquire_Bkup_File(file)) return rc;
  const bool written = write(buf, size, count, bkup_fp, pos) == count;
  // The release follows a failed write too, or bkup_mtx would stay held.
  Release_Bkup_File();
  return written ? 0 : kErrBackupWrite;
}

}  // namespace

int Read_Locked_At(void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset) {
  MutexGuard lock(slot.mutex);
  return Read_Block_At(buf, size, count, slot.stream, offset) == count ? 0 : kErrRead;
}

int Read_Region(Region region, void* out) {
  return Read_Locked_At(out, 1, region.size, file_slot[region.file], region.offset);
}

// Takes no mutex; Write_Locked_At calls it with the mutex already held.
int Write_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset) {
  return Fwrite_Whole(buf, size, count, slot.stream, offset) == count ? 0 : kErrWrite;
}

int Write_Big_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset) {
  return Fwrite_Big(buf, size, count, slot.stream, offset) == count ? 0 : kErrWrite;
}

int Write_Locked_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset) {
  MutexGuard lock(slot.mutex);
  return Write_At(buf, size, count, slot, offset);
}

int Write_Big_Locked_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset) {
  MutexGuard lock(slot.mutex);
  return Write_Big_At(buf, size, count, slot, offset);
}

uint32_t Fwrite_Big(const void* buf, uint32_t size, uint32_t count, os::File* stream, uint32_t pos) {
  constexpr uint32_t kLargestWholeWrite = 0x10000;
  // The product has 32 bits, so size * count must stay below 4 GB. 65536 bytes still go out whole,
  // while 150000 go as 64512, 64512 and 20976. If a piece fails, the earlier ones stay in the file
  // although the answer is 0.
  const uint32_t total = size * count;
  if (total <= kLargestWholeWrite) return Fwrite_Whole(buf, size, count, stream, pos);
  for (uint32_t done = 0; done < total; done += kBigWritePiece) {
    const uint32_t piece = std::min(kBigWritePiece, total - done);
    if (!Fwrite_Whole(static_cast<const uint8_t*>(buf) + done, piece, 1, stream, pos + done)) return 0;
  }
  return count;
}

int Acquire_Bkup_File(uint16_t file) {
  if (file >= kDbFiles) return kErrBadArgument;
  os::Request_Mutex(bkup_mtx);
  // Tested under bkup_mtx, because Open_Bkup_Pack replaces the kept stream under it. If that
  // stream is null, the answer is kErrBackupOpen, with no attempt to open the file here.
  const bool is_kept = file >= kPackFile && file == Pack_Region(cur_pack).file;
  bkup_fp = is_kept ? bkup_pack_fp : Fopen_Db_File(file, "rb+", kBackupSet);
  if (bkup_fp) return 0;
  // A failed acquire holds nothing, so the caller releases only after a 0.
  ReleaseMutexSem(bkup_mtx);
  return kErrBackupOpen;
}

void Release_Bkup_File() {
  // bkup_fp is emptied while the mutex is still held; afterwards it may already belong to another
  // thread.
  os::File* stream = std::exchange(bkup_fp, nullptr);
  if (!stream) return;
  if (stream != bkup_pack_fp) os::Close(stream);
  ReleaseMutexSem(bkup_mtx);
}

int Open_Bkup_Pack() {
  MutexGuard lock(bkup_mtx);
  os::Close(bkup_pack_fp);
  // If this fails, the kept stream is null, and Backup writes to the current pack's file fail
  // until a later call succeeds.
  bkup_pack_fp = Fopen_Db_File(Pack_Region(cur_pack).file, "rb+", kBackupSet);
  return bkup_pack_fp ? 0 : kErrBackupOpen;
}

int Write_Bkup(uint16_t file, uint32_t pos, const void* buf, uint32_t size, uint32_t count) {
  return Write_Backup_Copy(Fwrite_Whole, file, pos, buf, size, count);
}

int Write_Bkup_Big(uint16_t file, uint32_t pos, const void* buf, uint32_t size, uint32_t count) {
  return Write_Backup_Copy(Fwrite_Big, file, pos, buf, size, count);
}

// The targets are settled here once, so a later change of backup_db does not affect this writer.
// The bits combine: kMirrored is 7, and without kSlotMutex it is 5, both copies with no lock on
// the Main file.
FileWriter::FileWriter(uint16_t file, unsigned to)
    : file_(file),
      to_main_(to & kMainUnlocked),
      to_backup_(to & kBackup && backup_db && file < kDbFiles),
      lock_(to & kSlotMutex ? file_slot[file].mutex : 0) {}

FileWriter::~FileWriter() {
  // This runs before lock_ is destroyed, so the two mutexes are released in the reverse order of
  // taking.
  if (backup_is_open_) Release_Bkup_File();
}

FileWriter& FileWriter::Open_Backup() {
  if (rc_ == 0 && to_backup_ && !backup_is_open_) {
    rc_ = Acquire_Bkup_File(file_);
    backup_is_open_ = rc_ == 0;
  }
  return *this;
}

// Runs the operation on the Main stream, then on the Backup stream, so it must bear being called
// twice. A Backup failure leaves the Main file already changed, unless Open_Backup was called
// beforehand and failed there.
template <typename Operation>
FileWriter& FileWriter::On_Both(Operation succeeds) {
  if (rc_ == 0 && to_main_ && !succeeds(file_slot[file_].stream)) rc_ = kErrWrite;
  Open_Backup();
  if (rc_ == 0 && to_backup_ && !succeeds(bkup_fp)) rc_ = kErrBackupWrite;
  return *this;
}

// Both copies use the same offset. An empty region succeeds, since 0 bytes are asked for and 0 is
// the answer.
FileWriter& FileWriter::Put(Region region, const void* bytes) {
  return On_Both(
      [&](os::File* stream) { return Fwrite_Big(bytes, 1, region.size, stream, region.offset) == region.size; });
}

FileWriter& FileWriter::Flush() {
  return On_Both([](os::File* stream) { return os::Flush(stream) == os::kOk; });
}

int Write_Region(Region region, const void* bytes, unsigned to) {
  return FileWriter(region.file, to).Put(region, bytes).Result();
}

int Flush_Files(std::span<const uint16_t> files, unsigned to) {
  // The flushes of the Main files are all begun before the first is waited for. Their success is
  // judged only in the second loop, which stops at the first failure.
  for (const uint16_t file : files) os::Begin_Flush(file_slot[file].stream);
  for (const uint16_t file : files) {
    // A flush changes nothing that a reader sees, so readers need not wait for it.
    if (const int rc = FileWriter(file, to & ~kSlotMutex).Flush().Result()) return rc;
  }
  return 0;
}
