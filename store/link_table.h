// The link table gathers the takes of a story into a chain while they arrive. This is the table and its file; the
// operations on chains are in store/take_chains.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/layout.h"
#include "store/pack_header.h"
#include "store/story_address.h"
#include "store/story_header.h"

constexpr uint16_t kTakesPerRecord = 10;

enum ChainStatus : uint16_t { kChainOpen, kChainCompleted, kChainTooManyTakes, kChainTimedOut, kChainCrowdedOut };

// A chain is its head record and those that continue it; all but the last are full. The records in use form one list,
// in which the chains stand in the order of their start, each in one piece.
struct LINKNODE {
  uint16_t feed;
  uint16_t last_min;  // minute of the day of the record's latest take
  uint16_t nitems;
  uint16_t status;  // in the head
  STORYADDR items[kTakesPerRecord];
  uint8_t link_key[kLinkKeyBytes];  // in the head; zeros in the others
  uint16_t head;
  uint16_t next;  // in the list; kNone at its end
  uint16_t last;  // in the head: the chain's last record; in the others their own number
};

struct LINKTAB {
  uint16_t nused;
  uint8_t used_map[kLinkRecords / 8];
  uint16_t list_head, list_tail;       // meaningful while nused is not 0
  uint8_t text_map[kLinkRecords / 8];  // the heads that own a block
  LINKNODE nodes[kLinkRecords];
};
static_assert(sizeof(LINKNODE) == 70 && offsetof(LINKNODE, link_key) == 48);
static_assert(sizeof(LINKTAB) == kLinkTableBytes && offsetof(LINKTAB, nodes) == 70);

using LinkBlock = uint8_t[kLinkBlockBytes];

// By pack parity and story number: record * kTakesPerRecord + item, or kNone. Packs of one parity share the slots.
using LinkIndexHalf = uint16_t[kPackStories];

// Any `type` but kWorkingLinks means the Backup table.
enum LinkTableType : uint16_t { kWorkingLinks = 0, kBackupLinks = 1 };

// The working table, under hLinkSem.
inline LINKTAB* link_hdr;
inline LINKNODE* link_nodes;
inline LinkIndexHalf* link_idx;
inline LinkBlock* link_text;
inline uint16_t link_cursor = kNone;  // where the walk for expired chains stands; kNone: at the start

// A read-only copy from the Backup set, as of bk_link_pack. A program that loads it supplies bk_pack_hdr; a pack
// without an entry is taken to hold stories. Until it is allocated or loaded it holds nothing.
inline LINKTAB* bk_link_hdr;
inline LINKNODE* bk_link_nodes;
inline LinkIndexHalf* bk_link_idx;
inline LinkBlock* bk_link_text;
inline uint16_t bk_link_pack;
inline PACKHDR* bk_pack_hdr[kMaxPacks];

// These two answer 0, or kErrFailure with db_errno. A pack without stories takes over the table of the one before.
// Loading for a pack that the ring does not have answers kErrBadArgument; loading allocates a table that is not yet.
int Alloc_Link_Table(uint16_t type);
int Load_Link_Table(uint16_t type, uint16_t pack);

// The working table, mirrored. 0, the code of the failed write, or kErrBadArgument for a pack that the ring does not
// have.
int Save_Link_Table(uint16_t pack);

// These answer 0, or kErrBadArgument for a record or item that the table does not have.
int Rebuild_Link_Index(uint16_t type);
int Set_Link_Index(uint16_t type, uint16_t rec, uint16_t item);
int Clear_Link_Index(uint16_t rec, uint16_t item);

// Packs are reused, so the story at a take's address is still that take only while its header carries the chain's
// key. (Its feed is not compared: a stored header holds the feed of the story, while the chain goes by the feed of the
// story buffer.)
inline bool Has_Chain_Key(const STORYHDR& story, const uint8_t* key) {
  return std::memcmp(story.link_key, key, kLinkKeyBytes) == 0;
}

// Reads into *out the header of the take at `at` of the chain whose head is `head`. 0 while the story there is that
// take; kErrBadArgument once the take is gone (its pack no longer counts it, or another story stands there); else the
// code of the failed read, which tells nothing about it. A caller that holds hLinkSem has to be inside a RingReader.
int Read_Take_Header(STORYADDR at, const LINKNODE& head, STORYHDR* out);

// The block of the chain that holds the story, or null.
uint8_t* Get_Link_Text(uint16_t type, uint16_t pack, uint16_t story);

// 1 with the story's ExtArea in `out`; else that is all 0xFF and the answer is 0, or kErrFailure for an inconsistent
// table. Only the table's own pack and the one before are answered for: any other, one beyond the ring or a story
// number beyond a pack too, has 0. A take that is gone is not answered for, and is left out of
// the ext areas of the others.
int Get_Link_Entry(uint16_t type, uint16_t pack, uint16_t story, uint8_t* out);
