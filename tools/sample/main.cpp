// make_sample writes what a newcomer lacks to try the two programs.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/sample/installation.h"
#include "tools/sample/old_database.h"
#include "tools/sample/wire.h"

int main(int argc, char** argv) try {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s <installation directory> <old database directory> <stories> [<seed>]\n", argv[0]);
    return 2;
  }
  // The installation directory must exist already; only the database directory is created.
  sample::Write_Installation(argv[1]);
  sample::Write_User_Files(argv[1]);
  // The count and seed are parsed after the installation files are written, so an argument that is
  // not a number ends with exit code 1 and leaves those files behind.
  const auto stories = sample::Wire_Stories(std::stoul(argv[3]), argc > 4 ? std::stoul(argv[4]) : 1);
  std::printf("%zu stories in %u old packs\n", stories.size(), sample::Write_Old_Database(argv[2], stories));
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
  return 1;
}
