/*
 * Builds the record of the story in story_buf and collects records in txt_buf until a flush writes
 * them behind the text already in the file. Appending does not touch the header's txtsize; until
 * that counts the record, Withdraw_Story_Text can drop it again. Readers copy from txt_buf under
 * the pack's mutex, so its bookkeeping changes under that mutex.
 */
#include "store/text_buffer.h"

#include <cstdio>
#include <cstring>

#include "store/config.h"
#include "store/file_io.h"
#include "store/memory.h"
#include "store/pack_header.h"
#include "store/savers.h"
#include "store/text_codec.h"

namespace {

// Answers its length.
uint32_t Build_Record() {
  // Compress_Text has to run first, as Expanded_Size reads what it wrote. A text of 1000
  // characters expands to 1001 bytes; with db_len_btext at 1200, a block of 199 bytes follows
  // uncompressed.
  const uint32_t text_record = Compress_Text(story_buf, lzw_buf), text_bytes = Expanded_Size(lzw_buf);
  if (db_len_btext <= text_bytes) return text_record;
  const uint32_t block_bytes = db_len_btext - text_bytes;
  std::memcpy(lzw_buf + text_record, story_buf + text_bytes, block_bytes);
  if (verbose) std::printf("Saving EM/LNM info for %u bytes\n", block_bytes);
  return text_record + block_bytes;
}

int Append_Record(int flush_mode) {
  if (db_len_btext > kStoryBufBytes) return kErrNoRoom;
  const uint32_t length = Build_Record();
  if (length > kMaxRecordBytes) return kErrNoRoom;
  if (cur_pack_hdr->txtsize + length >= kPackTextBytes) return kErrPackFull;
  if (txt_pending + length > kMaxRecordBytes) {
    // This flush has to empty the buffer, which one of a negative mode would not.
    if (const int rc = Flush_Text_Buffer(flush_mode == kSaveLocked ? kSaveLocked : kSaveRolled)) return rc;
  }
  MutexGuard lock(Pack_Slot(cur_pack).mutex);
  std::memcpy(txt_buf + txt_pending, lzw_buf, length);
  txt_pending += length;
  return length;
}

}  // namespace

bool Alloc_Text_Buffers() {
  return Allocate(txt_buf, kMaxRecordBytes) && Allocate(story_buf, kStoryBufBytes) &&
         Allocate(lzw_buf, kStoryBufBytes + sizeof(TextSizes));
}

void Reset_Text_Buffer() {
  MutexGuard lock(Pack_Slot(cur_pack).mutex);
  txt_pending = 0;
  txt_flushed = cur_pack_hdr->txtsize;
  txt_flushed_stor = cur_pack_hdr->stor;
}

void Append_Story_Text(int* rc) { *rc = Append_Record(*rc); }

void Withdraw_Story_Text() {
  MutexGuard lock(Pack_Slot(cur_pack).mutex);
  // A flush may already have written the record; then the buffer starts again at txtsize, and
  // later text overwrites it. Otherwise, with txtsize 5000 and txt_flushed 4000, 1000 bytes stay
  // pending.
  if (txt_flushed >= cur_pack_hdr->txtsize) return Reset_Text_Buffer();
  txt_pending = cur_pack_hdr->txtsize - txt_flushed;
}

int Flush_Text_Buffer(int mode) {
  if (txt_pending == 0) return 0;
  const Region region = Text_Region(cur_pack, txt_flushed, txt_pending);
  // After a failure nothing has moved, so the same bytes go to the same place at the next flush.
  if (const int rc = Write_Region(region, txt_buf, Main_File_In(mode) | kBackup)) return rc;
  if (mode < 0) return 0;
  MutexGuard lock(Pack_Slot(cur_pack).mutex);
  txt_flushed_stor = cur_pack_hdr->stor;
  txt_flushed += txt_pending;
  txt_pending = 0;
  return 0;
}
