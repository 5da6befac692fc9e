// A fresh start for a pack, in memory. The files follow at the next save. Nothing happens to a pack that the ring does
// not have.
#pragma once

#include <cstdint>

// Makes the pack the current one, and empty.
void Start_New_Pack(uint16_t pack);

// Empties a pack's header and counts. Only while no other thread uses the database.
void Refresh_Pack_State(uint16_t pack);

// The counts alone; the chunk masks stay.
void Clear_Pack_Counts(uint16_t pack);
