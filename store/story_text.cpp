/*
 * Finds the stored record of a story, copies it out and checks its form without expanding the
 * text. Read_Story_Text lets Locate_Record turn slot table entries into a place in the text area,
 * lets Fetch_Record take the bytes from the file or from the current pack's pending buffer, and
 * then looks behind the text record for an EM/LNM block. One RingReader spans all these steps.
 */
#include "store/story_text.h"

#include <algorithm>
#include <cstring>

#include "services/values.h"
#include "store/cur_tables.h"
#include "store/file_io.h"
#include "store/locks.h"
#include "store/memory.h"
#include "store/story_input.h"
#include "store/text_buffer.h"
#include "store/text_codec.h"

namespace {

struct RecordPlace {
  uint32_t offset;  // in the pack's text area
  uint16_t length;
};

int Locate_Record(STORYADDR at, RecordPlace* place) {
  PackReader reading(at.pack);
  if (!Is_Stored(at)) return kErrBadArgument;
  uint16_t slots[2];
  if (Read_Pack_Slots(at.pack, at.story, slots, 2) != 0) return kErrRead;
  // Slots are 16-bit offsets within a segment, so the segment's start has to be added. The length
  // is taken modulo 65536: entries 65000 and 500 give 1036 bytes.
  const int segment = Bsearch_U16(at.story, pack_hdr[at.pack]->seg_first, pack_hdr[at.pack]->nseg);
  if (segment < 0) return kErrStructure;
  *place = {segment * kTextSegmentBytes + slots[0], Record_Length(slots[0], slots[1])};
  return place->length < kMinTextRecordBytes || place->length > kMaxRecordBytes ? kErrBadArgument : 0;
}

int Fetch_Record(STORYADDR at, RecordPlace place, uint8_t* out) {
  // Held over both the test and the copy, because a flush empties the buffer under this mutex.
  // With txt_flushed at 100000, a record at 100300 starts at txt_buf + 300.
  MutexGuard lock(Pack_Slot(at.pack).mutex);
  if (at.pack != cur_pack || at.story < txt_flushed_stor) {
    return Read_Region(Text_Region(at.pack, place.offset, place.length), out);
  }
  if (place.offset < txt_flushed || place.offset + place.length > txt_flushed + txt_pending) return kErrRead;
  std::memcpy(out, txt_buf + (place.offset - txt_flushed), place.length);
  return 0;
}

bool Is_Text_Record(const uint8_t* record, uint16_t length) {
  const auto sizes = Load_Unaligned<TextSizes>(record);
  // The size tests come before the look at the last byte, to keep it inside the record. That byte
  // is the NUL of a raw text or one of the zeros behind the end code.
  return sizes.raw <= kMaxRecordBytes && sizes.raw >= sizes.stored && sizes.stored <= length && sizes.stored >= 1 &&
         record[sizes.stored - 1] == 0;
}

uint16_t Find_Header_Copy(const uint8_t* record, uint16_t length) {
  const uint16_t block = Load_Unaligned<TextSizes>(record).stored, copy = block + sizeof kEmlnmKind;
  return copy <= length && Load_Unaligned<uint16_t>(record + block) == kEmlnmKind ? copy : kNone;
}

bool Ends_In_Extra_Part(const uint8_t* copy, int bytes) {
  if (bytes < kEmlnmExtraBytes) return false;
  const auto head = Load_Unaligned<Stybuf_Header>(copy);
  static_assert(sizeof head <= kEmlnmExtraBytes);
  // A third field at 120 with 30 bytes ends at 150, so a block of 278 bytes ends in the extra
  // part.
  return bytes - head.em_f3_off - head.em_f3_len == kEmlnmExtraBytes;
}

}  // namespace

int Read_Pack_Slots(uint16_t pack, uint16_t first, uint16_t* out, uint16_t n) {
  if (pack >= num_packs || first + n > kPackStories + 1) return kErrBadArgument;
  PackReader reading(pack);
  if (pack != cur_pack) return Read_Region(Slot_Table_Region(pack).Items(sizeof *out, first, n), out);
  std::copy_n(slot_tab + first, n, out);
  return 0;
}

int Read_Story_Text(uint16_t pack, uint16_t story, uint8_t** buf, uint16_t* len, uint16_t* extra) {
  RingReader ring;
  RecordPlace place;
  if (const int rc = Locate_Record({pack, story}, &place)) return rc;
  Scratch<uint8_t> own = *buf ? nullptr : Make_Scratch<uint8_t>(place.length);
  uint8_t* record = *buf ? *buf : own.get();
  if (!record) return kErrNoMemory;
  if (Fetch_Record({pack, story}, place, record) != 0 || !Is_Text_Record(record, place.length)) return kErrRead;

  if (own) *buf = own.release();
  *len = place.length;
  *extra = Find_Header_Copy(record, place.length);
  // An offset is at least 3, one byte of text record and two of kind word, so it cannot be
  // mistaken for the 1.
  return *extra != kNone && Ends_In_Extra_Part(record + *extra, place.length - *extra) ? *extra : 1;
}

int Get_Story_Text(uint16_t pack, uint16_t story, uint8_t** buf, uint16_t* len) {
  *buf = nullptr;
  uint16_t extra;
  const int rc = Read_Story_Text(pack, story, buf, len, &extra);
  if (rc > 0 && extra != kNone) *len = extra;
  return rc;
}
