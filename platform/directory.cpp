/*
 * Finds, lists, compares, renames and removes files whose names may be spelled in another letter
 * case on the disk. Exists, Link_Target, Remove and Rename pass their paths through Resolve_Name;
 * the other functions take a path as it stands. Remove and Rename first ask a hook, which can
 * refuse them.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/file_hook.h"

namespace os {

// The exact spelling wins, and lstat lets even a dangling link count as found. Otherwise the last
// part of the path is compared without regard to case, and the first match in sorted order is
// taken; directories are not matched.
std::string Resolve_Name(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 || errno != ENOENT) return path;
  const std::string directory = path.substr(0, path.rfind(kPathSeparator) + 1);
  const char* name = path.c_str() + directory.size();
  for (const std::string& entry : List_Files(directory.empty() ? "." : directory)) {
    if (strcasecmp(entry.c_str(), name) == 0) return directory + entry;
  }
  return path;
}

bool Exists(const std::string& path) { return access(Resolve_Name(path).c_str(), F_OK) == 0; }

bool Is_Directory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Links are followed, so a link and its target are the same file. If either is missing the answer
// is false.
bool Is_Same_File(const std::string& a, const std::string& b) {
  struct stat of_a, of_b;
  return stat(a.c_str(), &of_a) == 0 && stat(b.c_str(), &of_b) == 0 && of_a.st_dev == of_b.st_dev &&
         of_a.st_ino == of_b.st_ino;
}

std::string Link_Target(const std::string& path) {
  constexpr int kMostLinks = 40;  // as many as the system follows in one path
  constexpr off_t kPathRoom = 4096;
  std::string target = Resolve_Name(path);
  // There are 41 rounds: 40 to follow links and one to see that the last target is no link. A
  // cycle ends in the empty answer.
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    // Some file systems give a link no size. A target that fills the room was cut: the link grew meanwhile.
    std::string leads_to(std::max<off_t>(info.st_size, kPathRoom) + 1, '\0');
    const ssize_t length = readlink(target.c_str(), leads_to.data(), leads_to.size());
    if (length < 0 || size_t(length) == leads_to.size()) break;
    leads_to.resize(length);
    const bool is_relative = leads_to.empty() || leads_to.front() != kPathSeparator;
    // A relative link counts from the directory that holds it: a/b leading to c gives a/c.
    target = (is_relative ? target.substr(0, target.rfind(kPathSeparator) + 1) : "") + leads_to;
  }
  return "";
}

Status Remove(const std::string& path) {
  if (Hook_Refuses(FileOp::kRemove, path)) return kDeviceFault;
  const std::string name = Resolve_Name(path);
  return unlink(name.c_str()) == 0 ? kOk : Last_Failure();
}

Status Rename(const std::string& from, const std::string& to) {
  if (Hook_Refuses(FileOp::kRename, from)) return kDeviceFault;
  // Resolving the target too replaces a file spelled in another case, instead of leaving two side
  // by side.
  const std::string source = Resolve_Name(from), target = Resolve_Name(to);
  return std::rename(source.c_str(), target.c_str()) == 0 ? kOk : Last_Failure();
}

std::vector<std::string> List_Files(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (!listing) return names;
  while (const dirent* entry = readdir(listing)) {
    bool is_directory = entry->d_type == DT_DIR;
    if (struct stat info; entry->d_type == DT_UNKNOWN) {
      // Links are not followed here, so a link to a directory is listed like a file, as it is when
      // d_type is known.
      is_directory = fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    if (!is_directory) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  std::ranges::sort(names);
  return names;
}

std::optional<Volume> Query_Volume(const std::string& directory) {
  struct stat info;
  struct statvfs space;
  if (stat(directory.c_str(), &info) != 0 || statvfs(directory.c_str(), &space) != 0) return std::nullopt;
  return Volume{info.st_dev, uint64_t{space.f_bavail} * space.f_frsize};
}

}  // namespace os
