/*
 * Opens the database files and the server files, creates the mutexes that go with them, and closes
 * the streams of the database files again. The data files go through Fopen_Db_File, so
 * Check_Db_Files must have located them first. Each pack file needs its own Open_Pack_File before
 * Lock_All_Files, which requests the pack mutexes too.
 */
#include "store/file_slots.h"

#include <cstdio>
#include <utility>

#include "store/config.h"
#include "store/errors.h"
#include "store/file_set.h"
#include "store/locks.h"

namespace {

int Open_Slot(uint16_t file, const char* mode) {
  file_slot[file].stream = Fopen_Db_File(file, mode, kMainSet);
  if (!file_slot[file].stream) return Fail_With(kErrOpen);
  return Create_Mutex(&file_slot[file].mutex) ? 0 : Fail_With(kErrSemaphore);
}

int Open_Server_Files(const char* mode) {
  std::printf("Opening Server files\n");
  for (uint16_t file = kDbFiles; file < kAllFiles; ++file) {
    // The bare name makes this open relative to the current directory; no directory set is
    // consulted.
    file_slot[file].stream = os::Open(db_file_names[file], mode);
    if (!file_slot[file].stream) return Fail_With(kErrOpen);
  }
  return 0;
}

// The slot is emptied before the close, so it never keeps a pointer to a closed stream.
void Close_Stream(os::File*& stream) { os::Close(std::exchange(stream, nullptr)); }

}  // namespace

int Open_Db_Files(const char* mode, int16_t no_server) {
  if (dump_words && Open_Word_Lists(0) != 0) return kErrFailure;
  if (!no_server && Open_Server_Files(mode) != 0) return kErrFailure;
  // These mutexes are created even when no_server has left the streams null.
  for (uint16_t file = kDbFiles; file < kAllFiles; ++file) {
    if (!Create_Mutex(&file_slot[file].mutex)) return Fail_With(kErrSemaphore);
  }
  if (!Create_Mutex(&userprf_mtx) || !Create_Mutex(&userfeed_mtx)) return Fail_With(kErrSemaphore);

  std::printf("Opening Data files\n");
  for (uint16_t file = 0; file < kDataFiles; ++file) {
    if (const int rc = Open_Slot(file, mode)) return rc;
  }
  return 0;
}

int Open_Pack_File(uint16_t index, const char* mode) {
  return index < kPackFiles ? Open_Slot(kPackFile + index, mode) : kErrBadArgument;
}

int Open_Word_Lists(int) {
  // A failure on lwords.dat stops here, before gwords.dat is created or truncated.
  const bool opened = (lwords_fp = os::Open("lwords.dat", "wb")) && (gwords_fp = os::Open("gwords.dat", "wb"));
  return opened ? 0 : Fail_With(kErrOpen);
}

void Mark_Word_Lists(const char* line) {
  if (!dump_words) return;
  os::Write_Text(gwords_fp, line);
  os::Write_Text(lwords_fp, line);
}

void Close_Word_Lists() {
  Close_Stream(lwords_fp);
  Close_Stream(gwords_fp);
}

void Close_Db_Files() {
  if (dump_words) Close_Word_Lists();
  for (uint16_t file = 0; file < kDataFiles; ++file) Close_Stream(file_slot[file].stream);
}

void Close_Pack_Files() {
  for (uint16_t index = 0; index < kPackFiles; ++index) Close_Stream(pack_slot[index].stream);
}

void Close_All_Files() {
  Close_Db_Files();
  Close_Pack_Files();
}

void Lock_All_Files() {
  for (uint16_t file = 0; file < kDbFiles; ++file) os::Request_Mutex(file_slot[file].mutex);
}
