// Open files. Nothing is buffered, and an interrupted or partial system call is continued. Every operation on a null
// file fails with kInvalidHandle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace os {

struct File {
  int fd = -1;
  std::string path;
};

// `mode` is "r", "w" or "a", with "+" for both directions; a "b" is allowed and means nothing. The name is matched as
// Resolve_Name does. Null on failure, with the reason in *why.
File* Open(const std::string& path, const char* mode, Status* why = nullptr);

// The file is gone afterwards, whatever the answer.
Status Close(File* file);

struct FileCloser {
  void operator()(File* file) const { Close(file); }
};
using FileGuard = std::unique_ptr<File, FileCloser>;

// A read that meets the end of the file is short with the status kOk.
struct Transfer {
  size_t bytes;
  Status status;
};

// At the file's own position, which moves on.
Transfer Read(File* file, void* out, size_t size);
Transfer Write(File* file, const void* bytes, size_t size);
Status Seek(File* file, uint64_t offset);

// At an offset, leaving the position alone, so that threads can share the file.
Transfer Read_At(File* file, void* out, size_t size, uint64_t offset);
Transfer Write_At(File* file, const void* bytes, size_t size, uint64_t offset);

Status Write_Text(File* file, std::string_view text);
Status Read_Whole(File* file, std::string* out);

// 0 when the size cannot be had.
uint64_t Size(File* file);

// Takes the disk space for the first `size` bytes now; the file grows to that size.
Status Reserve(File* file, uint64_t size);

// Returns when what was written is on the disk.
Status Flush(File* file);

// Starts the disk on what was written, without waiting: a later Flush then has less to wait for.
void Begin_Flush(File* file);

// Gives the file exactly the permissions of the file at `model`, whatever the creation mask took from them when it was
// made. The hook sees this as a write.
Status Copy_Permissions(File* file, const std::string& model);

}  // namespace os
