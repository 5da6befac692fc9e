// One query against one pack. Any thread.
#pragma once

#include <cstdint>

#include "search/query_record.h"

// Narrows the candidates in `bitmap` to the stored stories that meet every criterion, and answers how many are left.
// A criterion that cannot be read matches nothing, and nothing matches in a pack that there is not.
uint16_t Search_Pack(uint16_t pack, const QUERYREC* q, uint8_t* bitmap);

// The criterion on words. An excluded group also sets the bits of stories that the pack does not have.
uint16_t Key_Bitmap(uint16_t pack, const QUERYREC* q, uint8_t* out);
