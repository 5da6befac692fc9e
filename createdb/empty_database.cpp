/*
 * Creates the files of the Main set one by one and writes the first contents of those that have
 * some. Create_With does this for one file; the other functions differ in the files they name and
 * in the regions and bytes they hand to it. Room comes from drive_free, so Get_Free_Sectors has to
 * run before. The first failure ends the sequence, and the files made until then stay.
 */
#include "createdb/empty_database.h"

#include <vector>

#include "createdb/file_creation.h"
#include "services/block_io.h"
#include "store/errors.h"
#include "store/gdict.h"
#include "store/link_table.h"
#include "store/pack_header.h"

namespace {

// The same bytes go to each of the regions that lies in the file.
int Create_With(uint16_t file, const std::vector<Region>& regions = {}, const void* bytes = nullptr) {
  // The guard closes the file on the early returns. Without room the answer is kErrFailure, and
  // db_errno is left alone.
  os::FileGuard stream(Create_DB_File(kMainSet, file, Db_File_Size(file)));
  if (!stream) return kErrFailure;
  for (const Region& region : regions) {
    // Callers may pass the regions of all packs; those that lie in another file are skipped here.
    if (region.file != file) continue;
    if (!Write_Block_At(bytes, region.size, 1, stream.get(), region.offset)) return Fail_With(kErrWrite);
  }
  // The guard gives the stream up, so that the result of closing can be checked: buffered bytes
  // may fail to reach the disk only then.
  return os::Close(stream.release()) == os::kOk ? 0 : Fail_With(kErrWrite);
}

template <typename RegionOf>
std::vector<Region> In_Every_Pack(RegionOf region_of) {
  std::vector<Region> regions;
  for (uint16_t pack = 0; pack < num_packs; ++pack) regions.push_back(region_of(pack));
  return regions;
}

int Create_Pack_Files() {
  static constexpr uint8_t empty_slot_tab[kSlotTableBytes] = {};
  // Each pack file gets the whole list of slot table regions, and Create_With picks the ones that
  // lie in it.
  for (uint16_t file = kPackFile; file < kDbFiles; ++file) {
    if (const int rc = Create_With(file, In_Every_Pack(Slot_Table_Region), empty_slot_tab)) return rc;
  }
  return 0;
}

int Create_Files_Without_Contents() {
  for (const uint16_t file : {kLgdictFile, kCdictFile, kTimeFile, kNameFile, kSymFile, kSubjFile}) {
    if (const int rc = Create_With(file)) return rc;
  }
  for (uint16_t file = kAlertFile; file < kDataFiles; ++file) {
    if (const int rc = Create_With(file)) return rc;
  }
  return 0;
}

int Create_Gdict_Files() {
  // Both copies of the header are written from the same gdict_hdr, each into the file that its
  // region names.
  for (const Region header : {Gdict_Header_Region(0), Gdict_Header_Region(1)}) {
    if (const int rc = Create_With(header.file, {header}, &gdict_hdr)) return rc;
  }
  return 0;
}

int Create_Zeroed_Files() {
  for (const uint16_t file : {kPrfCountFile, kSrcCountFile, kFoldCountFile, kPrfinfoFile}) {
    // One region spans the file from offset 0 to its full size, so a buffer of that size is needed
    // for a moment. The end mark lies behind it and is not overwritten.
    const std::vector<uint8_t> zeros(Db_File_Size(file));
    if (const int rc = Create_With(file, {{file, 0, Db_File_Size(file)}}, zeros.data())) return rc;
  }
  return 0;
}

int Create_Header_File() {
  PACKHDR empty;
  Init_Pack_Hdr(&empty);
  return Create_With(kHeaderFile, In_Every_Pack([](uint16_t pack) { return Pack_Header_Region(pack); }), &empty);
}

}  // namespace

int Create_Main_Files() {
  for (const auto create : {Create_Pack_Files, Create_Files_Without_Contents, Create_Gdict_Files, Create_Zeroed_Files,
                            Create_Header_File, Create_Linkhdr, Create_Curperm}) {
    if (const int rc = create()) return rc;
  }
  return 0;
}

// Each pack's region receives the same bytes from the start of link_hdr, which must have been
// allocated by then.
int Create_Linkhdr() { return Create_With(kLinkFile, In_Every_Pack(Link_Table_Region), link_hdr); }

int Create_Curperm() {
  const RingPosition position{cur_pack, oldest_pack};
  return Create_With(kCurpermFile, {kRingPositionRegion}, &position);
}
