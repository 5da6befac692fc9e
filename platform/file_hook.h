// The seam for fault tests: every file operation of the platform layer asks the hook first.
#pragma once

#include <string>

namespace os {

enum class FileOp { kOpen, kRead, kWrite, kFlush, kReserve, kClose, kRename, kRemove };

// Answers true to make the operation fail; it may also end the process. Called on any thread.
using FileHook = bool (*)(FileOp op, const std::string& path);

// Null removes the hook.
void Set_File_Hook(FileHook hook);

bool Hook_Refuses(FileOp op, const std::string& path);

}  // namespace os
