// Moving along the versions and the takes of a story. *addr names the story and *hdr is its header; a move updates
// both. With `fetch` the start's header is read first. Packs are reused, so a link counts only when its target points
// back, and a link between takes only when its target has the key of the chain too. The answer is 1 for a move, 0 for
// none, or an error code: kErrBadArgument for a start of no pack (kNoPack), or one that is not stored and has its
// header read. Any thread.
#pragma once

#include <cstdint>

#include "store/story_header.h"

// After 0 from a step, *hdr may be the header of the story that failed the test.
int Story_Link_Newer(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch);
int Story_Link_Older(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch);
int Story_Link_Newest(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch);
int Story_Link_Oldest(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch);

// Takes are linked in their oldest versions.
int Story_Ext_Next(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch);
int Story_Ext_Prev(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch);

// kErrBadArgument for a story that is no take; kChainStillOpen when there is no last take yet.
constexpr int kChainStillOpen = 2;
int Story_Ext_First(STORYADDR* addr, STORYHDR* hdr);
int Story_Ext_Last(STORYADDR* addr, STORYHDR* hdr);

// Reads the story's header, with the ext area of its oldest version, and moves *addr to that version. 0 or an error.
int Get_Oldest_Ext(STORYADDR* addr, STORYHDR* hdr);

// Puts the ext area of the oldest version into *hdr; *addr stays.
void Take_Oldest_Ext(STORYADDR* addr, STORYHDR* hdr);

// Puts all but the key and the links of the newest version into *hdr, and moves *addr there.
void Take_Newest_Hdr(STORYADDR* addr, STORYHDR* hdr);

enum MatchMode : uint16_t {
  kLatestText = 2,  // and 0 and 1: the newest version, which may be the story itself
  kFirstTake,
  kPreviousTake,
  kNextTake,
  kLastTake,
  kOldestVersion,
  kOlderVersion,
  kNewerVersion,
  kNewestVersion,
};

// Moves, and fetches what it reached as Get_Story_Text does; of a take, the newest version. *text is null, and the
// answer is the move's, when there was none.
int Match_Story(STORYADDR* addr, STORYHDR* hdr, uint8_t** text, uint16_t mode, uint16_t* len);

// The headers of up to `max` findable stories among `items` (five bytes each, a STORYADDR first), from item cursor[0]
// on. Answers how many; cursor[i] becomes the item of header i.
int Get_Headers(const uint8_t* items, uint8_t nitems, uint8_t* cursor, uint16_t max, STORYHDR* out);
