// How a stored story is named.
#pragma once

#include <cstdint>

constexpr uint16_t kNoPack = 0xFFFF;

#pragma pack(push, 1)
struct STORYADDR {
  uint16_t pack;  // kNoPack: names no story
  uint16_t story;

  bool operator==(const STORYADDR&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(STORYADDR) == 4);

constexpr STORYADDR kNoStory{kNoPack, 0xFFFF};

// The place of a story among the takes (the parts) of one story.
struct ExtArea {
  STORYADDR ext_first, ext_last, ext_next, ext_prev;
};
static_assert(sizeof(ExtArea) == 16);

constexpr ExtArea kNoTakes{kNoStory, kNoStory, kNoStory, kNoStory};

// The place of a story among its versions.
struct LinkArea {
  STORYADDR link_next;  // the newer one
  STORYADDR link_prev;  // the older one, which this story replaces
};
static_assert(sizeof(LinkArea) == 8);
