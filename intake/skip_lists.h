// The optional lists of headlines and subjects whose stories are indexed less. Loaded when the database is opened.
#pragma once

#include <cstdint>
#include <string_view>

struct SkipEntry {
  std::string_view pattern;  // an empty one matches every headline
  uint32_t nskip;            // the words in front of it
};

template <uint16_t kEntries>
struct SkipEntries {
  uint16_t count;
  SkipEntry entries[kEntries];
  const char* buf;  // the file, in which the patterns lie

  const SkipEntry* begin() const { return entries; }
  const SkipEntry* end() const { return entries + count; }
};

using SKIPLIST = SkipEntries<160>;
using SKIPSUBJ = SkipEntries<96>;

// Only the first line is indexed when the pattern stands behind exactly nskip words.
inline SKIPLIST skiptext_hdl, skiptxtc_hdl;

// No word with a digit is indexed when the pattern stands, in any case, behind at most nskip words; or when the story
// has the subject.
inline SKIPLIST skipnum_hdl;
inline SKIPSUBJ skipnum_sbj;
