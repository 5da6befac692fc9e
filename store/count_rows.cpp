/*
 * Keeps the count rows in memory and writes them to their count files. Alloc_Count_Rows makes each
 * table one block with a pointer per owner, and that layout lets Put_Rows copy the rows of several
 * owners with a single memcpy. The contents of a row are touched under count_rows_mtx, which the
 * writers let go before each disk write.
 */
#include "store/count_rows.h"

#include <algorithm>
#include <cstring>

#include "store/file_io.h"
#include "store/memory.h"
#include "store/savers.h"

namespace {

constexpr uint32_t kRowsPerWrite = 32;

// The rows are copied first, so that no reader has to wait for the disk.
void Put_Rows(FileWriter& writer, uint16_t pair, uint32_t first, uint32_t count) {
  BMSUM block[kRowsPerWrite * kMaxPacks];
  // 70 rows go out as 32, 32 and 6. Other threads may change rows between two blocks, so the file
  // is consistent within a block, not across the table.
  for (uint32_t done = 0; done < count; done += kRowsPerWrite) {
    const Region region = Count_Region(pair, first + done, std::min(kRowsPerWrite, count - done));
    {
      std::lock_guard lock(count_rows_mtx);
      std::memcpy(block, Count_Rows(pair)[first + done], region.size);
    }
    writer.Put(region, block);
  }
}

// The pairs share one count file.
int Write_Tables(std::initializer_list<uint16_t> pairs, unsigned to) {
  FileWriter writer(Count_Region(*pairs.begin(), 0).file, to);
  // One writer serves all the pairs, so the file's mutex is held from the first table to the last.
  for (const uint16_t pair : pairs) Put_Rows(writer, pair, 0, Bitmap_Owners(pair));
  return writer.Result();
}

}  // namespace

std::span<BMSUM*> Count_Rows(uint16_t pair) {
  switch (pair) {
    case kAlertFile:
      return prf_knt;
    case kUalertFile:
      return ualert_knt;
    case kUfoldFile:
      return fold_knt;
    case kSrcFile:
      return src_knt;
    // Any other number lands on the user rows too, so an unchecked pair has to pass Is_Bitmap_Pair
    // first, as in Fwrite_Count_Row.
    default:
      return user_knt;
  }
}

// Needs num_packs, which dbINitVar sets. With 10 packs, the row of owner 3 begins 30 entries into
// its table.
bool Alloc_Count_Rows() {
  for (const uint16_t pair : kBitmapPairs) {
    BMSUM* next;
    if (!Allocate(next, Bitmap_Owners(pair) * num_packs)) return false;
    for (BMSUM*& row : Count_Rows(pair)) {
      row = next;
      next += num_packs;
    }
  }
  return true;
}

uint16_t Count_Of(const BMSUM* row, uint16_t pack) {
  std::lock_guard lock(count_rows_mtx);
  return row[pack].count;
}

void Set_Count(BMSUM* row, uint16_t pack, uint16_t count) {
  std::lock_guard lock(count_rows_mtx);
  row[pack].count = count;
}

uint16_t Summarise(BMSUM* row, uint16_t pack, const uint8_t* bitmap) {
  BMSUM summary;
  // The bitmap is counted into a local before the lock is taken, so other users of the rows wait
  // only for the store.
  Bm_Summary(bitmap, &summary);
  std::lock_guard lock(count_rows_mtx);
  row[pack] = summary;
  return summary.count;
}

void Copy_Row(BMSUM* out, const BMSUM* row) {
  std::lock_guard lock(count_rows_mtx);
  std::copy_n(row, num_packs, out);
}

void Fill_Row(BMSUM* row, uint8_t byte) {
  std::lock_guard lock(count_rows_mtx);
  std::memset(row, byte, Count_Row_Bytes());
}

void Fwrite_Kntsbms(int* rc) { *rc = Write_Tables({kSrcFile, kUserFile}, kMirrored); }

void Fwrite_Kntpbms(int* rc) { *rc = Write_Tables({kAlertFile, kUalertFile}, kMirrored); }

int Fwrite_Kntsbms_Users() { return Write_Tables({kUserFile}, kMirrored); }

// The mode decides only how the Main file is written; the Backup copy is asked for in every mode.
int Fwrite_Kntfbms(int16_t mode) { return Write_Tables({kUfoldFile}, Main_File_In(mode) | kBackup); }

int Fwrite_Aprfknt(uint16_t user) { return Fwrite_Count_Row(kUalertFile, user); }

int Fwrite_Afldknt(uint16_t user) { return Fwrite_Count_Row(kUfoldFile, user); }

int Fwrite_Count_Row(uint16_t pair, uint16_t owner) {
  // The pair is tested first, so Bitmap_Owners is asked only about a pair that exists, and a
  // refused call touches no file.
  if (!Is_Bitmap_Pair(pair) || owner >= Bitmap_Owners(pair)) return kErrBadArgument;
  FileWriter writer(Count_Region(pair, owner).file, kMirrored);
  Put_Rows(writer, pair, owner, 1);
  return writer.Result();
}

int Fwrite_Srcknt(int mode) { return Write_Tables({kSrcFile}, Single_Form_Targets(mode)); }
