/*
 * Fills the gaps in a count row in two passes: the first averages the known packs, the second
 * gives that average to the rest.
 */
#include "search/set_support.h"

#include <algorithm>

#include "store/pack_header.h"

uint16_t Estimate_Hits(BMSUM* est, uint32_t* total) {
  constexpr unsigned kStoriesPerMaskByte = 8 * kChunkStories;
  uint16_t packs = 0;
  *total = 0;
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (est[pack].count == 0 || est[pack].count == kNotComputed) continue;
    *total += est[pack].count;
    ++packs;
  }
  if (packs == 0) return 0;

  // Rounded up, so known counts of 3 and 4 give 4. Packs known to be empty do not lower it.
  const uint16_t mean = std::min<uint32_t>((*total + packs - 1) / packs, kPackStories - 1);
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (est[pack].count != kNotComputed) continue;
    est[pack].count = mean;
    Bm_Fill(est[pack].chunks, (Stories_In(pack) + kStoriesPerMaskByte - 1) / kStoriesPerMaskByte);
    ++packs;
  }
  return packs;
}
