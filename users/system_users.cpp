/*
 * Reads the users and their profiles into two parallel tables, indexed by user number.
 * Load_User_Dat has to run first: it allocates the entries in which Load_User_Prf then stores the
 * profile counts. GetPrfBmpid follows each user's chain of profiles in the file and sorts them
 * into slots with and without a bmpid. Check_User_Dat and cmCopyNBytes stand apart from this and
 * work on the file header and on open files.
 */
#include "users/system_users.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "services/bitmap.h"
#include "services/segments.h"
#include "services/text.h"

namespace {

constexpr char kUserDatName[] = "USER.DAT";
constexpr uint32_t kHeaderOffset = 7, kHeaderBytes = 64;  // behind the format mark and the version text
// Keeps the size of the table within 16 bits: 65535 / 67 gives 978 users, who take 65526 bytes.
constexpr uint16_t kMaxUsers = UINT16_MAX / sizeof(USERENTRY);

// A profile in USER.PRF; its text follows.
struct ProfileHead {
  uint8_t attributes[2];
  uint16_t bmpid;
  uint16_t text_bytes;
};

// Turns a read that succeeds with too few bytes into kEndOfFile, so that callers need to test the
// status alone.
os::Status Read_Exactly(os::File* file, void* out, size_t size, uint64_t offset) {
  const os::Transfer got = os::Read_At(file, out, size, offset);
  return got.status == os::kOk && got.bytes < size ? os::kEndOfFile : got.status;
}

// The first byte decides: 'V' is the present format, and anything else gives the caller's own code
// `if_older`. An empty file gives kEndOfFile instead.
os::Status Check_Format(os::File* user_dat, os::Status if_older) {
  char mark;
  if (const os::Status rc = Read_Exactly(user_dat, &mark, 1, 0); rc != os::kOk || mark == 'V') return rc;
  std::printf(" USER.DAT needs to be converted for V1.20.  Use MORVELT.EXE to convert USER.DAT.\n");
  return if_older;
}

// Walks the chain by adding the 6 bytes of the head and the length of the text: after a profile at
// 1500 with 40 bytes of text, the next is at 1546. The text is not read, but it must end within
// the file. A negative count reads nothing.
os::Status Read_Profiles(os::File* user_prf, uint64_t offset, USERENTRY* user, PRFTABLE* table) {
  for (int i = 0; i < user->profiles; ++i) {
    ProfileHead head;
    if (const os::Status rc = Read_Exactly(user_prf, &head, sizeof head, offset)) return rc;
    offset += sizeof head + head.text_bytes;
    if (offset > os::Size(user_prf)) return os::kEndOfFile;

    const bool has_bmpid = head.bmpid != kNone;
    // The two counters of the entry are also the next free index of their kind, and go on from
    // what they hold. The seventeenth profile of one kind ends the load, and so does a negative
    // counter, which becomes a large number in `slot`.
    const uint16_t slot = has_bmpid ? user->with_bmpid : user->without_bmpid;
    if (slot >= kSlotsPerKind) return os::kInvalidData;
    (has_bmpid ? table->with_bmpid : table->without_bmpid)[slot] = {
        {head.attributes[0], head.attributes[1]}, head.bmpid, 0};
    user->with_bmpid += has_bmpid;
    user->without_bmpid += !has_bmpid;
  }
  return os::kOk;
}

}  // namespace

uint16_t Load_User_Dat(uint16_t* count, uint16_t* users) {
  *count = *users = 0;
  os::FileGuard file(os::Open(kUserDatName, "rb"));
  if (!file) return os::kOk;
  if (const os::Status rc = Check_Format(file.get(), kOldUserDat)) return rc;
  // The number of records stands at 7 + 64 = 71 and the first record at 73. The third, for
  // example, begins at 73 + 2 * 44 = 161.
  uint64_t offset = kHeaderOffset + kHeaderBytes;
  uint16_t records;
  // A file without records gives kOk, with no segment and both results 0.
  if (const os::Status rc = Read_Exactly(file.get(), &records, sizeof records, offset); rc || records == 0) return rc;
  offset += sizeof records;
  if (records > kMaxUsers) return os::kInvalidData;

  if (const os::Status rc = Alloc_Seg(records * sizeof(USERENTRY), users, kPrivateSeg)) {
    std::printf(" *** Not enough memory to load User BMF and BMPID ***\n");
    return rc;
  }
  *count = records;
  for (USERENTRY& entry : std::span(Seg_Array<USERENTRY>(*users, 0, records), records)) {
    USERDATREC record;
    if (const os::Status rc = Read_Exactly(file.get(), &record, sizeof record, offset)) return rc;
    offset += sizeof record;
    // A record that is not in use still takes up its entry, with an empty mask, so that the index
    // remains the user number.
    entry.feed_mask = record.in_use ? record.feed_mask : 0;
  }
  // The guard gives the file up here so that the status of closing it becomes the answer.
  return os::Close(file.release());
}

