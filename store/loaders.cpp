/*
 * Reads small tables from their file regions into the globals or a caller's buffer, after checking
 * pack and record numbers.
 */
#include "store/loaders.h"

#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/gdict.h"
#include "store/perm_tables.h"

int Read_Prfinfo() { return Read_Region(kPrfinfoRegion, prfinfo); }

int Read_Curperm() {
  RingPosition position;
  if (const int rc = Read_Region(kRingPositionRegion, &position)) return rc;
  oldest_pack = position.oldest_pack;

  const auto tables = Curperm_Tables();
  auto regions = Curperm_Regions(gdict_hdr.gwcap);
  for (size_t i = 0; i < tables.size(); ++i) {
    // Only the links in use are read, so cur_pack_hdr must hold its subject count by then.
    if (tables[i] == cur_subj_links) regions[i].size = cur_pack_hdr->subj * sizeof(TreeLinks);
    if (const int rc = Read_Region(regions[i], tables[i])) return rc;
  }
  return 0;
}

int Read_Name_Idx(uint16_t pack, uint16_t first, uint16_t n) {
  // The sum is computed as int, so 65535 + 1 does not wrap to 0.
  if (pack >= num_packs || first + n > kPackStories) return kErrBadArgument;
  return Read_Region(Name_Region(pack).Items(sizeof(NAMEREC), first, n), name_rec_buf);
}

int Read_Name_Refs(uint32_t* buf, uint16_t pack) {
  return pack < num_packs ? Read_Region(Story_Key_Region(pack), buf) : kErrBadArgument;
}
