// The steps in which the open fills the tables, in this order. They answer 0, or kErrFailure with db_errno: kErrRead
// for a file that is too short, kErrStructure for one that is damaged.
#pragma once

#include <cstdint>

#include "store/layout.h"

// The ring position and gdict_hdr, by which the tables are then allocated. kErrInconsistent, with db_errno as it was,
// for a dictionary whose writing was interrupted.
int Load_Glob_Hdr();

// The user maps, the pack headers, the counts, and all that is kept in memory of the rolled packs.
int Load_Perm_Mem();
int Load_Pack_Samples();
int Load_User_Rows();

// The current pack as it was last saved; empty when that save was interrupted.
int Load_Cur_Mem();

// The short cuts of the symbol and subject trees.
int Build_Last_Index();

// The global dictionary.
int Load_Glob_Mem();

// Read_Region, with the outcome in the manner of these steps.
int Load_Region(Region region, void* out);
