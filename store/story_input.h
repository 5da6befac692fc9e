// The two records in which a story is handed to the database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/db_time.h"
#include "services/text.h"
#include "store/story_header.h"

#pragma pack(push, 1)
struct Story_Header {
  uint8_t reserved;
  DBTIME dbtime;
  char headline[kHeadlineBytes];
  uint8_t feed;
  uint16_t pack;  // out: where the story was stored
  uint16_t story;
  uint8_t prfbits[kProfileBitsBytes];  // the profiles that the story matched
};

// Offsets count from the start of the Stybuf; an absent part has offset and length 0.
struct Stybuf_Header {
  uint8_t feed;
  uint8_t reserved1;
  uint16_t seq;  // the story's number on its wire
  DBTIME dbtime;
  uint8_t reserved2;
  uint16_t priority;
  uint16_t temporary;
  uint32_t ref;
  uint16_t ref_seq;
  uint16_t hl_off, hl_len;      // the first lines, up to and including an empty one
  uint16_t body_off, body_len;  // the other lines
  uint16_t page_off, page_len;  // the ":PAGE: " line
  uint16_t tkr_off, tkr_len;    // the ":TICKER: " line
  uint16_t subj_off, subj_len;  // the ":SUBJECT: " line
  uint8_t reserved3[6];

  // The EM/LNM data belongs to the server; the library only stores it.
  uint16_t xtra_off, xtra_len;
  uint16_t em_w1;
  uint16_t em_f1_off, em_f1_len;
  uint16_t em_w2;
  uint16_t em_f2_off, em_f2_len;
  uint16_t em_f3_off, em_f3_len;
  uint16_t em_w3;
  uint8_t reserved4[18];

  uint32_t date;  // yyyymmdd
  uint32_t more;  // not 0: more takes of this story follow
  uint8_t reserved5[4];
  uint8_t link_key[kLinkKeyBytes];  // with the feed, what the takes of one story have in common
};
#pragma pack(pop)
static_assert(sizeof(Story_Header) == 262 && offsetof(Story_Header, feed) == 0x81);
static_assert(sizeof(Stybuf_Header) == 116 && offsetof(Stybuf_Header, hl_off) == 0x16);
static_assert(offsetof(Stybuf_Header, xtra_off) == 0x30 && offsetof(Stybuf_Header, em_f3_off) == 0x40);

// A story buffer: a Stybuf_Header, followed by the text parts.
using Stybuf = char;

// The EM/LNM block behind a stored text: the kind word, the first kEmlnmHeadBytes of the Stybuf_Header with the field
// offsets counted from that copy, the three fields, and perhaps the extra part.
constexpr uint16_t kEmlnmKind = 2;
constexpr uint16_t kEmlnmHeadBytes = offsetof(Stybuf_Header, date);
constexpr uint16_t kEmlnmExtraBytes = 128;
static_assert(kEmlnmHeadBytes == 0x58);

// The wires on which a '>' ends the headline.
constexpr bool Ends_Headline_At_Bracket(uint16_t feed) { return Is_One_Of(feed, 5, 6, 22, 25, 30); }
