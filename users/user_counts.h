// A user's counts in all packs, together with his bitmap of the current pack, whose entry is counted afresh. Any
// thread. Row and bitmap are all zero for a user or profile that may not be read.
#pragma once

#include <cstdint>

#include "services/bitmap.h"

// The stories of his feeds; also the current pack's number and story count.
void Get_User_Counts(uint16_t user, uint16_t* pack, uint16_t* stories, BMSUM* row, uint8_t* bitmap);

// The stories of one profile or, for an index of kProfiles or more, of all his profiles.
void Get_Alert_Counts(uint16_t user, uint16_t index, BMSUM* row, uint8_t* bitmap);
