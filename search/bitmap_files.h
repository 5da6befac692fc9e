// Single bitmaps of profiles, folders and result sets, to and from their files. Any thread. A reader answers 0 or an
// error code, with `out` empty after an error; it skips the file when the count is 0. A writer leaves the counting to
// its caller. Both answer kErrBadArgument for a pack, profile, user or slot that there is not.
#pragma once

#include <cstdint>

// Cut to the pack's stories. The current pack's are in memory, and are not written.
int Read_Alert_Bms(uint16_t pack, uint16_t profile, uint8_t* out);
int Write_Alert_Bms(uint16_t pack, uint16_t profile, const uint8_t* bitmap);

// As stored.
int Read_Ufold_Bms(uint16_t pack, uint16_t user, uint8_t* out);
int Write_Ufold_Bms(uint16_t pack, uint16_t user, const uint8_t* bitmap);

// A combination set and a feed-mask set; a pack is computed if need be. Unless the caller has `held` the set's mutex,
// anybody but the owner gets the empty bitmap.
int Read_Cview_Bms(uint16_t pack, uint16_t slot, uint16_t owner, uint8_t* out, uint16_t held);
int Read_Cview2_Bms(uint16_t pack, uint16_t slot, uint16_t owner, uint8_t* out, uint16_t held);
int Write_Cview_Bms(uint16_t pack, uint16_t slot, const uint8_t* bitmap);
int Write_Cview2_Bms(uint16_t pack, uint16_t slot, const uint8_t* bitmap);

// A computed pack of a query set, cut to the pack's stories.
int Read_Query_Bms(uint16_t pack, uint16_t slot, uint8_t* out);
int Write_Query_Bms(uint16_t pack, uint16_t slot, const uint8_t* bitmap);
