// The criteria NC and NL, which pick stories by how densely they are indexed. Any thread.
#pragma once

#include <cstdint>

#include "search/query_record.h"

// The stories whose measure lies above the query's threshold, and how many they are.
uint16_t Search_Dict(uint16_t pack, const QUERYREC* q, uint8_t* out);

// The measures add to `counts`, one entry per story. They answer the words counted, or kNone on failure and for a
// pack that there is not.

// NC: the postings of core words, for every 512 stored bytes begun.
uint16_t Core_Density(uint16_t pack, uint32_t* counts);
uint16_t Count_Cur_Core_Refs(uint32_t* counts);
uint16_t Count_Pack_Core_Refs(uint16_t pack, uint32_t* counts);

// NL: the other words that have at most four postings in the current pack, or five in a rolled one.
uint16_t Lg_Counts(uint16_t pack, uint32_t* counts);
uint16_t Count_Cur_Lg_Refs(uint32_t* counts);
uint16_t Count_Pack_Lg_Refs(uint16_t pack, uint32_t* counts);
