// A database of the previous format (convertdb/old_format.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "convertdb/old_format.h"
#include "tools/sample/story.h"

namespace sample {

struct OldRing {
  uint16_t stories_per_pack = kOldPackStories;  // fewer when their text fills the pack first
  uint16_t oldest_pack = 2;                     // so the ring has wrapped; taken modulo the pack count
};

// Creates the directory. The ring gets the packs that the stories fill, or one empty pack; answers their number. No
// profile is younger than a story. Throws when a file cannot be written.
uint16_t Write_Old_Database(const std::filesystem::path& directory, std::span<const Story> stories, OldRing ring = {});

}  // namespace sample
