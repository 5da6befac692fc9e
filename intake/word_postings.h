// The words of the story under way, posted under the current pack's next story number. Requires cur_pack_mtx.
// Everything answers kErrPackFull when a table has no room.
#pragma once

#include <cstdint>

// A word that has a word id. 0 when done.
int16_t Add_Core_Ref(uint16_t id, uint16_t pos);

// Any other, coded. `plain` is the word as it was written, for the word lists. 0 when done.
int16_t Add_Lg_Ref(const uint8_t* word, uint8_t len, uint16_t pos, const char* plain);

// The word's local index; it is entered if it is new.
int16_t Add_Pack_Lword(const uint8_t* word, uint8_t len, const char* plain);
