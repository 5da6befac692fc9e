// The headline, the body and the EM/LNM fields of a story, by the rules of Cur_Feed.
#pragma once

#include <cstdint>

#include "store/story_input.h"

enum HeadlineClass {
  kOrdinaryHeadline = 0,
  kFirstLineOnly = 1,   // a repeat, or in a skiptext list
  kWithoutNumbers = 2,  // in the skipnum list
};

// The headline may fill its kHeadlineBytes without a NUL.
int Classify_Headline(const char* headline);

// Starts story_buf with the headline part, and appends the body, each without what the wire puts around it. The story
// buffer stays as it is, so a story can be offered again.
void Put_Headline(const Stybuf* stybuf);
void Put_Issuer_Lines(const Stybuf* stybuf);

// 1 when the two characters are a subject that was posted for the story.
int Is_Story_Subject2(const char* p);

// `dst` starts with `hdrlen` bytes that are laid out like a Stybuf_Header. Puts the EM/LNM words there and the three
// fields behind them, and answers the length from `dst`; kNone, with nothing written, when that would reach `room`.
uint16_t Copy_Story_EMLNM(const Stybuf* stybuf, uint8_t* dst, uint16_t hdrlen, uint16_t room);
