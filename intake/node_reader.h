// Reads a whole take chain, with the EM/LNM data of its takes. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/story_header.h"

#pragma pack(push, 1)
struct FirstStory {
  DBTIME dbtime;
  char headline[kHeadlineBytes];
  uint8_t feed;
  STORYADDR at;
};
#pragma pack(pop)
static_assert(sizeof(FirstStory) == 133);

// One take. Behind it follow its EM/LNM area (the start of a Stybuf_Header with only the EM/LNM words and fields set,
// then the three fields) and its text.
struct StoryNode {
  uint16_t rest_length;  // the bytes behind the node
  uint16_t emlnm_length;
  StoryNode* next;

  uint8_t* Emlnm() { return reinterpret_cast<uint8_t*>(this + 1); }
  char* Text() { return reinterpret_cast<char*>(Emlnm() + emlnm_length); }
};

// For the chain at link_cursor: its first take; the profiles that any take matched and no extra part excludes
// (kProfileBitsBytes); its block, inside the link table; and the list of its takes, for Free_Story_Nodes.
//
// Answers how many those are. kErrFailure when the chain has no block or a take no EM/LNM data, or the code of a failed
// read; there is no list then.
int Read_Node_Story(FirstStory* first, uint8_t* profiles, uint8_t** block, StoryNode** list);

void Free_Story_Nodes(StoryNode* list);
