// The query language (docs/query-language.md). Any thread. The text is changed in place.
#pragma once

#include <cstdint>

#include "search/query_record.h"

// Fills *q, narrows `packs` to those that can hold a match and, if any is left, creates a query set over the bitmap
// `base_id`. Answers the number of those packs, with the set's slot in *slot_out; 0 when there is none; kErrFailure for
// a text that is no query; or the code of the failed creation, which *slot_out receives too.
int Parse_Query(char* text, uint16_t owner, uint16_t base_id, QUERYREC* q, uint8_t* packs, int32_t* slot_out);

// The expression of a KEY clause, into a cleared record. 0 or kErrFailure.
int Parse_Search_Words(char* text, QUERYREC* q);

// kErrFailure when a phrase of several words has fewer than two that are indexed.
int Check_Query_Phrases(const QUERYREC* q);
