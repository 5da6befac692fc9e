/*
 * Builds the header of an empty pack, checks a header against the limits of the layout, and finds
 * stories in one by date or by count. The record that Init_Pack_Hdr makes passes Is_Sound.
 */
#include "store/pack_header.h"

#include <algorithm>

#include "store/locks.h"

void Init_Pack_Hdr(PACKHDR* hdr) {
  *hdr = {};
  hdr->state = pack_state;
  hdr->hdr_off = kHeaderAreaOffset;
  hdr->txt_off = kTextAreaOffset;
  hdr->nseg = 1;
}

bool Is_Sound(const PACKHDR& hdr) {
  const bool stories = hdr.hdr_off == kHeaderAreaOffset && hdr.txt_off == kTextAreaOffset && hdr.stor <= kPackStories &&
                       hdr.txtsize < kPackTextBytes && hdr.nseg == hdr.txtsize / kTextSegmentBytes + 1;
  const bool words = hdr.cwrd <= kWordIds && hdr.cdbuf <= kCoreBlocks && hdr.stptb <= hdr.cdbuf &&
                     hdr.lwrd <= kLocalWords && hdr.lbyte < kLocalWordBytes && hdr.lgref <= kLgRefs &&
                     hdr.gwrd + hdr.lwrd == hdr.lgref && hdr.lgdbf <= kLgBlocks;
  const bool fields = hdr.subj <= kSubjRefs && hdr.syms <= kSymRefs && hdr.lsym <= kLocalSyms;
  const bool times = hdr.dt <= kPackDates && hdr.time <= kTimeEntries && hdr.ndays <= kPackDays &&
                     (hdr.stor == 0 || (hdr.dt > 0 && hdr.time > 0 && hdr.ndays > 0));
  // The tables below are read as far as nseg, dt and ndays say, so a header with a counter out of
  // range must leave here first.
  if (!(stories && words && fields && times)) return false;

  const auto is_story = [&](unsigned story) { return story == 0 || story < hdr.stor; };
  return std::is_sorted(hdr.seg_first, hdr.seg_first + hdr.nseg) && hdr.seg_first[hdr.nseg - 1] <= hdr.stor &&
         std::all_of(hdr.date_tab, hdr.date_tab + hdr.dt + 1, [&](DateEntry e) { return is_story(e.last_story); }) &&
         std::all_of(hdr.day_tab, hdr.day_tab + hdr.ndays, [&](DayEntry e) { return is_story(e.last_name); });
}

StoryRange Stories_Of_Dates(const PACKHDR& hdr, uint32_t from, uint32_t to) {
  StoryRange range{};
  // With dates 5 and 7 ending at stories 9 and 19, 7 to 7 gives stories 10 to 19, while 6 to 6
  // gives first 10 and last 9, which is none.
  for (uint16_t i = 1; i <= hdr.dt; ++i) {
    if (hdr.date_tab[i].date < from) range.first = hdr.date_tab[i].last_story + 1;
    if (hdr.date_tab[i].date <= to) range.last = hdr.date_tab[i].last_story;
  }
  return range;
}

uint16_t Stories_In(uint16_t pack) {
  PackReader reading(pack);
  return pack_hdr[pack]->stor;
}
