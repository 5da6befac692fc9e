// Count rows: for the owner of a bitmap, one BMSUM per pack. A count of 0 says that the owner has no story in the pack,
// whatever the bitmap file holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <span>

#include "services/bitmap.h"
#include "store/layout.h"

// The rows of one table lie back to back.
inline BMSUM* src_knt[kFeedSlots];
inline BMSUM* user_knt[kUsers];
inline BMSUM* prf_knt[kProfiles];
inline BMSUM* ualert_knt[kUsers];
inline BMSUM* fold_knt[kUsers];

// The bitmap file pairs, and the rows that go with each.
constexpr uint16_t kBitmapPairs[] = {kAlertFile, kUalertFile, kUfoldFile, kSrcFile, kUserFile};
constexpr bool Is_Bitmap_Pair(uint16_t pair) { return std::ranges::count(kBitmapPairs, pair) > 0; }
std::span<BMSUM*> Count_Rows(uint16_t pair);

bool Alloc_Count_Rows();

// Readers refresh the entries as they go, so every row, a result set's too, is touched under this mutex: through these.
inline std::mutex count_rows_mtx;
uint16_t Count_Of(const BMSUM* row, uint16_t pack);
void Set_Count(BMSUM* row, uint16_t pack, uint16_t count);
uint16_t Summarise(BMSUM* row, uint16_t pack, const uint8_t* bitmap);  // answers the count
void Copy_Row(BMSUM* out, const BMSUM* row);
void Fill_Row(BMSUM* row, uint8_t byte);

// The writers answer 0 or the code of the failed write; `rc` receives that and is not read. All mirror.
void Fwrite_Kntsbms(int* rc);  // feeds and users
void Fwrite_Kntpbms(int* rc);  // profiles and user alerts
int Fwrite_Kntsbms_Users();
int Fwrite_Kntfbms(int16_t mode);  // folders; under the file's mutex only in mode 0

// One row; kErrBadArgument for a pair or an owner that there is not.
int Fwrite_Aprfknt(uint16_t user);
int Fwrite_Afldknt(uint16_t user);
int Fwrite_Count_Row(uint16_t pair, uint16_t owner);

// The feed rows, in a save mode (store/savers.h).
int Fwrite_Srcknt(int mode);
