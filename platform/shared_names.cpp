/*
 * Settles which directory holds the shared things and turns their names into single file names,
 * which callers append to it.
 */
#include "platform/shared_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/directory.h"

namespace os {
namespace {

// By lstat a symbolic link fails here, even one that leads to a directory of the user's own.
bool Is_Private_Directory(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

std::string Shared_Directory(bool create) {
  const char* setting = std::getenv("TALVERON_SHM");
  const bool chosen = setting && *setting;
  const std::string path = chosen ? setting : "/dev/shm/talveron-" + std::to_string(geteuid());
  // The result is not looked at: mkdir also fails when the directory exists, and the check below
  // decides either way.
  if (create) mkdir(path.c_str(), S_IRWXU);
  return (chosen ? Is_Directory(path) : Is_Private_Directory(path)) ? path + kPathSeparator : "";
}

std::string Shared_File_Name(std::string_view kind, std::string_view name) {
  std::string file = std::string(kind) + '.';
  // Only ASCII letters change case: kind "name" with name "\Shm\a1" gives "name.+SHM+A1".
  for (const char c : name) file += c == '\\' || c == '/' ? '+' : c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  return file;
}

}  // namespace os
