// The open files of the Main set and the server files. They stay open for the life of the process. An int answer is 0,
// or kErrFailure with db_errno.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "platform/semaphore.h"
#include "store/layout.h"

struct FILESLOT {
  HMTX mutex;  // also guards the buffers that the file is read into (store/perm_tables.h)
  os::File* stream;
};

// By file id. The server files have no stream when the database was opened without them.
inline FILESLOT file_slot[kAllFiles];
inline FILESLOT* const curperm_slot = file_slot + kCurpermFile;
inline FILESLOT* const pack_slot = file_slot + kPackFile;
inline FILESLOT* const query_bms_slot = file_slot + kQueryBmsFile;
inline FILESLOT* const query_dat_slot = file_slot + kQueryDatFile;
inline FILESLOT* const cview_slot = file_slot + kViewFile;

inline FILESLOT& Pack_Slot(uint16_t pack) { return file_slot[Pack_Region(pack).file]; }

// The user feed files and the user profile files.
inline HMTX userfeed_mtx, userprf_mtx;

// The lists of new local and global words; open only while dump_words is set.
inline os::File* lwords_fp;
inline os::File* gwords_fp;

// Everything but the pack files.
int Open_Db_Files(const char* mode, int16_t no_server);

// Pack file np<index>; kErrBadArgument for an index of kPackFiles or more.
int Open_Pack_File(uint16_t index, const char* mode);

int Open_Word_Lists(int unused);

// Writes the line to both word lists, if they are kept.
void Mark_Word_Lists(const char* line);

// The mutexes stay, and the server files stay open.
void Close_Word_Lists();
void Close_Db_Files();
void Close_Pack_Files();
void Close_All_Files();

// Takes the mutex of every database file, and keeps them.
void Lock_All_Files();
