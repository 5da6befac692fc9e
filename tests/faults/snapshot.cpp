/*
 * Keeps the contents of all regular files below the current directory and puts them back on
 * demand. The constructor stores each file's size and its blocks that are not all zeros; Restore
 * deletes the files present and rebuilds the stored ones from that. Directories are neither
 * removed nor made, so they must still exist.
 */
#include "tests/faults/snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Present_Files() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_normal());
  }
  return files;
}

Snapshot::Blocks Filled_Blocks(const fs::path& path) {
  const std::string zeros(Snapshot::kBlockBytes, '\0');
  Snapshot::Blocks blocks;
  const int fd = open(path.c_str(), O_RDONLY);
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);  // a hole that has been read ahead may count as data
  for (off_t offset = 0; (offset = lseek(fd, offset, SEEK_DATA)) >= 0; offset += zeros.size()) {
    // SEEK_DATA may answer with an offset inside a block, so it is rounded down to keep the keys
    // aligned.
    offset -= offset % zeros.size();
    std::string block = zeros;
    block.resize(pread(fd, block.data(), block.size(), offset));
    if (!zeros.starts_with(block)) blocks[offset] = block;
  }
  close(fd);
  return blocks;
}

}  // namespace

Snapshot::Snapshot() {
  for (const fs::path& path : Present_Files()) files_[path] = {fs::file_size(path), Filled_Blocks(path)};
}

void Snapshot::Restore() const {
  for (const fs::path& path : Present_Files()) fs::remove(path);
  for (const auto& [name, file] : files_) {
    std::ofstream out(name, std::ios::binary);
    out.exceptions(std::ios::failbit | std::ios::badbit);
    // Setting the size first leaves holes wherever no block is written.
    fs::resize_file(name, file.size);
    for (const auto& [offset, block] : file.blocks) out.seekp(offset).write(block.data(), block.size());
  }
}
