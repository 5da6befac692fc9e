// The global dictionary: what the database knows across its packs. Every entry has a row with a bit for each rolled
// pack that holds it, and the number of those bits. Only a rollover changes it, under the ring lock, and then writes it
// to the one of glob0.dic and glob1.dic that the next pack's parity names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "store/layout.h"
#include "store/postings.h"

enum GdictState : uint8_t { kGdictComplete = 0, kGdictBeingWritten = 1, kGdictFresh = 2 };

#pragma pack(push, 1)
struct GDICT_HDR {
  uint8_t gdstate;
  uint16_t gwcap;  // the capacities are fixed when the database is created; an open takes them from here
  uint16_t symcap;
  uint16_t sectsize;
  uint16_t nsyms;
  uint16_t sroot;
  uint16_t ngword;
  uint16_t groot;
  uint8_t ngsect;    // text sections in use; the last is being filled
  uint16_t ngwbyte;  // its bytes
};
#pragma pack(pop)
static_assert(sizeof(GDICT_HDR) == kGdictHeaderBytes && offsetof(GDICT_HDR, ngsect) == 15);

// A posting names a global symbol by its slot, as a positive int16_t.
constexpr uint16_t kMaxSymcap = 0x8000;

// Where the text of a global word lies.
struct GWORD {
  uint8_t len;
  uint8_t sect;
  uint16_t off;
};
static_assert(sizeof(GWORD) == kRefBytes);

// A symbol or word slot with a pack count of 0 is free.
struct GDICT {
  uint16_t* gsym_npk;
  uint8_t* gsym_rows;
  uint32_t* gsym_key;
  TreeLinks* gsym_links;  // by code
  uint16_t* gsubj_npk;
  uint8_t* gsubj_rows;
  uint16_t* gword_npk;
  uint8_t* gword_rows;
  TreeLinks* gword_links;  // in Cmp_Len_Bytes order
  uint8_t* gword_sect[kGwordSections];
  GWORD* gword_rec;
  uint16_t* core_npk;
  uint8_t* core_rows;
};

inline GDICT_HDR gdict_hdr;
inline GDICT gdict;

inline uint8_t* Presence_Row(uint8_t* rows, unsigned entry) { return rows + entry * Pack_Bitmap_Bytes(); }

// Records that the current pack holds the entry.
inline void Mark_Present(uint8_t* rows, uint16_t* counts, unsigned entry) {
  if (Test_Bit(Presence_Row(rows, entry), cur_pack)) return;
  Set_Bit(Presence_Row(rows, entry), cur_pack);
  ++counts[entry];
}

inline const uint8_t* Gword_Text(uint16_t slot) {
  return gdict.gword_sect[gdict.gword_rec[slot].sect] + gdict.gword_rec[slot].off;
}

// The header of a new database's dictionary.
void Init_Gdict_Sizes(GDICT_HDR* hdr, uint16_t npacks);

// Whether the tables can have the header's capacities, and its counters lie within them.
bool Is_Sound(const GDICT_HDR& hdr);

// Whether curperm.np and both dictionary files are long enough for what the capacities lay out in them.
bool Fits_Files(const GDICT_HDR& hdr);

// These two answer 0, or kErrFailure with db_errno. Parts that the header shows to be empty are not read.
int Alloc_Glob_Mem();
int Read_Gdict(os::File* stream, const GDICT_HDR* hdr, GDICT* tables);

// Writes the dictionary for the pack after the current one. 0 or the code of the failed write.
//
// In an odd ring, the last pack and pack 0 share glob0.dic. It is then written after glob1.dic, so that one of the two
// is whole at any moment.
int Write_Gdict();

// Writes one of the two files, between a header that says "being written" and one that says "complete". kErrBadArgument
// for a parity other than 0 or 1.
int Write_Gdict_File(unsigned parity, unsigned to);