uint16_t Load_User_Prf(uint16_t count, uint16_t users, uint16_t* profiles) {
  *profiles = 0;
  os::FileGuard file(os::Open("USER.PRF", "rb"));
  if (!file) return os::kOk;
  PRFRECORD index;
  if (const os::Status rc = Read_Exactly(file.get(), &index, sizeof index, 0)) return rc;
  // The index has no entry for a user beyond this number.
  if (count > kIndexedUsers) return os::kInvalidData;
  if (const os::Status rc = Alloc_Seg(count * sizeof(PRFTABLE), profiles, kPrivateSeg)) return rc;
  USERENTRY* entries = Seg_Array<USERENTRY>(users, 0, count);
  if (!entries) return os::kInvalidAddress;
  // The counts have to be in the entries before GetPrfBmpid runs, because Read_Profiles takes its
  // number of rounds from there.
  for (uint16_t user = 0; user < count; ++user) entries[user].profiles = index.user[user].profiles;

  if (const os::Status rc = GetPrfBmpid(count, users, *profiles, file.get())) {
    std::printf("Error: %d - GetPrfBmpid\n", rc);
    return rc;
  }
  return os::Close(file.release());
}

// Takes only the offsets from the index; how many profiles to read comes from the entries.
uint16_t GetPrfBmpid(uint16_t count, uint16_t users, uint16_t profiles, os::File* user_prf) {
  std::printf("Loading user BMFs ...\n");
  PRFRECORD index;
  if (const os::Status rc = Read_Exactly(user_prf, &index, sizeof index, 0)) return rc;
  if (count > kIndexedUsers) return os::kInvalidData;
  USERENTRY* entries = Seg_Array<USERENTRY>(users, 0, count);
  PRFTABLE* tables = Seg_Array<PRFTABLE>(profiles, 0, count);
  if (!entries || !tables) return os::kInvalidAddress;
  for (uint16_t user = 0; user < count; ++user) {
    if (const os::Status rc = Read_Profiles(user_prf, index.user[user].offset, &entries[user], &tables[user])) {
      return rc;
    }
  }
  return os::kOk;
}

uint16_t Check_User_Dat(uint8_t* header) {
  constexpr size_t kHalf = kHeaderBytes / 2;
  os::Status rc;
  const os::FileGuard file(os::Open(kUserDatName, "rb", &rc));
  // Without the file the answer is kOk, and `header` stays as it was.
  if (!file) return Is_One_Of(rc, os::kFileNotFound, os::kPathNotFound, os::kOpenFailed) ? os::kOk : rc;
  rc = Check_Format(file.get(), os::kInvalidParameter);
  if (rc == os::kOk) rc = Read_Exactly(file.get(), header, kHalf, kHeaderOffset);
  if (rc == os::kOk) std::memcpy(header + kHalf, header, kHalf);
  return rc;
}

uint16_t cmCopyNBytes(os::File* dst, os::File* src, uint32_t bytes) {
  uint8_t piece[500];
  while (bytes > 0) {
    // At most 500 bytes go in one round, so 1200 bytes take rounds of 500, 500 and 200 when the
    // reads are full.
    const os::Transfer got = os::Read(src, piece, std::min<size_t>(bytes, sizeof piece));
    if (got.status != os::kOk) {
      std::printf("Error: %d in DosRead - cmCopyNBytes\n", got.status);
      return got.status;
    }
    // At the end of the source `bytes` would no longer shrink, and the loop would not end.
    if (got.bytes == 0) break;
    if (const os::Status rc = os::Write(dst, piece, got.bytes).status) {
      std::printf("Error: %d in DosWrite - cmCopyNBytes\n", rc);
      return rc;
    }
    bytes -= got.bytes;
  }
  return os::kOk;
}
