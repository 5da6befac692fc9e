// Room for the database, and the creation of its files at their final size. A file that cannot be opened or allocated
// ends the program. The sizes need num_packs and gdict_hdr.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "store/file_set.h"

constexpr uint32_t kSectorBytes = 512;

uint32_t Db_File_Size(uint16_t file);

// Prints and answers the sectors that the Main set needs.
uint32_t Print_Db_Sectors();

// The free bytes of each volume, at the index of the set's first directory on it; 0 at the others.
inline uint64_t drive_free[kMaxDataDirs];

// Fills drive_free, which the creation of a file needs, and answers its sum.
uint64_t Get_Free_Sectors(uint16_t set);

// Takes the disk space, and writes the byte 0x04 behind `size` bytes.
void Preallocate(os::File* stream, uint32_t size);

// In the first directory of the set that has room, preallocated and positioned at its start. Null when none has.
os::File* Create_DB_File(uint16_t set, uint16_t file, uint32_t size);

// The same in two steps, with the contents written in between. The second closes the file.
os::File* Open_New_DB_File(uint16_t set, uint16_t file, uint32_t size, uint16_t* drive);
void Extend_DB_File(os::File* stream, uint32_t size, uint16_t drive);

// Copies between two open files through a buffer of nrec records, which is set first. 0, kErrRead or kErrWrite.
void Set_Copy_Buffer(void* buf, uint16_t nrec, uint16_t recsize);
int Copy_File_Block(os::File* src, os::File* dst, uint32_t srcpos, uint32_t dstpos, uint32_t len);
