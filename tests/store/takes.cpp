#include "tests/store/takes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "store/cur_tables.h"
#include "store/savers.h"
#include "tests/store/open_store.h"

void Make_Take(STORYADDR at, uint8_t feed, const uint8_t* key) {
  ASSERT_EQ(at.pack, cur_pack);
  ASSERT_EQ(at.story + 1, cur_pack_hdr->stor);
  STORYHDR& hdr = hdr_ring[at.story % HDR_RING];
  hdr.feed = feed;
  std::memcpy(hdr.link_key, key, sizeof hdr.link_key);
  // The story may have filled a block of the ring, which is then in the pack file already.
  if (cur_pack_hdr->stor % HDR_RING == 0) {
    EXPECT_EQ(Save(Fwrite_Pack, 0), 0);
  }
}
