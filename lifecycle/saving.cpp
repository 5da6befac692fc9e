/*
 * Writes the current pack to the disk as a full checkpoint, as a quick save, or as the part of a
 * rollover that needs no conversion. The checkpoint of a pack with stories and the rollover first
 * put the in_save mark on the disk, then run numbered savers, then write the remaining tables on
 * the calling thread. The checkpoint clears the mark after the data files are flushed; the
 * rollover's share leaves it set. Once rollover_error is set, Save_DB and Save_Cur_Pack write
 * nothing.
 */
#include "lifecycle/saving.h"

#include <vector>

#include "services/log.h"
#include "services/text.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/file_set.h"
#include "store/link_table.h"
#include "store/locks.h"
#include "store/savers.h"
#include "store/text_buffer.h"
#include "store/write_threads.h"

namespace {

constexpr uint16_t kCheckpointSavers = kCdictSaver + 1;

int Ask_For_Copies(int rc, std::initializer_list<uint16_t> files) {
  for (const uint16_t file : files) {
    if (rc != 0) {
      Log_Error_Nolock(Format("Please copy the file %s from data to backup directory!\n", db_file_names[file]).c_str());
    }
  }
  return rc;
}

int Put_Ring_Position(unsigned to) {
  const RingPosition position{cur_pack, oldest_pack};
  return FileWriter(kCurpermFile, to).Put(kRingPositionRegion, &position).Flush().Result();
}

// The pack's empty header and folder counts go first: the ring position must not name it while the files still
// describe its last turn.
int Save_Empty_Pack(int mode) {
  if (const int rc = Put_Save_Mark(cur_pack, false, Main_File_In(mode))) return rc;
  if (const int rc = Fwrite_Kntfbms(mode)) return rc;
  if (const int rc = FileWriter(kFoldCountFile, kMainUnlocked | kBackup).Flush().Result()) return rc;
  if (const int rc = Put_Ring_Position(Main_File_In(mode))) return rc;

  // The main set is complete by now, so a failure here leaves just the Backup copies behind. If
  // the header fails, the ring position is not tried, so both files are named.
  int rc = Put_Save_Mark(cur_pack, false, kBackup);
  if (rc == 0) rc = Put_Ring_Position(kBackup);
  return Ask_For_Copies(rc, {kCurpermFile, kHeaderFile});
}

int Run_Savers_Side_By_Side() {
  for (uint16_t saver = 0; saver < kCheckpointSavers; ++saver) Post_Saver(saver, kSaveLocked);
  int first_failure = 0;
  for (uint16_t saver = 0; saver < kCheckpointSavers; ++saver) {
    // Await_Saver runs in every round, even after a failure, so no posted saver is still at work
    // when the caller goes on. First means lowest in number, not earliest in time.
    if (const int rc = Await_Saver(saver); first_failure == 0) first_failure = rc;
  }
  return first_failure;
}

int Run_Savers_In_Turn(int mode) {
  for (uint16_t saver = 0; saver < kCheckpointSavers; ++saver) {
    Run_Saver_Here(saver, mode);
    if (const int rc = Await_Saver(saver)) return rc;
  }
  return 0;
}

// In mode 0 a failed saver does not stop the writes below, and its code is answered if they
// succeed. In the other modes it ends the save at once.
int Write_Pack_Data(int mode) {
  // The pack is not converted, so there is no rolled form to write.
  const int form = mode < 0 ? kSaveMirrored : kSaveLocked;
  const int savers_rc = mode == 0 ? Run_Savers_Side_By_Side() : Run_Savers_In_Turn(form);
  if (savers_rc != 0 && mode != 0) return savers_rc;
  if (const int rc = Save_Link_Table(cur_pack)) return rc;
  if (const int rc = Flush_Text_Buffer(form)) return rc;
  if (const int rc = Fwrite_Srcknt(form)) return rc;
  return savers_rc;
}

// The synchronisation may have changed the headers of the other packs too.
int Put_All_Headers(unsigned to) {
  // One write covers all the headers, so they must lie one behind the other in memory from
  // pack_hdr[0] on.
  return FileWriter(kHeaderFile, to).Put(Pack_Header_Region(0, num_packs), pack_hdr[0]).Flush().Result();
}

int Save_Filled_Pack(int mode) {
  const unsigned main = Main_File_In(mode), backup = mode < 0 ? kBackup : 0u;
  if (const int rc = Put_Save_Mark(cur_pack, true, main)) return rc;
  if (const int rc = Put_Save_Mark(cur_pack, true, backup)) return Ask_For_Copies(rc, {kHeaderFile});
  if (const int rc = Write_Pack_Data(mode)) return rc;
  if (const int rc = Flush_Pack_Files(false, main | backup)) return rc;
  // Clear the mark only after the flush has succeeded. Headers written earlier could call the pack
  // whole while its data is not yet on the disk.
  cur_pack_hdr->in_save = 0;
  if (const int rc = Put_All_Headers(main)) return rc;
  return Ask_For_Copies(Put_All_Headers(backup), {kHeaderFile});
}

}  // namespace

