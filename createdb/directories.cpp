/*
 * Settles where the new database goes, guards that place and clears it. Get_DataDir fills the Main
 * set or sets server_only, and the later steps go by these globals, so it has to run first.
 * Hold_Data_Dirs and Check_Existing_DB belong before the first removal, while a refusal still
 * costs nothing. Empty_Data_Dirs and Remove_User_Files then erase without asking again.
 */
#include "createdb/directories.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "createdb/messages.h"
#include "platform/directory.h"
#include "services/text.h"
#include "store/config.h"
#include "store/db_hold.h"
#include "store/errors.h"
#include "store/file_set.h"

namespace {

constexpr size_t kMinDirLength = 4;

// Takes the directory from the command line in place of the settings. The length is checked before
// Set_First_Dir gets the path, and the backup set is emptied, so that only the Main set counts in
// this run. Read_Data_Dir comes last, because it needs the first directory.
void Take_Directory_Argument(const char* directory) {
  const size_t length = std::strlen(directory);
  if (length < kMinDirLength || length > kMaxDirLength) Abort_Creation("Invalid Data Directory");
  if (directory[0] != os::kPathSeparator) Abort_Creation("Please enter the full pathname for Data Directory");
  NumDataDir[kBackupSet] = 0;
  Set_First_Dir(kMainSet, directory);
  if (Read_Data_Dir(kMainSet) != 0) Abort_Creation("Invalid Data.dir in Data Directory");
}

// Compares without regard to case, and only with data.dir and the first kDbFiles names. The server
// files, whose names follow from kDbFiles on, count as foreign in a data directory.
bool Belongs_To_Database(const std::string& name) {
  const auto is_it = [&](const char* own) { return Equal_No_Case(name, own); };
  return is_it(kDataDirName) || std::any_of(db_file_names, db_file_names + kDbFiles, is_it);
}

// The operator's spare copy; the run does not depend on it.
void Copy_Data_Dir_Here() {
  const std::string original = os::Resolve_Name(std::string(DataDir[kMainSet][0]) + kDataDirName);
  // When the current directory is the first data directory, both names mean one file, and opening
  // it with "wb" would truncate the original.
  if (os::Is_Same_File(original, os::Resolve_Name(kDataDirName))) return;
  std::string text;
  // The text is read in full before the copy is opened, so a failed read leaves an earlier copy as
  // it was.
  if (os::Read_Whole(os::FileGuard(os::Open(original, "rb")).get(), &text) != os::kOk) return;
  os::Write_Text(os::FileGuard(os::Open(kDataDirName, "wb")).get(), text);
}

// A directory named twice, however differently, would hold every file of the database twice over, which no open
// accepts. A directory is known by its identity in the file system, so that trailing or doubled separators, "./",
// relative names and links all come to the same one.
bool Names_A_Directory_Twice() {
  for (unsigned i = 1; i < NumDataDir[kMainSet]; ++i) {
    for (unsigned j = 0; j < i; ++j) {
      if (os::Is_Same_File(DataDir[kMainSet][i], DataDir[kMainSet][j])) return true;
    }
  }
  return false;
}

}  // namespace

int Get_DataDir(int argc, char** argv) {
  const char* argument = argc > 2 ? argv[2] : nullptr;
  if (argument && Equal_No_Case(argument, "SERVER")) {
    server_only = 1;
    std::printf("Creating Server Files Only\n");
    return 0;
  }
  std::printf("Getting NPDIR\n");
  // An argument of one character is no directory: in "10 D" the D is the switch that main looks
  // for, and the directories come from the settings.
  if (argument && std::strlen(argument) != 1) {
    Take_Directory_Argument(argument);
  } else if (Get_Db_Dirs() != 0) {
    Abort_Creation("Cannot get NPDIR");
  }
  for (unsigned i = 0; i < NumDataDir[kMainSet]; ++i) {
    if (!os::Is_Directory(DataDir[kMainSet][i])) Abort_Creation("Invalid Data Directory");
  }
  if (Names_A_Directory_Twice()) Abort_Creation("Invalid Data.dir in Data Directory");
  return 0;
}

void Hold_Data_Dirs() {
  DirRef refused;
  const os::Status status = Hold_Db_Dirs(false, true, &refused);
  if (status == os::kOk) return;
  // Abort_Creation prints db_errno, so it is set before the call.
  db_errno = kErrOpen;
  Abort_Creation(status == os::kInUse ? "Data Directory in use by another process" : "Cannot lock Data Directory");
}

int Check_Existing_DB() {
  std::printf("Checking Server Directory(s)\n");
  if (os::Exists(kConfigName)) {
    Confirm_Or_Exit("WARINING: Database exist in Server directory, Do you want to continue [Y/N]: ");
  }
  // For the server files alone the data directories are neither emptied nor written, so there is
  // nothing to ask about them.
  if (server_only) return 0;

  std::printf("Checking Data Directory(s)\n");
  if (Check_Db_Files(kMainSet) == 0) {
    Confirm_Or_Exit(Format("WARINING: Database exist in %s, Do you want to continue [Y/N]: ", DataDir[kMainSet][0]));
  }
  for (unsigned i = 0; i < NumDataDir[kMainSet]; ++i) {
    const char* directory = DataDir[kMainSet][i];
    // An empty directory passes too, since all_of is true for an empty list.
    if (std::ranges::all_of(os::List_Files(directory), Belongs_To_Database)) continue;
    Confirm_Or_Exit(
        Format("WARNING: %s holds other files, which will be erased. Do you want to continue [Y/N]: ", directory));
  }
  return 0;
}

void Empty_Data_Dirs() {
  const bool is_spread = NumDataDir[kMainSet] > 1;
  for (unsigned i = 0; i < NumDataDir[kMainSet]; ++i) {
    const std::string directory = DataDir[kMainSet][i];
    std::printf("Removing files in dir: ");
    std::fflush(stdout);
    // With three directories, data.dir stays in the first, where it names the other two, and is
    // removed from the others. With a single directory it goes as well.
    const bool keeps_list = is_spread && i == 0;
    for (const std::string& name : os::List_Files(directory)) {
      // The name is appended as it is, so each entry of DataDir has to end with a separator.
      if (!(keeps_list && Equal_No_Case(name, kDataDirName))) os::Remove(directory + name);
    }
    std::printf("\n");
  }
  if (is_spread) Copy_Data_Dir_Here();
}

void Remove_User_Files() {
  for (const std::string& name : os::List_Files(".")) {
    // Both ends of the name must fit: userdat1.db is removed, userdat1.txt stays.
    if ((Starts_No_Case(name, "userdat") || Starts_No_Case(name, "userprf")) && Ends_No_Case(name, ".db")) {
      os::Remove(name);
    }
  }
}
