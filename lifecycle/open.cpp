#include "lifecycle/open.h"

#include <cstdio>

#include "lifecycle/installation.h"
#include "lifecycle/loading.h"
#include "lifecycle/new_pack.h"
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

// Set once the process holds the directories of a database. Its tables and threads are made for that one alone.
bool holds_database;

// Before anything is changed or allocated, so that a refused open leaves the database, and the process, as they were.
int Hold_Database() {
  DirRef refused;
  const os::Status status = Hold_Db_Dirs(backup_db, &refused);
  if (status == os::kOk) {
    holds_database = true;
    return 0;
  }
  Log_Error(
      Format(status == os::kInUse ? "%s Database in %s is in use by another process" : "Cannot lock %s Database in %s",
             kSetNames[refused.set], DataDir[refused.set][refused.directory])
          .c_str());
  return Fail_With(kErrOpen);
}

int Find_Database() {
  if (holds_database) {
    Log_Error("Database already opened by this process");
    return Fail_With(kErrOpen);
  }
  Clear_Config();
  if (Get_Db_Dirs() || Hold_Database() || Check_Db_Files(kMainSet) || (backup_db && Check_Db_Files(kBackupSet))) {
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
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    if (pack_hdr[pack]->in_save || pack_hdr[pack]->stor == 0) Refresh_Pack_State(pack);
    Put_Bit(v7_packs, pack, pack_hdr[pack]->state == kBuiltinSubjectsState);
  }
}

// Most saves of the current pack pass the Backup set by, so there the pack counts as interrupted.
int Start_Mirror() {
  if (!Create_Mutex(&bkup_mtx)) return Fail_With(kErrSemaphore);
  PACKHDR marked = *cur_pack_hdr;
  marked.in_save = 1;
  db_errno = Open_Bkup_Pack();
  if (db_errno == 0) {
    db_errno = FileWriter(kHeaderFile, kBackup).Put(Pack_Header_Region(cur_pack), &marked).Flush().Result();
  }
  return db_errno == 0 ? 0 : kErrFailure;
}

}  // namespace

int Load_All_Db_Mem(int16_t no_server) {
  if (Find_Database() || Load_Vocabulary() || Open_Files(no_server) || Load_Glob_Hdr() || Alloc_Db_Mem() ||
      Load_Db_Mem()) {
    return kErrFailure;
  }
  std::printf("Load_All_Db_Mem() Finished!\n");
  Settle_Pack_States();
  if (Init_Compress() != 0) return Fail_With(kErrNoMemory);
  if (Start_Write_Threads() != 0) return kErrFailure;

  if (no_server) backup_db = 0;
  if (backup_db && Start_Mirror() != 0) return kErrFailure;
  return !no_server && db_mode == kServerMode ? Sync_User_Data() : 0;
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
  for (const auto& [load, name] : kSteps) {
    if (load() != 0) return kErrFailure;
    std::printf("%s() Finished!\n", name);
  }
  return Load_Link_Table(kWorkingLinks, cur_pack);
}
