/*
 * Checks mem_alloc, the allocator's byte count, against exact totals: for the tables of databases
 * with 4 and 17 packs, and then while pack 1's word list moves from the spare buffer into a block
 * of its own and is freed.
 */
#include "store/memory.h"

#include <cstring>

#include "store/gdict.h"
#include "store/pack_header.h"
#include "store/word_lists.h"
#include "tests/store/open_store.h"
#include "tests/support/child.h"

namespace {

int Allocate_For(uint16_t packs) {
  Init_Gdict_Sizes(&gdict_hdr, num_packs = packs);
  return Alloc_Db_Mem();
}

TEST(Memory, CountsEveryTable) {
  for (const auto& row : {std::pair{4, 8168524u}, {17, 9375231u}}) {
    In_Child([&] {
      ASSERT_EQ(Allocate_For(row.first), 0);
      EXPECT_EQ(mem_alloc, row.second);
    });
  }
}

TEST(Memory, GetsBackWhatAWordListTook) {
  ASSERT_EQ(Allocate_For(4), 0);
  mem_alloc = 0;
  ASSERT_EQ(Alloc_Max_Pack_Buf(&pack_lword_off[4], &pack_lword_text[4]), 0);
  EXPECT_EQ(mem_alloc, 0xFC03u);

  pack_hdr[1]->lwrd = 2;
  pack_hdr[1]->lbyte = 7;
  Take_Spare_Buf(1);
  pack_lword_off[1][2] = 7;
  std::memcpy(pack_lword_text[1], "OAKPINE", 7);
  ASSERT_EQ(Copy_Pack_Buf(1), 0);
  // Three 16-bit offsets take 6 bytes and the text 7, which leaves one of the 14 for the NUL that
  // the string comparison below needs.
  EXPECT_EQ(mem_alloc, 0xFC03u + 14);
  Scribble(pack_lword_off[4], 14);
  EXPECT_EQ(pack_lword_off[1][2], 7);
  EXPECT_STREQ(reinterpret_cast<char*>(pack_lword_text[1]), "OAKPINE");

  // By then the header is that of the pack's next turn; and the second time there is nothing to free.
  Init_Pack_Hdr(pack_hdr[1]);
  for (int time = 0; time < 2; ++time) {
    Free_Pack_Buf(1);
    EXPECT_EQ(mem_alloc, 0xFC03u);
    EXPECT_EQ(pack_lword_off[1], nullptr);
  }
}

}  // namespace
