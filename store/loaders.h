// The small loaders. They answer 0 or kErrRead and leave db_errno alone; kErrBadArgument for a pack that the ring does
// not have, or records that its region does not.
#pragma once

#include <cstdint>

int Read_Prfinfo();

// oldest_pack and the current pack's tables of curperm.np.
int Read_Curperm();

// n name records of a rolled pack, from record `first` of its kPackStories, into the start of name_rec_buf. The caller
// holds the mutex of name.idx for as long as it uses them.
int Read_Name_Idx(uint16_t pack, uint16_t first, uint16_t n);

// The kPackStories story keys of a pack that was saved as the current one.
int Read_Name_Refs(uint32_t* buf, uint16_t pack);
