// The header of a pack: its record in header.np. The copy in memory is the master.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/bitmap.h"
#include "store/layout.h"

// How a pack's subjects are coded.
constexpr uint8_t kBuiltinSubjectsState = 7;
constexpr uint8_t kSubjectFileState = 8;

#pragma pack(push, 2)
struct DateEntry {
  uint32_t date;        // yyyymmdd
  uint16_t last_story;  // stored while this was the pack's newest date
};

struct DayEntry {
  uint16_t day;        // Date_Code
  uint16_t last_name;  // in a rolled pack, the day's last record in name.idx
};

struct PACKHDR {
  uint8_t in_save;  // 1 while a save is under way; the next open empties a pack that still has it
  uint8_t state;
  uint32_t hdr_off;  // within the pack's region of its pack file
  uint32_t txt_off;
  uint16_t stor;  // stories, and so the number of the next one
  uint16_t reserved1;
  uint16_t stptb;        // core blocks of the common words
  uint16_t cwrd;         // word ids with postings
  uint16_t cdbuf;        // core blocks
  uint16_t lwrd;         // local words
  uint16_t lbyte;        // their bytes
  uint16_t gwrd;         // heads of global words
  uint16_t lgdbf;        // blocks of global and local words
  uint16_t lgref;        // heads of global and local words
  uint16_t dt;           // the last entry of date_tab
  uint16_t time;         // entries of the time index
  uint16_t subj;         // subject postings
  uint16_t syms;         // symbol postings
  uint16_t lsym;         // local symbols
  StoryBitmap story_bm;  // the stories that can be found
  StoryBitmap tmp_bm;    // the temporary ones
  uint8_t reserved2[kBitmapBytes];
  uint16_t nseg;                          // 64 KB segments that the text has reached
  uint16_t seg_first[kTextSegments + 1];  // the first story that starts in each
  uint32_t txtsize;
  DateEntry date_tab[kPackDates + 1];  // entry 0 is the first date with story 0; then the dates in ascending order
  uint16_t ndays;
  DayEntry day_tab[kPackDays];  // in order of arrival; sorted once the pack is rolled
};
#pragma pack(pop)
static_assert(sizeof(PACKHDR) == kPackHeaderBytes && offsetof(PACKHDR, story_bm) == 0x28);
static_assert(offsetof(PACKHDR, nseg) == 0xC28 && offsetof(PACKHDR, txtsize) == 0xCEC);
static_assert(offsetof(PACKHDR, day_tab) == 0xD34);

// The records lie back to back. Read one under a PackReader.
inline PACKHDR* pack_hdr[kMaxPacks];
inline PACKHDR* cur_pack_hdr;

inline uint16_t pack_state = kSubjectFileState;  // of new packs
inline PackBitmap v7_packs;                      // the packs of kBuiltinSubjectsState

// The header of an empty pack.
void Init_Pack_Hdr(PACKHDR* hdr);

// Whether every counter and offset lies within its limits.
bool Is_Sound(const PACKHDR& hdr);

// Whether a date from `from` to `to` lies between the pack's first and its newest.
inline bool Overlaps_Dates(const PACKHDR& hdr, uint32_t from, uint32_t to) {
  return hdr.dt > 0 && from <= to && hdr.date_tab[hdr.dt].date >= from && hdr.date_tab[0].date <= to;
}

// The stories that were stored while one of those dates was the newest; first is last + 1 when there are none.
struct StoryRange {
  uint16_t first, last;
};
StoryRange Stories_Of_Dates(const PACKHDR& hdr, uint32_t from, uint32_t to);

// The pack's story count, from any thread.
uint16_t Stories_In(uint16_t pack);
