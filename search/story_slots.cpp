/*
 * Records where the next story begins, as an offset within its text segment; hdr.stor itself is
 * not advanced.
 */
#include "search/story_slots.h"

#include "store/cur_tables.h"

void Add_Story_Slot(uint16_t len) {
  PACKHDR& hdr = *cur_pack_hdr;
  const uint32_t end = slot_tab[hdr.stor] + len;
  hdr.seg_first[hdr.nseg] = hdr.stor + 1;
  if (end >= kTextSegmentBytes) ++hdr.nseg;
  slot_tab[hdr.stor + 1] = end % kTextSegmentBytes;
  hdr.txtsize += len;
}
