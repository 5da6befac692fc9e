// The story bitmaps of feeds, profiles and users: from memory for the current pack, from their files for the others.
// Any thread. They answer 0 or kErrRead, and kErrBadArgument for a pack that the ring does not have, a pair that is
// none of kBitmapPairs, or an owner number beyond its kind (a user's of kUsers or more).
#pragma once

#include <cstdint>

// The stories of the user's feeds, and those of his profiles. `out` is empty after a failure.
int Get_User_BMS(uint16_t pack, uint16_t user, uint8_t* out);
int Get_Ualert_BMS(uint16_t pack, uint16_t user, uint8_t* out);

// Nothing is written for the current pack. A failed write, too, answers kErrRead, and leaves the count 0.
int Fwrite_Ualert(uint16_t pack, uint16_t user, const uint8_t* bitmap);

// As stored, not cut to the pack's story_bm: the bitmaps of all feed slots, and those of n profiles.
int Read_Src_Idx(uint16_t pack, uint8_t* out);
int Read_Alert_Np(uint16_t pack, const uint16_t* profiles, uint16_t n, uint8_t* out);

// One owner's bitmap from a file pair. It is empty, without a read, when the owner's count is 0, and after a failure.
int Read_Counted_Bitmap(uint16_t pair, uint16_t pack, uint16_t owner, uint8_t* out);

// The mirrored write of one. When the Main file cannot be written, the owner's count becomes 0.
int Write_Counted_Bitmap(uint16_t pair, uint16_t pack, uint16_t owner, const uint8_t* bitmap);
