// Which packs can hold a match, from what is in memory alone. Any thread. The answer is the number of packs selected.
#pragma once

#include <cstdint>

#include "search/query_record.h"

// Narrows the caller's pack bitmap. A query with a pack number replaces it.
uint16_t Select_Packs(const QUERYREC* q, uint8_t* packs);

// These overwrite `out`.
uint16_t Select_Packs_By_Date(uint32_t from, uint32_t to, uint8_t* out);
uint16_t Select_Packs_By_Sym(uint32_t code, uint8_t* out);
uint16_t Select_Packs_By_Subject(uint16_t lo, uint16_t hi, uint8_t* out);
uint16_t Select_Packs_By_Builtin_Subject(uint16_t lo, uint16_t hi, uint8_t* out);
uint16_t Select_Packs_By_Words(const QUERYREC* q, uint8_t* out);
