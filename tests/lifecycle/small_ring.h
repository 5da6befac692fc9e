// A database whose contents can be worked out by hand, and the means to look into its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/database.h"

class SmallRingTest : public DatabaseTest {
 protected:
  // It replaces an earlier one. Core word n is X and n in four digits, and numbers are indexed. Any other word with a
  // digit at its end is indexed as it stands, a byte for each character as long as no two letters meet.
  void Create_Small_Ring(uint16_t packs = 4);

  // Copies the database into the directory "backup", and makes that its Backup set.
  void Add_Backup_Set();
};

// Adds the stories and rolls their pack over.
void Roll_Pack(const std::vector<sample::Story>& stories);

using Numbers = std::vector<uint16_t>;

// As the files hold them: 16 bits each.
std::string Bytes_Of_Numbers(const Numbers& numbers);

// What a file of the Main set has to hold at an offset.
struct Stretch {
  const char* what;
  std::string file;
  uint64_t offset;
  std::string bytes;
};
void Expect_Files_Hold(const std::vector<Stretch>& stretches);

// The entries of DB.LOG without their times and line ends.
std::vector<std::string> Log_Entries();
