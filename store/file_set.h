// The files of a database and the directories that they are spread over. Used at start-up, on one thread. An int answer
// is 0, or kErrFailure with db_errno.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "store/layout.h"

enum DirectorySet : uint16_t { kMainSet = 0, kBackupSet = 1 };
inline constexpr const char* kSetNames[] = {"Main", "Backup"};  // as messages name them

constexpr char kDataDirName[] = "data.dir";
constexpr unsigned kMaxDataDirs = 8;
constexpr unsigned kMaxDirLength = 66;  // as configured, without the separator

// Per set, its directories, each with a separator appended. The first is configured; the others are in its data.dir.
inline char DataDir[2][kMaxDataDirs][kMaxDirLength + 2];
inline uint32_t DataDirLen[2][kMaxDataDirs];
inline uint8_t NumDataDir[2];

// Per set and file id, the directory that holds the file.
constexpr uint8_t kNotLocated = 0xFF;
inline uint8_t file_dir[2][kDbFiles];

// 1 when there is a Backup set to mirror the saves into.
inline int backup_db;

inline constexpr const char* db_file_names[kAllFiles] = {
    "curperm.np",  "lgdict.np",   "cdict.np",   "header.np",  "time.idx",    "name.idx",   "date.idx",
    "subj.idx",    "srcbms.knt",  "prfbms.knt", "fldbms.knt", "prfinfo.dat", "linkhdr.np", "glob0.dic",
    "glob1.dic",   "alert0.np",   "alert1.np",  "src0.idx",   "src1.idx",    "user0.bms",  "user1.bms",
    "ualert0.bms", "ualert1.bms", "ufold0.bms", "ufold1.bms", "np0",         "np1",        "np2",
    "np3",         "query0.bms",  "query1.bms", "query.dat",  "cview0.bms",  "cview1.bms"};

// Fills the sets from the settings NPDIR and BACKUP. The conversion program has no Backup set.
int Get_Db_Dirs();

// Makes the directory, of at most kMaxDirLength characters, the set's only one.
void Set_First_Dir(uint16_t set, const char* directory);

// Adds the directories in the first one's data.dir, if there is such a file. Leaves db_errno alone.
int Read_Data_Dir(uint16_t set);

// Locates the files: each must lie in exactly one directory of the set.
int Check_Db_Files(uint16_t set);

std::string Db_File_Path(uint16_t set, unsigned directory, uint16_t file);

// Opens a file that Check_Db_Files has located; null when it cannot, or for a file or set that does not exist.
os::File* Fopen_Db_File(uint16_t file, const char* mode, uint16_t set);
