// The life of a take chain in the working link table: it is started, grows, ends or is cut off, and is at last
// summarised, written into the headers of its takes, and freed. Only Make_Link_Story frees chains, so in a program that
// never calls it the table fills up and later stories go unlinked. A chain may outlive the pack of a take; from then on
// that take is left out (see Read_Take_Header).
#pragma once

#include <cstdint>
#include <vector>

#include "store/link_table.h"
#include "store/story_input.h"

// What Find_Link_Chain answers in place of a head record.
constexpr int kNewChain = -1;
constexpr int kNotLinked = -2;

// Before the story is stored: the chain of this feed and key.
int Find_Link_Chain(uint8_t feed, const uint8_t* key, int more);

// After it is stored, with that answer. `block`, if not null, becomes or is ORed into the chain's block. Answers 0, or
// kErrBadArgument for an answer that Find_Link_Chain cannot give or an address that no pack can have; kNotLinked does
// nothing and answers 0, whatever the address.
int Add_Story_Link(int found, uint8_t feed, uint16_t minute, const uint8_t* key, uint16_t pack, uint16_t story,
                   int more, const uint8_t* block);

// The steps of that; they require hLinkSem. A `head` of kNone starts a chain. Records or an address out of range are
// not taken.
uint16_t Find_Free_Link_Rec();
void Add_Link_Rec(uint16_t head, uint16_t rec, uint16_t pack, uint16_t story, uint8_t feed, uint16_t minute,
                  const uint8_t* key, const uint8_t* block);

// Cuts off the chains with a take in a pack of the other parity, also for a pack number that the ring does not have.
void Expire_Pack_Links(uint16_t pack);

// Moves link_cursor on to the next chain that has ended, or whose head has had no take for 90 minutes, and answers 1.
// 0 at the end of the list.
int Check_Link_Expiry(uint16_t now);

inline constexpr const char* link_status_text[] = {"", "Completed", "More than maximum takes", "Too Long to complete",
                                                   "More than allowable link stories"};

// Lists in story_buf the headlines of the chain at link_cursor, with a headline and feed in link_story_hdr, and
// finishes the chain. Takes that are gone are left out. 0 when none of the headers could be read. For the thread that
// adds stories.
inline Story_Header link_story_hdr;
int Make_Link_Story();

// Closes the chain (writes the ext area of every take that is not gone) and frees its records. Answers 0; a record
// that heads no chain, or that the table does not have, is left alone.
int Finish_Link_Chain(uint16_t rec);

// These require hLinkSem, taken inside a RingReader.
void Close_Link_Chain(uint16_t rec);
void Free_Link_Chain(uint16_t rec);

// In order, also those that are gone; none unless `rec` heads a chain. Requires hLinkSem.
std::vector<STORYADDR> Takes_Of(uint16_t rec);
