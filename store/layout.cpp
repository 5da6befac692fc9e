/*
 * Computes how far the regions of one file reach, by taking the largest end among the regions laid
 * out in it, for the given dictionary capacities and the current num_packs.
 */
#include "store/layout.h"

#include <algorithm>

uint32_t File_Size(uint16_t file, uint32_t gwcap, uint32_t symcap, uint32_t sectsize) {
  uint32_t size = 0;
  const auto cover = [&](std::initializer_list<Region> regions) {
    // A file id that matches no region keeps size 0.
    for (const Region& region : regions) size = region.file == file ? std::max(size, region.End()) : size;
  };
  cover({kPrfinfoRegion, Curperm_Regions(gwcap).back(), Query_Record_Region(kQuerySets - 1)});
  for (const unsigned parity : {0, 1}) {
    // Query slots 1023 and 1022 fall into the second and the first bitmap file, so both are
    // covered.
    cover({Gdict_Regions(parity, gwcap, symcap, sectsize).back(),
           Query_Bitmap_Region(num_packs - 1, kQuerySets - 1 - parity)});
    // Both view files have the length that the even packs need.
    cover({View_Region(kFeedMaskSets, (num_packs - 1) / 2 * 2 + parity, 0, kViewSets)});
  }
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    cover({Pack_Region(pack), Pack_Header_Region(pack), Time_Region(pack), Name_Region(pack), Local_Sym_Region(pack),
           Subj_Region(pack), Common_Head_Region(pack), Lgdict_Region(pack), Link_Region(pack)});
    for (const uint16_t pair : {kAlertFile, kSrcFile, kUserFile, kUalertFile, kUfoldFile}) {
      cover({All_Bitmaps_Region(pair, pack), Count_Region(pair, 0, Bitmap_Owners(pair))});
    }
  }
  return size;
}
