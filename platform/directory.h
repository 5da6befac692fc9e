// Paths, directories and volumes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace os {

constexpr char kPathSeparator = '/';

// The path itself when it exists. Otherwise the entry of its directory that has the same name but for letter case, if
// there is one: files copied from an old installation arrive in capitals. Open, Exists, Remove and Rename all do this.
std::string Resolve_Name(const std::string& path);

bool Exists(const std::string& path);
bool Is_Directory(const std::string& path);
bool Is_Same_File(const std::string& a, const std::string& b);

// The file that the path leads to through symbolic links, however many, so that it can be replaced where it lies; a
// path that is no link is its own answer. A link's relative target counts from the link's directory. Empty for links
// that go round in a circle, or that cannot be read.
std::string Link_Target(const std::string& path);

// Of a symbolic link, the link goes and not its target.
Status Remove(const std::string& path);

// Replaces `to` in one step.
Status Rename(const std::string& from, const std::string& to);

// The sorted names of all entries but the subdirectories. A symbolic link is listed whatever it leads to.
std::vector<std::string> List_Files(const std::string& directory);

struct Volume {
  uint64_t id;  // equal for all directories of one file system
  uint64_t free_bytes;
};
std::optional<Volume> Query_Volume(const std::string& directory);

}  // namespace os
