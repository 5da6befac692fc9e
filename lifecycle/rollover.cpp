/*
 * Closes the current pack and moves the ring on to the next one. Pack_Rollover saves the pack,
 * waits for running evaluations, converts the tables to their rolled form, writes the global
 * dictionary, and then empties the next pack and makes it current. Savers write converted tables
 * in the background while later stages still run, so they are awaited before the pack files are
 * flushed.
 */
#include "lifecycle/rollover.h"

#include <vector>

#include "lifecycle/conversion.h"
#include "lifecycle/new_pack.h"
#include "lifecycle/saving.h"
#include "platform/thread.h"
#include "services/log.h"
#include "store/config.h"
#include "store/count_rows.h"
#include "store/file_set.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/result_sets.h"
#include "store/savers.h"
#include "store/take_chains.h"
#include "store/word_lists.h"
#include "store/write_threads.h"

namespace {

constexpr uint32_t kEvaluationPollMs = 500;
constexpr char kRolloverTag[] = "PACK_ROLLOVER", kConversionTag[] = "PACK_ROLLOVER(Convert_All)";

void Log_Stage(const char* name, const char* tag = kRolloverTag) {
  if (verbose) Log_Msg(name, tag);
}

int16_t Convert_Name_Stage() {
  Convert_Name();
  return 0;
}

// One step of the conversion. A saver may start as soon as its stage is done, so no later stage
// may change the tables it writes.
struct Stage {
  const char* name;
  int16_t (*convert)();
  std::vector<uint16_t> savers;  // of the tables that are final after it
};

int Run_Stages(std::vector<uint16_t>* posted) {
  const Stage stages[] = {{"Convert_UserBMS", Convert_UserBMS, {kTimeSaver}},
                          {"Convert_Core", Convert_Core, {kSrcSaver, kSrcCountSaver, kPrfCountSaver, kCdictSaver}},
                          {"Convert_Local", Convert_Local, {kLgdictSaver}},
                          {"Convert_Name", Convert_Name_Stage, {kNameSaver}},
                          {"Convert_Sym", Convert_Sym, {kSymSaver}},
                          {"Convert_Subj", Convert_Subj, {kSubjSaver}}};
  for (const Stage& stage : stages) {
    Log_Stage(stage.name, kConversionTag);
    // The savers posted so far are in `posted` even when a stage fails, so that Convert_All can
    // wait for them.
    if (const int rc = stage.convert()) return rc;
    for (const uint16_t saver : stage.savers) {
      Post_Saver(saver, kSaveRolled);
      posted->push_back(saver);
    }
  }
  Log_Stage("Wait_Cthread", kConversionTag);
  return 0;
}

int Settle_Links() {
  Log_Stage("Processing Link Buffer");
  Expire_Pack_Links(cur_pack);
  return Save_Link_Table(cur_pack);
}

// The closed pack keeps its mark until the ring position has left it.
int Advance_Ring() {
  const uint16_t closed = cur_pack, reused = Pack_After(closed);
  // The pack about to be reused loses its stories, so it cannot stay the oldest. With 8 packs,
  // closed 3 and oldest 4, pack 4 is reused and 5 becomes the oldest.
  if (oldest_pack == reused) oldest_pack = Pack_After(reused);
  Start_New_Pack(reused);
  if (const int rc = Save_DB(kSaveLocked)) return rc;
  if (const int rc = Put_Save_Mark(closed, false, kMirrored)) return rc;
  if (const int rc = backup_db ? Open_Bkup_Pack() : 0) return rc;
  Mark_Word_Lists("================\r\n");
  if (const int rc = Copy_Pack_Buf(closed)) return rc;
  // The current pack has no rolled word list, just as Load_Rolled_Packs allocates none for it.
  return Free_Pack_Buf(reused);
}

int Convert_And_Advance() {
  Log_Stage("Convert All");
  if (const int rc = Convert_All()) return rc;
  if (const int rc = Flush_Pack_Files(true, kMirrored)) return rc;
  Log_Stage("Write Gdict");
  // The dictionary must be complete before the ring position moves, since Load_Glob_Hdr chooses
  // the file by that position and does not accept one that is still being written.
  if (const int rc = Write_Gdict()) return rc;
  Log_Stage("Write Header");
  return Advance_Ring();
}

}  // namespace

int Convert_All() {
  Log_Msg("Write Palerts", kConversionTag);
  std::vector<uint16_t> posted{kAlertSaver};
  Post_Saver(kAlertSaver, kSaveRolled);
  if (const int rc = Await_Rollover_Savers(posted)) return rc;

  posted.clear();
  const int rc = Run_Stages(&posted);
  if (rc == 0) return Await_Rollover_Savers(posted);
  // The savers still use the tables, so they are waited for here as well, but the caller gets the
  // error of the conversion and not theirs.
  for (const uint16_t saver : posted) Await_Saver(saver);
  return rc;
}

int Pack_Rollover() {
  if (rollover_error) return rollover_error;
  Log_Stage("Save Rollover");
  if (const int rc = Save_Rollover()) return rc;

  Log_Stage("Wait Tlist_Conv");
  RingWriter ring;
  MutexGuard gate(rollover_gate);
  while (eval_count != 0) os::Sleep_Ms(kEvaluationPollMs);
  if (const int rc = Fwrite_Srcknt(kSaveRolled)) return rc;
  if (const int rc = Settle_Links()) return rc;
  // The conversion changes tables in place and cannot be run again on them, so its error is kept
  // and later calls return it at once. The failures above do not set it, and after them a rollover
  // can be tried again.
  return rollover_error = Convert_And_Advance();
}
