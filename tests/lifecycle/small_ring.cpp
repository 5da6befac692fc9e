/*
 * Builds the hand-sized database of the lifecycle tests and reads its files back as raw bytes and
 * log entries. The database has to be created before a Backup set is added or a pack is rolled.
 */
#include "tests/lifecycle/small_ring.h"

#include <cstdlib>
#include <filesystem>

#include "lifecycle/rollover.h"
#include "services/text.h"
#include "vocab/words.h"

void SmallRingTest::Create_Small_Ring(uint16_t packs) {
  std::filesystem::remove_all("data");
  for (const char* file :
       {"config.np", "query0.bms", "query1.bms", "query.dat", "cview0.bms", "cview1.bms", "DB.LOG"}) {
    std::filesystem::remove(file);
  }
  Create_Database(packs);
  Numbers head{4, 8680, 8680 * 5, 0};
  std::string text;
  // Word n takes the bytes from 5n up to 5n + 5, so X0007 starts at 35. The 0 that ends `head` is
  // the start of word 0, and the last offset, 43400, still fits 16 bits.
  for (unsigned id = 0; id < 8680; ++id) {
    text += Format("\xF0%04u", id);
    head.push_back(text.size());
  }
  Write_File("core.dic", Bytes_Of_Numbers(head) + text);
  keep_numbers = 1;
}

void SmallRingTest::Add_Backup_Set() {
  // Throws if "backup" already holds these files, so it can run once for a test.
  std::filesystem::copy("data", "backup");
  setenv("BACKUP", Path("backup").c_str(), 1);
}

void Roll_Pack(const std::vector<sample::Story>& stories) {
  for (const sample::Story& story : stories) Add_Story(story);
  EXPECT_EQ(Pack_Rollover(), 0);
}

std::string Bytes_Of_Numbers(const Numbers& numbers) {
  std::string bytes;
  for (const uint16_t number : numbers) bytes += Bytes_Of(number);
  return bytes;
}

void Expect_Files_Hold(const std::vector<Stretch>& stretches) {
  for (const auto& [what, file, offset, bytes] : stretches) {
    EXPECT_EQ(Read_File("data/" + file, offset, bytes.size()), bytes) << what;
  }
}

std::vector<std::string> Log_Entries() {
  const std::string log = Read_File("DB.LOG");
  std::vector<std::string> entries;
  for (size_t start = 0, end; (end = log.find("\r\n", start)) != log.npos; start = end + 2) {
    // The time before the first "--" is dropped, and each line needs such a tag. A last line
    // without its line end is left out.
    const size_t tag = log.find("--", start);
    entries.push_back(log.substr(tag, end - tag));
  }
  return entries;
}
