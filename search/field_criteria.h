// The criteria on a story's date, symbols, subjects, source and type, for one pack. Any thread. Each fills a story
// bitmap and answers a count that is 0 exactly when that is empty. What cannot be read counts as no match, and so does
// a pack that there is not.
#pragma once

#include <cstdint>

// A story that came in with an older date than the one before it counts under the newer one.
uint16_t Date_Range_Bitmap(uint16_t pack, uint32_t from, uint32_t to, uint8_t* out);

// These two count postings.
uint16_t Sym_Bitmap(uint16_t pack, uint32_t code, uint8_t* out);
uint16_t Subj_Bitmap(uint16_t pack, uint16_t lo, uint16_t hi, uint8_t* out);

// This feed, and those with higher ids and the same name.
uint16_t Src_Bitmap(uint16_t pack, uint16_t feed, uint8_t* out);

constexpr uint16_t kTemporaryType = 1;
uint16_t Typ_Bitmap(uint16_t pack, uint16_t type, uint8_t* out);

// The steps of the symbol and subject criteria, which add to the bitmap. They search the current pack under
// cur_pack_mtx, or the first n records of sym_ref_buf or subj_ref_buf under the mutex of their file; an n beyond the
// buffer finds nothing.
uint16_t Find_Cur_Sym_Refs(int sym, uint8_t* bitmap);
uint16_t Find_Cur_Subj_Range(uint16_t lo, uint16_t hi, uint8_t* bitmap);
uint16_t Find_Blk_Sym_Refs(int sym, uint8_t* bitmap, uint16_t n);
uint16_t Find_Blk_Subj_Range(uint16_t lo, uint16_t hi, uint8_t* bitmap, uint16_t n);
