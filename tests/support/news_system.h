// Plays the other program of the news system: the one that creates the shared segments and keeps them up to date.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "services/shared_segments.h"

// Creates the process table, the feed segment and the two user segments; use it inside a ScratchTest. What is written
// here shows at once in every process that has attached them. All starts as zeros but for the two noted below.
class NewsSystem {
 public:
  explicit NewsSystem(uint16_t source_count = 8);

  // The slot of a process number, from 1.
  uint32_t& Pid(uint16_t proc_no) { return pids_[proc_no - 1]; }

  // Puts the feed into the slot, in both tables of the feed segment.
  void Assign_Feed(uint8_t slot, uint8_t feed);

  // Stores the two characters in a segment of their own and points the feed's far pointer at them.
  void Name_Feed(uint8_t feed, std::string_view name);

  FeedSegment* feeds;
  std::span<SourceRecord> sources;  // start without a subject translation table
  std::span<uint32_t> user_masks;   // per user
  std::span<uint16_t> owners;       // per profile; start as kNone

 private:
  std::span<uint32_t> pids_;
  uint16_t names_;
};
