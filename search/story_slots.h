// The slot table of the current pack.
#pragma once

#include <cstdint>

// Books the record that was just appended as that of the next story. Requires cur_pack_mtx.
void Add_Story_Slot(uint16_t len);
