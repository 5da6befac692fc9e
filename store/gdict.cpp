/*
 * Sizes, checks, allocates, reads and writes the tables of the global dictionary. The header comes
 * first, because its capacities fix both the allocation and the layout in the file. Arrays_Of and
 * Gdict_Regions pair each table with its place in the file by index, so reading and writing walk
 * the same two lists.
 */
#include "store/gdict.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "services/block_io.h"
#include "store/file_io.h"
#include "store/memory.h"

namespace {

enum Part { kSymbols, kSubjects, kWords, kCore };

struct Array {
  Part part;
  void* table;
};

// In the order of Gdict_Regions.
auto Arrays_Of(const GDICT& d) {
  return std::to_array<Array>({{kSymbols, d.gsym_npk},
                               {kSymbols, d.gsym_rows},
                               {kSymbols, d.gsym_key},
                               {kSymbols, d.gsym_links},
                               {kSubjects, d.gsubj_npk},
                               {kSubjects, d.gsubj_rows},
                               {kWords, d.gword_npk},
                               {kWords, d.gword_rows},
                               {kWords, d.gword_rec},
                               {kWords, d.gword_links},
                               {kWords, d.gword_sect[0]},
                               {kWords, d.gword_sect[1]},
                               {kWords, d.gword_sect[2]},
                               {kWords, d.gword_sect[3]},
                               {kWords, d.gword_sect[4]},
                               {kCore, d.core_npk},
                               {kCore, d.core_rows}});
}

// Decides which arrays a read takes: symbols and words by their own counters, subjects and core
// words by the state, since a fresh dictionary has none of them in its file yet.
bool Is_In_File(Part part, const GDICT_HDR& hdr) {
  return part == kSymbols ? hdr.nsyms > 0 : part == kWords ? hdr.ngword > 0 : hdr.gdstate == kGdictComplete;
}

bool Alloc_Presence(uint16_t*& counts, uint8_t*& rows, uint32_t entries) {
  return Allocate(counts, entries) && Allocate(rows, entries * Pack_Bitmap_Bytes());
}

}  // namespace

void Init_Gdict_Sizes(GDICT_HDR* hdr, uint16_t npacks) {
  // npacks / 8 is a whole-number division, so growth is 0 below 8 packs. For 128 packs it is
  // sqrt(16) * 16 = 64, which gives 62768 words, 14336 symbols and sections of 56491 bytes.
  const uint32_t growth = std::sqrt(npacks / 8) * 16.0, words = 30000 + 512 * growth;
  *hdr = {};
  hdr->gdstate = kGdictFresh;
  hdr->gwcap = std::min(words, 64000u);
  hdr->symcap = 6144 + 128 * growth;
  hdr->sectsize = words * 9 / 10;
}

bool Is_Sound(const GDICT_HDR& hdr) {
  // A fresh header passes only while it is empty; kGdictBeingWritten passes neither test, so an
  // interrupted write is refused.
  const bool state = hdr.gdstate == kGdictComplete || (hdr.gdstate == kGdictFresh && hdr.nsyms + hdr.ngword == 0);
  const bool symbols = hdr.nsyms <= hdr.symcap && hdr.sroot < hdr.symcap;
  const bool words = hdr.ngword <= hdr.gwcap && hdr.groot < hdr.gwcap && hdr.ngsect <= kGwordSections &&
                     hdr.ngwbyte <= hdr.sectsize && (hdr.ngword == 0 || hdr.ngsect > 0);
  return hdr.symcap <= kMaxSymcap && state && symbols && words;
}

bool Fits_Files(const GDICT_HDR& hdr) {
  // curperm.np is checked as well, because gwcap sets the size of one of its arrays. The streams
  // must be open by now.
  const uint16_t files[] = {kCurpermFile, kGdictFile, kGdictFile + 1};
  return std::ranges::all_of(files, [&](uint16_t file) {
    return os::Size(file_slot[file].stream) >= File_Size(file, hdr.gwcap, hdr.symcap, hdr.sectsize);
  });
}

int Alloc_Glob_Mem() {
  const uint16_t gwcap = gdict_hdr.gwcap, symcap = gdict_hdr.symcap;
  const bool allocated =
      Alloc_Presence(gdict.gword_npk, gdict.gword_rows, gwcap) && Allocate(gdict.gword_rec, gwcap) &&
      Allocate(gdict.gword_links, gwcap) &&
      std::ranges::all_of(gdict.gword_sect, [](uint8_t*& text) { return Allocate(text, gdict_hdr.sectsize); }) &&
      Alloc_Presence(gdict.gsym_npk, gdict.gsym_rows, symcap) && Allocate(gdict.gsym_key, symcap) &&
      Allocate(gdict.gsym_links, symcap) && Alloc_Presence(gdict.gsubj_npk, gdict.gsubj_rows, kSubjectCodes) &&
      Alloc_Presence(gdict.core_npk, gdict.core_rows, kCoreWords);
  return allocated ? 0 : kErrFailure;
}

int Read_Gdict(os::File* stream, const GDICT_HDR* hdr, GDICT* tables) {
  const auto arrays = Arrays_Of(*tables);
  // Parity 0 serves for both files: only sizes and offsets are used, and these are the same in
  // each.
  const auto regions = Gdict_Regions(0, hdr->gwcap, hdr->symcap, hdr->sectsize);
  static_assert(arrays.size() == regions.size());
  for (size_t i = 0; i < arrays.size(); ++i) {
    if (!Is_In_File(arrays[i].part, *hdr)) continue;
    if (!Read_Block_At(arrays[i].table, regions[i].size, 1, stream, regions[i].offset)) return Fail_With(kErrRead);
  }
  // Links that were not read are set to kNone, so that an empty tree has no stray children.
  if (hdr->nsyms == 0) std::fill_n(tables->gsym_links, hdr->symcap, TreeLinks{kNone, kNone});
  if (hdr->ngword == 0) std::fill_n(tables->gword_links, hdr->gwcap, TreeLinks{kNone, kNone});
  return 0;
}

int Write_Gdict() {
  const unsigned other = (cur_pack + 1) % 2, next = Pack_After(cur_pack) % 2;
  // Example with 5 packs: after pack 4 comes pack 0, so other is 1 and next is 0, and both files
  // are written. At pack 3 both are 0 and one write is enough.
  if (const int rc = Write_Gdict_File(other, kMirrored)) return rc;
  return next == other ? 0 : Write_Gdict_File(next, kMirrored);
}

int Write_Gdict_File(unsigned parity, unsigned to) {
  if (parity > 1) return kErrBadArgument;
  const Region header = Gdict_Header_Region(parity);
  FileWriter writer(header.file, to);
  if (const int rc = writer.Open_Backup().Result()) return rc;

  gdict_hdr.gdstate = kGdictBeingWritten;
  // This header must go out before any table does; otherwise a half-written file could still carry
  // the old kGdictComplete.
  writer.Put(header, &gdict_hdr).Flush();
  const auto arrays = Arrays_Of(gdict);
  const auto regions = Gdict_Regions(parity, gdict_hdr.gwcap, gdict_hdr.symcap, gdict_hdr.sectsize);
  for (size_t i = 0; i < arrays.size(); ++i) {
    if (arrays[i].part != kSymbols || gdict_hdr.nsyms > 0) writer.Put(regions[i], arrays[i].table);
  }
  writer.Flush();
  gdict_hdr.gdstate = kGdictComplete;
  return writer.Put(header, &gdict_hdr).Flush().Result();
}
