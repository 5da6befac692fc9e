/*
 * Moves whole blocks through the platform's file calls and puts finished files in place of old
 * ones. A short transfer counts as a failure, even though some bytes may have moved.
 */
#include "services/block_io.h"

#include "platform/directory.h"

uint32_t Write_Block(const void* buf, uint32_t size, uint32_t count, os::File* stream) {
  const size_t bytes = size_t{size} * count;
  // A count of 0 skips the transfer and answers 0, the same as a failure.
  return count > 0 && os::Write(stream, buf, bytes).bytes == bytes ? count : 0;
}

uint32_t Read_Block(void* buf, uint32_t size, uint32_t count, os::File* stream) {
  const size_t bytes = size_t{size} * count;
  return count > 0 && os::Read(stream, buf, bytes).bytes == bytes ? count : 0;
}

uint32_t Write_Block_At(const void* buf, uint32_t size, uint32_t count, os::File* stream, uint64_t offset) {
  const size_t bytes = size_t{size} * count;
  return count > 0 && os::Write_At(stream, buf, bytes, offset).bytes == bytes ? count : 0;
}

uint32_t Read_Block_At(void* buf, uint32_t size, uint32_t count, os::File* stream, uint64_t offset) {
  const size_t bytes = size_t{size} * count;
  return count > 0 && os::Read_At(stream, buf, bytes, offset).bytes == bytes ? count : 0;
}

int Fputc_Raw(int c, os::File* stream) {
  // Only the low 8 bits are written, so -1 goes out as 255.
  const uint8_t byte = c;
  return Write_Block(&byte, 1, 1, stream) ? byte : -1;
}

bool Replace_File(os::FileGuard written, const std::string& temporary, const std::string& path) {
  // A late write error can show at the flush or the close, so both must succeed before the rename
  // touches `path`. release() hands the file over, so the guard does not close it again.
  const bool replaced = os::Flush(written.get()) == os::kOk && os::Close(written.release()) == os::kOk &&
                        os::Rename(temporary, path) == os::kOk;
  if (!replaced) os::Remove(temporary);
  return replaced;
}

uint64_t Query_Free_Space(const char* directory) {
  const std::optional<os::Volume> volume = os::Query_Volume(directory);
  return volume ? volume->free_bytes : 0;
}
