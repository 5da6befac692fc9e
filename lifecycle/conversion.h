// The stages that turn the full pack's tables into their rolled form and fold them into the global dictionary. They run
// inside Pack_Rollover, while the pack is still the current one. A stage answers 0 or an error code.
#pragma once

#include <cstdint>

// All stages, with each table written while the next stage runs. No saver is left running, whatever fails.
int Convert_All();

// The bitmaps and counts of the users and their alerts, and those of the combination and feed-mask sets in use.
int16_t Convert_UserBMS();

// ---- Words: every word's blocks are numbered anew, one after the other

int16_t Convert_Core();
void Mark_Core_Pack();

// The heads go to lg_ref_buf: those of the global words by slot, then those of the remaining local words in sorted
// order.
int16_t Convert_Local();

// Renews the pack's marks on the global words, and then drops the words that no pack uses any more.
int16_t Delete_Gwdict();
int16_t Rebuild_Gwdict();

// Promotes local words, and answers how many stay local.
int16_t Add_Gwdict();

// ---- Names, symbols and subjects are sorted into their read buffers

// Ends the process when the stories do not agree with the day table.
void Convert_Name();

int16_t Convert_Sym();
int16_t Update_Gsym();
int16_t Build_Sym_Tree();

// map[i] becomes the new number of local symbol i. Answers how many stay local.
int16_t Map_Local_Sym(int16_t* map);

int16_t Convert_Subj();

// Takes the marks of a pack's last turn out of a part of the dictionary. 1 when there was any; none for a pack that the
// ring does not have.
uint16_t Clear_Pack_Bit(uint16_t pack, uint8_t* rows, uint16_t nrows, uint16_t* counts);
