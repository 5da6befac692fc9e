#include "store/word_lists.h"

#include <cstring>
#include <utility>

#include "store/memory.h"
#include "store/pack_header.h"

namespace {

// What each pack's own block added to mem_alloc. By the time it is freed, the header describes the pack's next turn.
uint32_t block_bytes[kMaxPacks];

int Alloc_Block(uint32_t list_bytes, uint16_t words, uint16_t** offsets, uint8_t** text) {
  uint8_t* block;
  if (!Allocate(block, list_bytes + 1)) return kErrFailure;
  *offsets = reinterpret_cast<uint16_t*>(block);
  *text = reinterpret_cast<uint8_t*>(*offsets + words + 1);
  return 0;
}

}  // namespace

uint32_t Word_List_Bytes(uint16_t pack) {
  if (pack >= num_packs) return 0;
  return (pack_hdr[pack]->lwrd + 1) * sizeof(uint16_t) + pack_hdr[pack]->lbyte;
}

int Alloc_Pack_Buf(uint16_t pack) {
  if (pack >= num_packs) return kErrBadArgument;
  const int rc =
      Alloc_Block(Word_List_Bytes(pack), pack_hdr[pack]->lwrd, &pack_lword_off[pack], &pack_lword_text[pack]);
  if (rc == 0) block_bytes[pack] = Word_List_Bytes(pack) + 1;
  return rc;
}

int Take_Spare_Buf(uint16_t pack) {
  if (pack >= num_packs) return kErrBadArgument;
  pack_lword_off[pack] = pack_lword_off[num_packs];
  pack_lword_text[pack] = reinterpret_cast<uint8_t*>(pack_lword_off[pack] + pack_hdr[pack]->lwrd + 1);
  return 0;
}

int Copy_Pack_Buf(uint16_t pack) {
  if (const int rc = Alloc_Pack_Buf(pack)) return rc;
  std::memcpy(pack_lword_off[pack], pack_lword_off[num_packs], block_bytes[pack]);
  return 0;
}

int Free_Pack_Buf(uint16_t pack) {
  if (pack >= num_packs) return kErrBadArgument;
  if (block_bytes[pack] > 0) std::free(pack_lword_off[pack]);
  mem_alloc -= std::exchange(block_bytes[pack], 0);
  pack_lword_off[pack] = nullptr;
  pack_lword_text[pack] = nullptr;
  return 0;
}

int Alloc_Max_Pack_Buf(uint16_t** offsets, uint8_t** text) {
  return Alloc_Block(kWordListBytes, kLocalWords, offsets, text);
}
