// The symbols and subjects of the story under way, posted under the current pack's next story number. Requires
// cur_pack_mtx. Everything answers kErrPackFull when a table has no room; what it cannot make sense of is ignored.
#pragma once

#include <cstdint>

// The ":TICKER: " and the ":SUBJECT: " line. Only whole tokens among the first 120 characters count. 0 when done.
int Parse_Ticker_Field(const char* field, uint16_t length);
int Parse_Subject_Field(const char* field, uint16_t length);

// One ticker; 0 when done.
int16_t Add_Story_Sym(const char* token, uint8_t feed);

// One mnemonic: its code / 100, or 0 when it is none or names a group.
int16_t Add_Subject_Code(const char* mnemonic, uint8_t feed);

// After the last mnemonic: the groups that were named without a subject under them. 0 when done.
int16_t Add_Story_Subjects();

// 0, or kAlreadyPosted.
constexpr int16_t kAlreadyPosted = 1;
int16_t Add_Sym_Ref(int16_t sym);
int16_t Add_Subj_Ref(uint16_t code);

// The code's local index. The code that fills the table is entered, and still refused.
int16_t Add_Local_Sym(uint32_t code);
