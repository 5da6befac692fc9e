/*
 * Wraps descriptors in File objects and turns failed system calls into a Status. Read, Write,
 * Read_At and Write_At share one loop, Move_All, which asks the hook once through Admit and then
 * repeats its system call until the count is met, the file ends or a call fails. Open makes the
 * File that Close deletes.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directory.h"
#include "platform/file_hook.h"

namespace os {
namespace {

int Open_Flags(const char* mode) {
  const bool both = std::strchr(mode, '+') != nullptr;
  if (mode[0] == 'r') return both ? O_RDWR : O_RDONLY;
  // "w+b" gives O_RDWR | O_CREAT | O_TRUNC: only the first letter and a "+" count.
  return (both ? O_RDWR : O_WRONLY) | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
}

Status Admit(FileOp op, const File* file) {
  if (!file) return kInvalidHandle;
  return Hook_Refuses(op, file->path) ? kDeviceFault : kOk;
}

// `step` moves bytes from the given count on, as read and write do.
template <typename Step>
Transfer Move_All(FileOp op, const File* file, size_t size, Step step) {
  // A refusal or a size of 0 skips the loop, so no system call is made.
  Transfer done{0, Admit(op, file)};
  while (done.status == kOk && done.bytes < size) {
    const ssize_t moved = step(done.bytes);
    if (moved > 0) {
      done.bytes += moved;
    } else if (moved == 0) {
      // A write that moves nothing would repeat forever, so it ends as a full disk; a read keeps
      // kOk, as the file has ended.
      if (op == FileOp::kWrite) done.status = kDiskFull;
      // EINTR matches no branch and repeats from the same count: of 10 bytes, 6 moved, an
      // interruption and 4 more still give 10.
      break;
    } else if (errno != EINTR) {
      done.status = Last_Failure();
    }
  }
  return done;
}

}  // namespace

File* Open(const std::string& path, const char* mode, Status* why) {
  Status status = kDeviceFault;
  int fd = -1;
  if (!Hook_Refuses(FileOp::kOpen, path)) {
    const std::string name = Resolve_Name(path);
    fd = TEMP_FAILURE_RETRY(open(name.c_str(), Open_Flags(mode) | O_CLOEXEC, 0666));
    status = fd < 0 ? Last_Failure() : kOk;
  }
  if (why) *why = status;
  // Keeps the path as the caller gave it, not the resolved name, so later hook calls see the same
  // spelling as kOpen did.
  return fd < 0 ? nullptr : new File{fd, path};
}

Status Close(File* file) {
  if (!file) return kInvalidHandle;
  Status status = Admit(FileOp::kClose, file);
  // Runs even when the hook refuses, and is not repeated on EINTR: Linux has freed the number by
  // then, and another thread may have it.
  if (close(file->fd) != 0 && errno != EINTR) status = Last_Failure();
  delete file;
  return status;
}

Transfer Read(File* file, void* out, size_t size) {
  return Move_All(FileOp::kRead, file, size,
                  [&](size_t at) { return read(file->fd, static_cast<char*>(out) + at, size - at); });
}

Transfer Write(File* file, const void* bytes, size_t size) {
  return Move_All(FileOp::kWrite, file, size,
                  [&](size_t at) { return write(file->fd, static_cast<const char*>(bytes) + at, size - at); });
}

Status Seek(File* file, uint64_t offset) {
  if (!file) return kInvalidHandle;
  return lseek(file->fd, offset, SEEK_SET) < 0 ? Last_Failure() : kOk;
}

Transfer Read_At(File* file, void* out, size_t size, uint64_t offset) {
  return Move_All(FileOp::kRead, file, size,
                  [&](size_t at) { return pread(file->fd, static_cast<char*>(out) + at, size - at, offset + at); });
}

Transfer Write_At(File* file, const void* bytes, size_t size, uint64_t offset) {
  return Move_All(FileOp::kWrite, file, size, [&](size_t at) {
    return pwrite(file->fd, static_cast<const char*>(bytes) + at, size - at, offset + at);
  });
}

Status Write_Text(File* file, std::string_view text) { return Write(file, text.data(), text.size()).status; }

Status Read_Whole(File* file, std::string* out) {
  out->resize(Size(file));
  const Transfer got = Read_At(file, out->data(), out->size(), 0);
  // Short when the file shrinks after Size; *out then keeps its full length.
  return got.status == kOk && got.bytes < out->size() ? kEndOfFile : got.status;
}

uint64_t Size(File* file) {
  struct stat info;
  return file && fstat(file->fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

Status Reserve(File* file, uint64_t size) {
  if (const Status refused = Admit(FileOp::kReserve, file)) return refused;
  do {
    // posix_fallocate returns its error and leaves errno alone, so it is stored where Last_Failure
    // looks.
    errno = posix_fallocate(file->fd, 0, size);
  } while (errno == EINTR);
  return errno == 0 ? kOk : Last_Failure();
}

Status Flush(File* file) {
  if (const Status refused = Admit(FileOp::kFlush, file)) return refused;
  return TEMP_FAILURE_RETRY(fdatasync(file->fd)) == 0 ? kOk : Last_Failure();
}

void Begin_Flush(File* file) {
  // A length of 0 means through to the end of the file.
  if (file) sync_file_range(file->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

Status Copy_Permissions(File* file, const std::string& model) {
  if (const Status refused = Admit(FileOp::kWrite, file)) return refused;
  constexpr mode_t kPermissions = S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;
  struct stat info;
  if (stat(Resolve_Name(model).c_str(), &info) != 0) return Last_Failure();
  return fchmod(file->fd, info.st_mode & kPermissions) == 0 ? kOk : Last_Failure();
}

}  // namespace os
