// Finding a symbol or a coded word in the dictionaries. These take no lock: the caller is the thread that adds stories,
// or holds a PackReader on the pack concerned (store/locks.h). A pack that there is not holds nothing.
#pragma once

#include <cstdint>

#include "store/postings.h"

// The walks, for those who go on to insert.
TreeSpot Walk_To_Gsym(uint32_t code);
TreeSpot Walk_To_Local_Sym(uint32_t code);
TreeSpot Walk_To_Gword(const uint8_t* word, uint8_t len);
TreeSpot Walk_To_Local_Word(const uint8_t* word, uint8_t len);

// ---- Symbols; -1 when there is none

int Find_Gsym(uint32_t code);                     // the global slot
int Find_Pack_Sym(uint16_t pack, uint32_t code);  // the local index in a rolled pack
int Find_Local_Sym(uint32_t code);                // the local index in the current pack
int Find_Sym_Posting(int sym);                    // the current pack's first posting of a symbol number

// 0 when the current pack has a subject in the range, else 1.
uint16_t Probe_Cur_Subj_Range(uint16_t lo, uint16_t hi);

// ---- Words; kNone when there is none

uint16_t Find_Gword(const uint8_t* word, uint8_t len);                     // the global slot
uint16_t Find_Local_Word(const uint8_t* word, uint8_t len);                // the local index in the current pack
uint16_t Find_Pack_Word(const uint8_t* word, uint8_t len, uint16_t pack);  // the local index in a rolled pack
uint16_t Lookup_Word(const uint8_t* word, uint8_t len, uint16_t pack);     // the local index in either
uint16_t Word_In_Pack(const uint8_t* word, uint8_t len, uint16_t pack);    // the global slot, if the pack uses it

bool Gword_In_Pack(uint16_t slot, uint16_t pack);

// 1 or 0. A common word counts as present everywhere, whatever the pack.
uint16_t Core_Word_In_Pack(uint16_t id, uint16_t pack);
