// One saver per file writes the current pack's part of it. *rc is the save mode on entry and the result on return: 0 or
// the code of the first failed write. No story may be added meanwhile.
#pragma once

#include "store/file_io.h"

// Only the sign of a save mode counts.
enum SaveMode {
  kSaveMirrored = -1,  // the Main file without its mutex, and the Backup copy
  kSaveLocked = 0,     // the Main file under its mutex
  kSaveRolled = 1,     // what the rollover still owes: the Backup copy, and the Main file if it has a rolled form
};

constexpr unsigned Main_File_In(int mode) { return mode == kSaveLocked ? kMain : kMainUnlocked; }

// For a file that the rollover leaves as it is, and for one that it rewrites.
constexpr unsigned Single_Form_Targets(int mode) {
  return mode == 0 ? kMain : mode < 0 ? kMainUnlocked | kBackup : kBackup;
}
constexpr unsigned Two_Form_Targets(int mode) { return mode > 0 ? kMirrored : Single_Form_Targets(mode); }

// All of curperm.np but the ring position.
void Fwrite_Curperm(int* rc);

// The slot table and the header ring's newest block, always to the Backup set too.
void Fwrite_Pack(int* rc);

void Fwrite_Srcidx(int* rc);
void Fwrite_Palerts(int* rc);
void Fwrite_Timeidx(int* rc);

// The rolled forms come from the read buffers, where the rollover has sorted them.
void Fwrite_Nameidx(int* rc);
void Fwrite_Dateidx(int* rc);
void Fwrite_Subjidx(int* rc);

// For the rolled forms, the chain table holds the new order of the blocks: entry k is the one that becomes block k.
void Fwrite_Lgdict(int* rc);
void Fwrite_Cdict(int* rc);

// prfinfo.dat, mirrored.
int Fwrite_Prfinfo();
