// The translation tables, which turn a source's own subject words into those of the subject file. This system has only
// the subject file itself.
#pragma once

#include <cstdint>

#include "vocab/list_file.h"

constexpr uint16_t SUBJX_TABLES = 1;
inline LSTDESC subjx_desc[SUBJX_TABLES];

// Loads the subject file, and marks the other tables to be loaded on first use. Answers as Load_Subjx_Table.
uint16_t Init_Subjx(int keep);
uint16_t Init_Subjx_Tables(LSTDESC* tables, int keep);

// The key of the value in table n, with its subject code; null and 0 when there is none.
const char* Get_Subjx(const char* text, LSTDESC* tables, uint16_t n, uint16_t* number);

constexpr int16_t kSubjectFileSource = -1;

// For kSubjectFileSource, the code text of a mnemonic; for a source with a table, the mnemonic of its word. Null when
// it is not known; for a source without a table *number is then left alone.
const char* Translate_Src_Subj(int16_t source, const char* text, uint16_t* number);
