/*
 * Reads and writes story headers, whole or just their ext or link part. One routine for each
 * direction picks the place: hdr_ring for the newest stories of the current pack, the pack file
 * for the others. Reads of the ext part can be answered by the link table instead.
 */
#include "store/story_header.h"

#include <cstring>

#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/link_table.h"
#include "store/locks.h"
#include "store/pack_header.h"

namespace {

struct HeaderArea {
  uint32_t offset, size;
};
constexpr HeaderArea kWholeHeader{0, sizeof(STORYHDR)};
constexpr HeaderArea kExtArea{offsetof(STORYHDR, ext), sizeof(ExtArea)};
constexpr HeaderArea kLinkArea{offsetof(STORYHDR, link), sizeof(LinkArea)};

// The newest headers of the current pack may not have reached the pack file yet. Requires a PackReader.
bool Is_In_Ring(STORYADDR at) { return at.pack == cur_pack && at.story + HDR_RING >= cur_pack_hdr->stor; }

uint8_t* Ring_Bytes(uint16_t story) { return reinterpret_cast<uint8_t*>(&hdr_ring[story % HDR_RING]); }

Region Area_Region(STORYADDR at, HeaderArea area) {
  return Story_Header_Region(at.pack, at.story, 1).Part(area.offset, area.size);
}

int Read_Header_Area(STORYADDR at, HeaderArea area, void* out) {
  RingReader ring;
  if (!Is_Stored(at)) return kErrBadArgument;
  // The PackReader ends with this if statement, so the file read below runs under the ring lock
  // alone.
  if (PackReader reading(at.pack); Is_In_Ring(at)) {
    std::memcpy(out, Ring_Bytes(at.story) + area.offset, area.size);
    return 0;
  }
  return Read_Region(Area_Region(at, area), out);
}

int Write_Header_Area(STORYADDR at, HeaderArea area, const void* in) {
  RingReader ring;
  if (!Is_Stored(at)) return kErrBadArgument;
  if (PackReader writing(at.pack); Is_In_Ring(at)) {
    std::memcpy(Ring_Bytes(at.story) + area.offset, in, area.size);
    // A save writes just the newest block of headers. With a ring of 64 and 130 stories, story 129
    // can wait for it, while story 100 lies in an older block that the save leaves out, so its
    // change goes to the file now.
    const bool next_save_writes_it = at.story > cur_pack_hdr->stor / HDR_RING * HDR_RING;
    if (next_save_writes_it) return 0;
  }
  return Write_Region(Area_Region(at, area), in, kMirrored);
}

}  // namespace

// The pack is tested first because Stories_In uses it as an index. kNoPack fails here.
bool Is_Stored(STORYADDR at) { return at.pack < num_packs && at.story < Stories_In(at.pack); }

int Get_Story_Header(uint16_t pack, uint16_t story, STORYHDR* out, uint16_t with_ext) {
  RingReader ring;
  uint8_t gathered[sizeof(ExtArea)];
  const bool in_table = with_ext && Get_Link_Entry(kWorkingLinks, pack, story, gathered) > 0;
  if (const int rc = Read_Header_Area({pack, story}, kWholeHeader, out)) {
    // With all bits set, the addresses in the record equal kNoStory.
    std::memset(out, 0xFF, sizeof *out);
    return rc;
  }
  if (in_table) std::memcpy(&out->ext, gathered, sizeof gathered);
  return 0;
}

int Get_Story_Ext(uint16_t pack, uint16_t story, uint8_t* out) {
  RingReader ring;
  // The link table is asked before Read_Header_Area could reject the address, so the check is made
  // here.
  if (!Is_Stored({pack, story})) return kErrBadArgument;
  return Get_Link_Entry(kWorkingLinks, pack, story, out) != 0 ? 0 : Read_Header_Area({pack, story}, kExtArea, out);
}

int Put_Story_Ext(uint16_t pack, uint16_t story, const uint8_t* in) {
  return Write_Header_Area({pack, story}, kExtArea, in);
}

int Get_Story_Link(uint16_t pack, uint16_t story, uint8_t* out) {
  return Read_Header_Area({pack, story}, kLinkArea, out);
}

int Put_Story_Link(uint16_t pack, uint16_t story, const uint8_t* in) {
  return Write_Header_Area({pack, story}, kLinkArea, in);
}

void Link_Stories(STORYHDR* rec, STORYADDR older, STORYADDR newer) {
  LinkArea of_older;
  // The older story's whole link area is read so that its own link_prev survives the write. If
  // that read fails, `rec` stays as it was.
  if (newer.pack >= num_packs || newer.story >= kPackStories || Read_Header_Area(older, kLinkArea, &of_older)) return;
  of_older.link_next = newer;
  rec->link.link_prev = older;
  Write_Header_Area(older, kLinkArea, &of_older);
}
