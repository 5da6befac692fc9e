// brindel creates an empty database.
#include <cstdio>
#include <cstdlib>

#include "createdb/directories.h"
#include "createdb/empty_database.h"
#include "createdb/file_creation.h"
#include "createdb/messages.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "services/registration.h"
#include "services/text.h"
#include "store/config.h"
#include "store/errors.h"
#include "store/gdict.h"
#include "store/link_table.h"

namespace {

// Held during the run, so that the server directory has this much free afterwards.
constexpr char kReserveName[] = "dummy.db";
constexpr long kReserveBytes = 0x500000;

// Checks the range before the number is stored. The file sizes depend on num_packs and gdict_hdr,
// so this has to come before the first Db_File_Size.
void Take_Pack_Count(const char* argument) {
  const long packs = Leading_Number(argument);
  if (packs < kMinPacks || packs > kMaxPacks) Abort_Creation("Number of packs Out of Range");
  db_config.num_packs = packs;
  if (dbINitVar() != 0) Abort_Creation("dbINitVar() failed");
  Init_Gdict_Sizes(&gdict_hdr, num_packs);
}

void Create_Config() {
  db_config.version = kDbVersion;
  std::printf("Writing DB Config (%u,%u)\n", db_config.version, db_config.num_packs);
  if (Write_Config() != 0) Abort_Creation("Cannot Write Configuration");
}

void Create_Here(const char* name, uint32_t size) {
  const os::FileGuard file(os::Open(name, "wb"));
  // A failed open leaves no stream for Preallocate, which would seek and write in it.
  if (!file) {
    db_errno = kErrOpen;
    Abort_Creation("Createdb Failed");
  }
  Preallocate(file.get(), size);
}

void Create_Server_Files() {
  std::printf("Creating query files!\n");
  // The server files follow the database files in the table of names. Their names carry no
  // directory, so they are made in the current one.
  for (uint16_t file = kDbFiles; file < kAllFiles; ++file) {
    if (file == kViewFile) std::printf("Creating cviews files!\n");
    Create_Here(db_file_names[file], Db_File_Size(file));
  }
}

void Check_Free_Space(bool with_reserve) {
  constexpr unsigned long kSectorsPerKb = 1024 / kSectorBytes;
  // The reserve adds 0x500000 / 512 = 10240 sectors to the demand.
  const unsigned long db_sectors = Print_Db_Sectors() + (with_reserve ? kReserveBytes / kSectorBytes : 0);
  // This call also fills drive_free, without which Create_Main_Files would find no room in any
  // directory. It comes after the directories are emptied, so the space of the old files counts as
  // free.
  const unsigned long available = Get_Free_Sectors(kMainSet);
  if (available >= db_sectors) return;
  std::printf("ERROR: Insufficient Diskspace: (required=%lu Kbytes, avail=%lu Kbytes)!\n", db_sectors / kSectorsPerKb,
              available / kSectorsPerKb);
  std::exit(kExitFailure);
}

void Create_Database(bool with_reserve) {
  // Create_Linkhdr writes from this table, so it must exist before Create_Main_Files.
  if (Alloc_Link_Table(kWorkingLinks) != 0) Abort_Creation("Insufficient Memory");
  Check_Free_Space(with_reserve);
  Remove_User_Files();
  if (Create_Main_Files() != 0) Abort_Creation("Createdb Failed");
}

}  // namespace

// The order matters: arguments, holds and questions come first, since a refusal there leaves the
// old database whole. From Empty_Data_Dirs on, a failure leaves a partly made one behind.
int main(int argc, char** argv) {
  db_mode = kCreationMode;
  os::Survive_Broken_Pipes();  // a reader that goes away must not end the run halfway
  uint16_t process_table;
  Register_Process(kDbProcessNumber, &process_table);
  if (argc < 2) {
    std::printf("  Usage: BRINDEL <npacks> [<Data Directory>/SERVER]!\n");
    return kExitFailure;
  }
  std::printf("DB Creation Program Started\n");
  Check_Db_Parent();
  Clear_Config();
  Take_Pack_Count(argv[1]);
  Get_DataDir(argc, argv);
  Hold_Data_Dirs();
  Check_Existing_DB();

  if (!server_only) Empty_Data_Dirs();
  Create_Config();
  // The switch is looked for in the last argument, whatever its place: both "10 D" and "10
  // /data/db D" leave the reserve out.
  const bool with_reserve = !Equal_No_Case(argv[argc - 1], "D");
  if (with_reserve) {
    std::printf("Reserving %ld bytes for Server Directory!\n", kReserveBytes);
    // Made before the server files, so that these cannot use up the space it keeps.
    Create_Here(kReserveName, kReserveBytes);
  }
  Create_Server_Files();
  if (!server_only) Create_Database(with_reserve);
  // Runs after the last file has its space. Without a reserve it only clears away a file left by
  // an earlier run.
  os::Remove(kReserveName);
  std::printf("Database Creation Completed!!\n");
  return 0;
}
