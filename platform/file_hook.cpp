/*
 * Keeps one process-wide hook in an atomic.
 */
#include "platform/file_hook.h"

#include <atomic>

namespace os {
namespace {

std::atomic<FileHook> file_hook;

}  // namespace

void Set_File_Hook(FileHook hook) { file_hook = hook; }

bool Hook_Refuses(FileOp op, const std::string& path) {
  // One load, as another thread may null it before the call.
  const FileHook hook = file_hook;
  return hook && hook(op, path);
}

}  // namespace os
