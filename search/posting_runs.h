// One walk over a word's postings for the current pack and the rolled ones. Requires a PackReader.
#pragma once

#include <algorithm>
#include <cstdint>

#include "store/cur_tables.h"
#include "store/file_io.h"
#include "store/perm_tables.h"

enum PostingDetail { kStoriesOnly, kWithPositions };

inline HMTX Word_File_Mutex(WordKind kind) { return file_slot[Word_Head_Region(kind, 0).file].mutex; }

// Hands the postings in order to visit(stories, positions, n), run by run, while that answers true. The story numbers
// of a rolled pack are as the file has them: they may be out of range. False when a read failed.
template <typename Visit>
bool For_Each_Run(uint16_t pack, WordKind kind, const WORDREF& head, PostingDetail detail, Visit visit) {
  if (pack == cur_pack) {
    For_Each_Cur_Run(kind, head, visit);
    return true;
  }
  if (!Has_Postings(head) || !visit(&head.story, &head.pos, 1)) return true;

  // In a rolled pack the blocks of one word follow each other.
  MutexGuard lock(Word_File_Mutex(kind));
  uint16_t* stories = kind == kCoreKind ? core_blk_buf : lg_blk_buf;
  uint16_t* positions = kind == kCoreKind ? core_pos_buf : lg_pos_buf;
  const uint32_t per_read = detail == kWithPositions ? positions - stories : kBlockBufferEntries;
  const uint32_t start = head.blk * Block_Postings(kind), end = start + head.count - 1;
  for (uint32_t at = start; at < end; at += per_read) {
    const uint32_t n = std::min(per_read, end - at);
    const auto read = [&](Region area, uint16_t* out) { return Read_Region(area.Items(sizeof *out, at, n), out) == 0; };
    if (!read(Story_Block_Region(kind, pack), stories)) return false;
    if (detail == kWithPositions && !read(Position_Block_Region(kind, pack), positions)) return false;
    if (!visit(stories, positions, n)) break;
  }
  return true;
}
