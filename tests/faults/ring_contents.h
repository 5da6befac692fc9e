// A ring of small packs, and the proof that it holds exactly the stories that it should.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tests/support/database.h"

constexpr uint16_t kSmallPack = 12;

// Wire copy with words that each kind of index has to find, some of them in one run of kSmallPack stories only.
std::vector<sample::Story> Marked_Stories(size_t count);

// By pack; one that is left out is empty.
using RingContents = std::map<uint16_t, std::span<const sample::Story>>;

// What is left of the stories after they have been added to an empty ring.
RingContents Contents_After(std::span<const sample::Story> stories, uint16_t packs, uint16_t per_pack = kSmallPack);

// Reads every story of the open database, and holds its answers against a scan of the texts.
void Expect_Contents(const RingContents& contents);

class MarkedRingTest : public DatabaseTest {
 protected:
  // Creates the database, adds the stories and takes a checkpoint.
  void Create_Ring(uint16_t packs, std::span<const sample::Story> stories);
};