int Save_DB(int32_t mode) {
  if (rollover_error) return rollover_error;
  return cur_pack_hdr->stor == 0 ? Save_Empty_Pack(mode) : Save_Filled_Pack(mode);
}

int Save_Cur_Pack() {
  if (rollover_error) return rollover_error;
  Post_Saver(kPackSaver, kSaveLocked);
  // The saver is awaited before the flush begins, and the flush runs even if the saver failed.
  const int saver_rc = Await_Saver(kPackSaver), flush_rc = Flush_Text_Buffer(kSaveLocked);
  return flush_rc != 0 ? flush_rc : saver_rc;
}

int Save_Rollover() {
  if (const int rc = Put_Save_Mark(cur_pack, true, kMirrored)) return rc;
  constexpr uint16_t savers[] = {kPackSaver, kSrcSaver, kAlertSaver, kTimeSaver};
  for (const uint16_t saver : savers) Post_Saver(saver, kSaveLocked);
  if (const int rc = Await_Rollover_Savers(savers)) return rc;
  if (const int rc = Save_Link_Table(cur_pack)) return rc;
  if (const int rc = Fwrite_Srcknt(kSaveLocked)) return rc;
  return Flush_Text_Buffer(kSaveLocked);
}

int Await_Rollover_Savers(std::span<const uint16_t> savers) {
  int first_failure = 0;
  for (const uint16_t saver : savers) {
    const int rc = Await_Saver(saver);
    if (rc == 0 || first_failure != 0) continue;
    first_failure = rc;
    Log_Error(Format("Pack_Rollover failed at Write_Thread #%u <rc=%d>", saver, rc).c_str());
  }
  return first_failure;
}

int Put_Save_Mark(uint16_t pack, bool in_save, unsigned to) {
  if (pack >= num_packs) return kErrBadArgument;
  // The mark changes in memory before it is written, so it stays changed when the write fails.
  pack_hdr[pack]->in_save = in_save;
  return FileWriter(kHeaderFile, to).Put(Pack_Header_Region(pack), pack_hdr[pack]).Flush().Result();
}

// A data file that a checkpoint writes must be in this list, or the mark could be cleared before
// that file has reached the disk.
int Flush_Pack_Files(bool rolled, unsigned to) {
  const auto of_pair = [](uint16_t pair) { return All_Bitmaps_Region(pair, cur_pack).file; };
  std::vector<uint16_t> files{Pack_Region(cur_pack).file,
                              kCdictFile,
                              kLgdictFile,
                              of_pair(kAlertFile),
                              of_pair(kSrcFile),
                              kTimeFile,
                              kNameFile,
                              kSymFile,
                              kSubjFile,
                              kSrcCountFile,
                              kLinkFile};
  if (rolled) {
    files.insert(files.end(), {of_pair(kUserFile), of_pair(kUalertFile), kPrfCountFile});
  } else {
    files.push_back(kCurpermFile);
  }
  return Flush_Files(files, to);
}
