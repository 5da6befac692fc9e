// A new database with its files open and its tables allocated, into which the tests put stories by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/story_header.h"
#include "tests/support/database.h"
#include "tests/support/scratch.h"

// Where the region of pack 4 or 5 starts in its pack file, and where its headers and its text start within it.
constexpr uint32_t kSecondPackAt = 0x87A002, kHeadersAt = 0x4002, kTextAt = 0x27A002;

// The Main set is the directory "main" and the Backup set "backup".
class OpenStore : public ScratchTest {
 protected:
  // With six packs, pack 5 lies at the start of no file.
  void Open(uint16_t packs = 6, uint16_t current = 5);
  void TearDown() override;

  // Saves the current pack's stories and starts the next pack empty.
  void Move_On();

  // Stored on 14 June 1996 at 16:05. `text` may go on behind a NUL.
  STORYADDR Add_Story(const std::string& headline, const std::string& text = "text");

  // The result of the text saver alone.
  int Append(const std::string& text, int mode = 0);

 private:
  void Start_Pack(uint16_t pack);
};

int Save(void (*saver)(int*), int mode);

// By this thread. No test may end with a lock held.
bool Is_Held(uint32_t mutex);

// Answers bytes that no other call gives, none of them 0, and puts them into the table if there is one.
std::string Scribble(void* table, size_t size);

struct Piece {
  uint32_t offset;
  std::string bytes;
};

// The action answers 0, and changes nothing but these pieces in the file of each set.
void Expect_Writes(const std::string& file, const std::vector<Piece>& in_main, const std::vector<Piece>& in_backup,
                   const std::function<int()>& action);

// As "5:0 5:2 5:1 -": the first, last, next and previous take.
std::string Text_Of(const ExtArea& ext);
