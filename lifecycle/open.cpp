/*
 * Opens the database once per process and fills its memory. Load_All_Db_Mem claims the open, and
 * Open_Database then finds and holds the directories, reads the configuration and the vocabulary,
 * opens the files, allocates the tables and loads them. The ring position and the dictionary
 * header come before the allocation, because the table sizes depend on them. Write threads and the
 * mirror start after the loading. A step that fails ends the sequence and leaves its reason in
 * db_errno.
 */
#include "lifecycle/open.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "lifecycle/installation.h"
#include "lifecycle/loading.h"
#include "lifecycle/new_pack.h"
#include "platform/directory.h"
#include "services/log.h"
#include "services/text.h"
#include "store/config.h"
#include "store/db_hold.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/file_set.h"
#include "store/link_table.h"
#include "store/locks.h"
#include "store/memory.h"
#include "store/text_codec.h"
#include "store/write_threads.h"
#include "users/sync.h"
#include "vocab/subjects.h"

namespace {

// The first open of the process claims it, on whichever thread; every later one is refused, whatever became of it.
enum OpenState : int { kNotOpened, kOpening, kOpened, kOpenFailed };
constinit std::atomic<int> open_state = kNotOpened;

int Claim_Open() {
  int seen = kNotOpened;
  // On failure the exchange puts the present state into `seen`, which picks the message below. Of
  // two threads that come at once, one gets the claim and the other finds kOpening.
  if (open_state.compare_exchange_strong(seen, kOpening)) return 0;
  // The open that claimed it may be making the log's lock meanwhile.
  Log_Error_Nolock(seen == kOpenFailed ? "Database failed to open before in this process"
                                       : "Database already opened by this process");
  return Fail_With(kErrOpen);
}

// The mirror would write the Backup copy of a file over its Main copy.
int Check_Sets_Apart() {
  for (unsigned backup = 0; backup_db && backup < NumDataDir[kBackupSet]; ++backup) {
    for (unsigned main = 0; main < NumDataDir[kMainSet]; ++main) {
      // The directories themselves are compared and not their names, so two spellings of one path
      // are found out. Without a Backup set the loop does not run.
      if (!os::Is_Same_File(DataDir[kBackupSet][backup], DataDir[kMainSet][main])) continue;
      Log_Error(Format("Backup Database in %s is the Main Database in %s", DataDir[kBackupSet][backup],
                       DataDir[kMainSet][main])
                    .c_str());
      return Fail_With(kErrDuplicateFile);
    }
  }
  return 0;
}

// Before anything is changed or allocated, so that a refused open leaves the database, and the process, as they were.
int Hold_Database() {
  DirRef refused;
  const os::Status status = Hold_Db_Dirs(backup_db, true, &refused);
  if (status == os::kOk) return 0;
  const std::string where = Format("%s Database in %s", refused.set, refused.directory.c_str());
  Log_Error((status == os::kInUse ? where + " is in use by another process"
                                  : Format("Cannot lock %s: %s", where.c_str(), refused.why.c_str()))
                .c_str());
  return Fail_With(kErrOpen);
}

int Find_Database() {
  Clear_Config();
  // The order matters: the directories must be known before they are compared and held, and they
  // are held before a file in them is looked at. The first failure skips the rest, Read_Config
  // included.
  if (Get_Db_Dirs() || Check_Sets_Apart() || Hold_Database() || Check_Db_Files(kMainSet) ||
      (backup_db && Check_Db_Files(kBackupSet))) {
    return kErrFailure;
  }
  std::printf("Loading Config!\n");
  return Read_Config() || dbINitVar() ? kErrFailure : 0;
}

int Load_Vocabulary() {
  if (Load_Subject_Groups() != 0) return kErrFailure;
  if (!Check_Subject_Version()) {
    std::printf("-- ERROR --  Wrong version of Subjects Files!\n");
    return Fail_With(kErrVersion);
  }
  std::printf("Loading Core Dictionary!\n");
  return Load_Core_Dict();
}

int Open_Files(int16_t no_server) {
  if (const int rc = Open_Db_Files("rb+", no_server)) return rc;
  for (uint16_t index = 0; index < kPackFiles; ++index) {
    if (const int rc = Open_Pack_File(index, "rb+")) return rc;
  }
  return 0;
}

void Settle_Pack_States() {
  Bm_Clear(v7_packs, sizeof v7_packs);
  // This follows the loading, which has read counts for the empty and interrupted packs too, and
  // Refresh_Pack_State clears them. It precedes Start_Write_Threads, because that call allows no
  // other thread in the database. The other packs just get their bit from the header as it was
  // loaded.
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (pack_hdr[pack]->in_save || pack_hdr[pack]->stor == 0) Refresh_Pack_State(pack);
    Put_Bit(v7_packs, pack, pack_hdr[pack]->state == kBuiltinSubjectsState);
  }
}

// Most saves of the current pack pass the Backup set by, so there the pack counts as interrupted.
int Start_Mirror() {
  if (!Create_Mutex(&bkup_mtx)) return Fail_With(kErrSemaphore);
  // The mark goes into a copy that is written to the Backup set alone, so the header in memory and
  // the Main file stay unmarked.
  PACKHDR marked = *cur_pack_hdr;
  marked.in_save = 1;
  db_errno = Open_Bkup_Pack();
  if (db_errno == 0) {
    db_errno = FileWriter(kHeaderFile, kBackup).Put(Pack_Header_Region(cur_pack), &marked).Flush().Result();
  }
  return db_errno == 0 ? 0 : kErrFailure;
}

}  // namespace

namespace {

int Open_Database(int16_t no_server) {
  if (Find_Database() || Load_Vocabulary() || Open_Files(no_server) || Load_Glob_Hdr() || Alloc_Db_Mem() ||
      Load_Db_Mem()) {
    return kErrFailure;
  }
  std::printf("Load_All_Db_Mem() Finished!\n");
  Settle_Pack_States();
  if (Init_Compress() != 0) return Fail_With(kErrNoMemory);
  if (Start_Write_Threads() != 0) return kErrFailure;

  // This comes after Find_Database, so a configured Backup set has been checked and held even
  // though nothing will be mirrored.
  if (no_server) backup_db = 0;
  if (backup_db && Start_Mirror() != 0) return kErrFailure;
  return !no_server && db_mode == kServerMode ? Sync_User_Data() : 0;
}

}  // namespace

int Load_All_Db_Mem(int16_t no_server) {
  if (Claim_Open() != 0) return kErrFailure;
  const int rc = Open_Database(no_server);
  // A failure is recorded for good, so a second try in the same process is refused by Claim_Open.
  open_state = rc == 0 ? kOpened : kOpenFailed;
  return rc;
}

int Load_Db_Mem() {
  constexpr struct {
    int (*load)();
    const char* name;
  } kSteps[] = {{Load_Skip_Headline, "Load_Skip_Headline"},
                {Load_Skip_Subj, "Load_Skip_Subj"},
                {Load_Perm_Mem, "Load_Perm_Mem"},
                {Load_Cur_Mem, "Load_Cur_Mem"},
                {Load_Glob_Mem, "Load_Glob_Mem"}};
  // The steps build on each other: Load_Cur_Mem reads by the pack header that Load_Perm_Mem has
  // brought in, and Load_Glob_Mem fills the dictionary whose header was loaded before the
  // allocation. The link table comes last and prints no line of its own.
  for (const auto& [load, name] : kSteps) {
    if (load() != 0) return kErrFailure;
    std::printf("%s() Finished!\n", name);
  }
  return Load_Link_Table(kWorkingLinks, cur_pack);
}
