// A database whose packs 0 and 1 are rolled and whose pack 2 is the current one. Each holds the same six stories: story
// s came on the feed of slot s. The users and the profiles' owners are the sample's.
#pragma once

#include <cstdint>
#include <vector>

#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "tests/support/database.h"
#include "tools/sample/installation.h"

constexpr uint16_t kFilledPacks = 3;

class FilledDatabase : public DatabaseTest {
 protected:
  void Fill_Database() {
    Create_Database();
    In_Child([] {
      const std::vector<uint16_t> profiles_of_story[] = {{1}, {2, 3}, {0, 1, 3}, {1, 3}, {2, 1023}, {0}};
      Open_Database();
      for (uint16_t pack = 0, seq = 0; pack < kFilledPacks; ++pack) {
        ASSERT_EQ(pack > 0 ? Pack_Rollover() : 0, 0);
        for (size_t s = 0; s < std::size(profiles_of_story); ++s) {
          Add_Story({.feed = sample::kFeeds[s], .seq = ++seq, .body = "News.\r\n", .profiles = profiles_of_story[s]});
        }
      }
      ASSERT_EQ(Save_DB(0), 0);
    });
  }
};
