// A directory of its own for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Runs the test in a new, short, empty current directory, with shared segments of its own and none of the library's
// settings in the environment. At its end it puts the environment back as it found it.
class ScratchTest : public testing::Test {
 protected:
  ScratchTest();
  ~ScratchTest() override;

  // The absolute path of the directory, or of a name in it.
  std::string Path(const std::string& name = "") const;

 private:
  std::string root_;
  std::vector<std::string> environment_;
};

// Empty when the file is missing; cut at the file's end.
std::string Read_File(const std::string& path, uint64_t offset = 0, size_t size = std::string::npos);
void Write_File(const std::string& path, std::string_view bytes);
void Patch_File(const std::string& path, uint64_t offset, std::string_view bytes);

// Every file below the current directory, with its length and the time of its last change. Aging puts those times an
// hour back first, so that a change shows however soon it comes.
using Inventory = std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>>;
Inventory Take_Inventory(bool aging = false);

template <typename T>
std::string Bytes_Of(const T& record) {
  return {reinterpret_cast<const char*>(&record), sizeof record};
}
