// Where the things live that processes share by name: the directory in TALVERON_SHM, or else a private one of the
// user's in the shared-memory file system.
#pragma once

#include <string>
#include <string_view>

namespace os {

// With its trailing separator. Empty when it does not exist (and is not to be created), or when somebody else could
// have planted or could change the default one.
std::string Shared_Directory(bool create);

// The one file name for `name` in every letter case; no name leads out of the directory.
std::string Shared_File_Name(std::string_view kind, std::string_view name);

}  // namespace os
