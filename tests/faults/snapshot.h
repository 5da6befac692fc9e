// The files below the current directory, kept in memory so that every trial can start from the same ones.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class Snapshot {
 public:
  Snapshot();

  // Removes what has come since. The files come back sparse, which is what makes it quick.
  void Restore() const;

  // The stretches of a file that hold anything but zeros, by their offsets.
  static constexpr size_t kBlockBytes = 0x1000;
  using Blocks = std::map<uint64_t, std::string>;
  const Blocks& Blocks_Of(const std::string& name) const { return files_.at(name).blocks; }

 private:
  struct File {
    uint64_t size;
    Blocks blocks;
  };
  std::map<std::string, File> files_;
};
