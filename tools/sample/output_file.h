// A new file, written at any position. Every failure throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace sample {

class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path) {
    // Set before the open, so that a file that cannot be opened throws as well.
    stream_.exceptions(std::ios::failbit | std::ios::badbit);
    stream_.open(path, std::ios::binary);
  }

  OutputFile& At(uint64_t offset) {
    stream_.seekp(offset);
    return *this;
  }
  OutputFile& Put_All(const auto& records) {
    const auto bytes = std::as_bytes(std::span(records));
    // Flushed at once, because an error that first showed when the destructor closes the file
    // would not be thrown.
    stream_.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()).flush();
    return *this;
  }
  OutputFile& Put(const auto& record) { return Put_All(std::span(&record, 1)); }

 private:
  std::ofstream stream_;
};

}  // namespace sample
