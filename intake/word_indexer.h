// Posts the words of a story's text, each with its position: the number of words, indexed or not, in front of it.
#pragma once

#include <cstdint>

// The words that begin among the first `length` characters. 0 or kErrPackFull. Requires cur_pack_mtx.
int Index_Story_Words(const char* text, uint16_t length);
