// Whole blocks to and from a file. A transfer answers `count` when every byte was moved, else 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

// At the file's own position.
uint32_t Write_Block(const void* buf, uint32_t size, uint32_t count, os::File* stream);
uint32_t Read_Block(void* buf, uint32_t size, uint32_t count, os::File* stream);

// At an offset; the position stays.
uint32_t Write_Block_At(const void* buf, uint32_t size, uint32_t count, os::File* stream, uint64_t offset);
uint32_t Read_Block_At(void* buf, uint32_t size, uint32_t count, os::File* stream, uint64_t offset);

// The byte as 0 to 255, or -1.
int Fputc_Raw(int c, os::File* stream);

// Flushes and closes a file that was written as `temporary`, and renames it over `path`. Whatever fails, `path` is as
// it was and `temporary` is gone.
bool Replace_File(os::FileGuard written, const std::string& temporary, const std::string& path);

// The free bytes of the directory's volume; 0 when it cannot be asked.
uint64_t Query_Free_Space(const char* directory);
