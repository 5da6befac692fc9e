// The road of one story into the current pack.
#pragma once

#include <cstdint>

#include "store/story_address.h"
#include "store/story_input.h"

constexpr int kStoredWithEmlnm = 1;

// Stores and indexes the story, and writes its address into *story_hdr. `stybuf` describes the parts of `text`; both
// are the same buffer. *older is the version that the story replaces, or kNoStory. A story that joins a take chain has
// `emlnm` (kLinkBlockBytes, or null) merged into the chain's block, and its own EM/LNM data stored if that fits.
//
//   0, kStoredWithEmlnm  stored; the latter when EM/LNM data was to be stored too
//   kErrPackFull         call Pack_Rollover and offer the story again
//   kErrBadArgument      the feed has no slot
//   kErrNoRoom           the text is too long for any pack
//   other                a failed write, or the code of a rollover that has failed
//
// No other story is ever found under the words, symbols or subjects of one that was refused.
int Process_Story(const Stybuf* text, Story_Header* story_hdr, const Stybuf* stybuf, const STORYADDR* older,
                  const uint8_t* emlnm);
