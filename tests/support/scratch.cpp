/*
 * Gives a test a directory of its own under /tmp and an environment that it may change, with
 * helpers to read, write, patch and list files. The constructor saves the environment before it
 * changes any of it; the destructor puts it back, steps out of the directory and removes the whole
 * tree. A failed write is reported through gtest, whereas a missing file simply reads as empty.
 */
#include "tests/support/scratch.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Its entries, "NAME=value".
std::vector<std::string> Environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

// Takes out first what is new or has another value, then sets what is missing. With A=1 saved and
// A=2 now, the entry A=2 is not among the saved ones, so A is unset, and the second loop, which
// overwrites nothing, sets A=1 again.
void Restore_Environment(const std::vector<std::string>& saved) {
  for (const std::string& entry : Environment()) {
    if (std::ranges::find(saved, entry) == saved.end()) unsetenv(entry.substr(0, entry.find('=')).c_str());
  }
  for (const std::string& entry : saved) {
    const size_t equals = entry.find('=');
    if (equals != entry.npos) setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 0);
  }
}

}  // namespace

ScratchTest::ScratchTest() : root_("/tmp/ndbXXXXXX"), environment_(Environment()) {
  if (!mkdtemp(root_.data())) std::abort();
  fs::create_directory(Path());
  fs::current_path(Path());
  // The segments' path lies beside the test's directory, not in it, so the directory starts empty.
  setenv("TALVERON_SHM", (root_ + "/shm").c_str(), 1);
  for (const char* setting : {"TALVERON", "NPDIR", "BACKUP", "COMPOPTIONS"}) unsetenv(setting);
}

ScratchTest::~ScratchTest() {
  Restore_Environment(environment_);
  std::error_code ignored;
  fs::current_path("/", ignored);
  fs::remove_all(root_, ignored);
}

std::string ScratchTest::Path(const std::string& name) const { return root_ + (name.empty() ? "/w" : "/w/") + name; }

std::string Read_File(const std::string& path, uint64_t offset, size_t size) {
  std::error_code missing;
  const uint64_t length = fs::file_size(path, missing);
  if (missing || offset >= length) return "";
  // With a length of 10, an offset of 8 and a size of 5 this is 2 bytes. The check above keeps the
  // difference from wrapping.
  std::string bytes(std::min<uint64_t>(size, length - offset), '\0');
  std::ifstream(path, std::ios::binary).seekg(offset).read(bytes.data(), bytes.size());
  return bytes;
}

void Write_File(const std::string& path, std::string_view bytes) {
  ASSERT_TRUE(std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size()).flush()) << path;
}

void Patch_File(const std::string& path, uint64_t offset, std::string_view bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(file.seekp(offset).write(bytes.data(), bytes.size()).flush()) << path;
}

Inventory Take_Inventory(bool aging) {
  const auto each_file = [](const auto& visit) {
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
      if (entry.is_regular_file()) visit(entry);
    }
  };
  // All of them first, since a link and its target are one file.
  if (aging) {
    each_file([](const fs::directory_entry& entry) {
      fs::last_write_time(entry, fs::file_time_type::clock::now() - std::chrono::hours(1));
    });
  }
  Inventory files;
  each_file([&](const fs::directory_entry& entry) {
    files[entry.path()] = {entry.file_size(), entry.last_write_time()};
  });
  return files;
}
