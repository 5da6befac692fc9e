// Reading and writing the open files at an offset, and mirroring the writes into the Backup set. Nothing here logs or
// sets db_errno. A transfer is size * count bytes; one of no bytes succeeds.
#pragma once

#include <cstdint>
#include <span>

#include "services/semaphores.h"
#include "store/file_slots.h"
#include "store/layout.h"

// 0 or kErrRead, under the file's mutex.
int Read_Locked_At(void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset);
int Read_Region(Region region, void* out);

// 0 or kErrWrite. The big forms write through Fwrite_Big.
int Write_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset);
int Write_Big_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset);
int Write_Locked_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset);
int Write_Big_Locked_At(const void* buf, uint32_t size, uint32_t count, const FILESLOT& slot, uint32_t offset);

// More than 64 KB go out in pieces of kBigWritePiece bytes. Answers count, or 0.
constexpr uint32_t kBigWritePiece = 63 * 1024;
uint32_t Fwrite_Big(const void* buf, uint32_t size, uint32_t count, os::File* stream, uint32_t pos);

// ---- The Backup set. Its files are opened for the occasion, but for the current pack's pack file.

inline HMTX bkup_mtx;           // guards the two streams; exists only while backup_db is set
inline os::File* bkup_fp;       // between an acquire and its release
inline os::File* bkup_pack_fp;  // kept open

// 0 with bkup_mtx held and bkup_fp open, or kErrBackupOpen. kErrBadArgument for a file of kDbFiles or more, which has
// no Backup copy.
int Acquire_Bkup_File(uint16_t file);
void Release_Bkup_File();

// Makes bkup_pack_fp the current pack's file. 0 or kErrBackupOpen.
int Open_Bkup_Pack();

// 0, kErrBackupWrite or kErrBackupOpen; kErrBadArgument as above.
int Write_Bkup(uint16_t file, uint32_t pos, const void* buf, uint32_t size, uint32_t count);
int Write_Bkup_Big(uint16_t file, uint32_t pos, const void* buf, uint32_t size, uint32_t count);

// ---- Main, then Backup

// Where a write goes. The Backup set is left out when there is none, and for a server file.
enum WriteTo : unsigned {
  kMainUnlocked = 1,
  kSlotMutex = 2,
  kBackup = 4,
  kMain = kMainUnlocked | kSlotMutex,
  kMirrored = kMain | kBackup,
};

// A run of writes to one file. It holds the file's mutex, and the Backup copy from its first use, until it ends. After
// a failure it does nothing more, so the caller asks for the result once.
class FileWriter {
 public:
  FileWriter(uint16_t file, unsigned to);
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  FileWriter& Put(Region region, const void* bytes);

  // Waits until what was put is on the disk.
  FileWriter& Flush();

  // Opens the Backup copy now, so that its absence shows before the Main file is touched.
  FileWriter& Open_Backup();

  // 0, kErrWrite, kErrBackupWrite or kErrBackupOpen.
  int Result() const { return rc_; }

 private:
  template <typename Operation>
  FileWriter& On_Both(Operation succeeds);

  const uint16_t file_;
  const bool to_main_, to_backup_;
  const MutexGuard lock_;
  bool backup_is_open_ = false;
  int rc_ = 0;
};

int Write_Region(Region region, const void* bytes, unsigned to);

// Waits until the files are on the disk.
int Flush_Files(std::span<const uint16_t> files, unsigned to);
