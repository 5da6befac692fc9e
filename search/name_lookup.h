// Finding a story by what names it outside the database: its day, its feed and its sequence number. Any thread. Every
// answer is kNone when there is no such entry or story, or the index cannot be read.
#pragma once

#include <cstdint>

// The story number in any pack; `date` is yyyymmdd.
uint16_t Lookup_Name_Key(uint16_t pack, uint32_t date, uint8_t feed, uint16_t seq);

// The same by Date_Code, in the current pack (where the newest of equal stories wins) and in a rolled one.
uint16_t Lookup_Name(uint16_t day, uint8_t feed, uint16_t seq);
uint16_t Lookup_Pack_Name(uint16_t pack, uint16_t day, uint8_t feed, uint16_t seq);

// Their steps, which take no lock but that of the file: the day's entry in the day table, and then the story.
uint16_t Get_Name_Group(uint16_t day);
uint16_t Find_Pack_Name_Group(uint16_t pack, uint16_t day);
uint16_t Find_Cur_Name_Key(uint16_t day_index, uint32_t key);
uint16_t Find_Name_Record(uint16_t pack, uint32_t key, uint16_t first, uint16_t n);
