/*
 * Works out which directories make up the Main and Backup sets, and which of them holds each
 * database file. Get_Db_Dirs fills the directory tables from the settings and from a list file in
 * the first directory of a set. Check_Db_Files searches those directories and notes in file_dir
 * where each file lies, and Fopen_Db_File opens by that note. The steps have to run in this order,
 * since each reads what the one before left in the shared tables.
 */
#include "store/file_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/directory.h"
#include "services/text.h"
#include "store/config.h"
#include "store/errors.h"

namespace {

void Store_Dir(uint16_t set, unsigned index, std::string_view directory) {
  DataDirLen[set][index] =
      Fill_Field(DataDir[set][index], sizeof DataDir[set][index], std::string(directory) + os::kPathSeparator);
}

int Fill_Set(uint16_t set, const char* directory) {
  if (!directory || std::strlen(directory) > kMaxDirLength) return Fail_With(kErrStructure);
  // The first directory must be stored before the list is read: Read_Data_Dir looks for the file
  // there and appends from index 1.
  Set_First_Dir(set, directory);
  return Read_Data_Dir(set) == 0 ? 0 : Fail_With(kErrStructure);
}

}  // namespace

int Get_Db_Dirs() {
  NumDataDir[kMainSet] = NumDataDir[kBackupSet] = 0;
  if (const int rc = Fill_Set(kMainSet, Db_Setting("NPDIR"))) return rc;
  // A conversion runs without a Backup set, whatever the setting says.
  const char* backup = db_mode == kConversionMode ? nullptr : Db_Setting("BACKUP");
  if (!backup) return 0;
  if (const int rc = Fill_Set(kBackupSet, backup)) return rc;
  backup_db = 1;
  return 0;
}

void Set_First_Dir(uint16_t set, const char* directory) {
  Store_Dir(set, 0, directory);
  NumDataDir[set] = 1;
}

int Read_Data_Dir(uint16_t set) {
  constexpr std::string_view kLineEnd = "\r\n";
  constexpr size_t kLongestSkippedLine = 4;
  const os::FileGuard file(os::Open(std::string(DataDir[set][0]) + kDataDirName, "rb"));
  // Without a list file the set keeps its first directory alone.
  if (!file) return 0;
  std::string text;
  if (os::Read_Whole(file.get(), &text) != os::kOk) return kErrFailure;

  unsigned count = NumDataDir[set];
  for (std::string_view rest = text, line; !rest.empty(); rest.remove_prefix(line.size())) {
    // The cut leaves room for kMaxDirLength characters and the two of the line end. A longer line
    // is cut before its end, so it fails the test for "\r\n" below. The minimum is taken before 1
    // is added, so npos cannot wrap to 0.
    line = rest.substr(0, std::min(rest.find('\n'), kMaxDirLength + kLineEnd.size() - 1) + 1);
    // The size includes the line end: "C:" makes 4 bytes and is skipped, a name of three
    // characters makes 5 and is taken.
    if (line.size() <= kLongestSkippedLine) continue;
    if (!line.ends_with(kLineEnd) || line.find('\0') != line.npos || count == kMaxDataDirs) return kErrFailure;
    Store_Dir(set, count++, line.substr(0, line.size() - kLineEnd.size()));
  }
  // The count changes only once the whole list has passed, so after a failure the entries already
  // stored beyond it stay out of use.
  NumDataDir[set] = count;
  return 0;
}

int Check_Db_Files(uint16_t set) {
  // Forgets an earlier search, whose entries would otherwise look like duplicates.
  std::ranges::fill(file_dir[set], kNotLocated);
  for (unsigned directory = 0; directory < NumDataDir[set]; ++directory) {
    for (uint16_t file = 0; file < kDbFiles; ++file) {
      if (!os::Exists(Db_File_Path(set, directory, file))) continue;
      if (file_dir[set][file] != kNotLocated) {
        std::printf("-- ERROR -- duplicate %s file in %s Database!\n", db_file_names[file], kSetNames[set]);
        return Fail_With(kErrDuplicateFile);
      }
      file_dir[set][file] = directory;
    }
  }
  // The distance equals kDbFiles when no file is missing; otherwise it is the number of the first
  // missing one, the only one reported.
  const auto missing = std::ranges::find(file_dir[set], kNotLocated) - file_dir[set];
  if (missing == kDbFiles) return 0;
  // In creation mode missing files are expected, so the message is left out, but the result is
  // still a failure.
  if (db_mode != kCreationMode) {
    std::printf("-- ERROR -- Missing %s file in %s Database!\n", db_file_names[missing], kSetNames[set]);
  }
  return Fail_With(kErrFailure);
}

std::string Db_File_Path(uint16_t set, unsigned directory, uint16_t file) {
  return std::string(DataDir[set][directory]) + db_file_names[file];
}

os::File* Fopen_Db_File(uint16_t file, const char* mode, uint16_t set) {
  if (file >= kDbFiles || set > kBackupSet) return nullptr;
  const uint8_t directory = file_dir[set][file];
  // The comparison also turns away a file that was not located, as long as kNotLocated is not
  // below the number of directories.
  return directory < NumDataDir[set] ? os::Open(Db_File_Path(set, directory, file), mode) : nullptr;
}
