// What was loaded is followed without further checks, so the open looks once at every link, offset and count that a
// damaged file could turn into a wild access or an endless walk.
#pragma once

#include <cstdint>

bool Is_Global_Dictionary_Sound();
bool Is_Current_Pack_Sound();

// That of a rolled pack; false for any other.
bool Is_Word_List_Sound(uint16_t pack);
