// A server may pass any number where an entry point expects a pack, a slot, a file, a user, a profile or an occasion.
// One just outside its range is refused with kErrBadArgument, or passed over where nothing is answered. Either way
// nothing changes, in memory or on the disk, and no lock stays held.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

#include "lifecycle/conversion.h"
#include "lifecycle/new_pack.h"
#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "lifecycle/statistics.h"
#include "services/registration.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/file_set.h"
#include "store/file_slots.h"
#include "store/gdict.h"
#include "store/loaders.h"
#include "store/locks.h"
#include "store/pack_bitmaps.h"
#include "store/perm_tables.h"
#include "store/story_text.h"
#include "store/user_maps.h"
#include "store/word_lists.h"
#include "tests/faults/trials.h"
#include "tests/support/database.h"
#include "tests/support/news_system.h"
#include "tools/sample/installation.h"
#include "users/bookkeeping.h"
#include "users/maps.h"

namespace {

namespace fs = std::filesystem;

// Packs are numbered from 0 to 3, so kPacks itself is the first number that is wrong.
constexpr uint16_t kPacks = 4;
constexpr uint16_t kNoPair = kUfoldFile + 2;
constexpr int kNoAnswer = 1;  // stands for that of a function that answers nothing

template <typename T>
void Append(std::string& bytes, const T* table, size_t count) {
  // Takes the raw bytes, padding included, which is sound only because both snapshots read the
  // same objects. The count is in elements, and a pointer is compared by its address, not by what
  // it points to.
  bytes.append(reinterpret_cast<const char*>(table), count * sizeof *table);
}

// What a call with a wild number could spoil in memory.
std::string Tables() {
  std::string bytes;
  Append(bytes, FeedIdMap, kFeedSlots);
  Append(bytes, feed_slot, kFeedIds);
  Append(bytes, UserBMF, kUsers);
  Append(bytes, ProfileMap, kProfiles);
  Append(bytes, User_Profiles, kUsers);
  Append(bytes, prfinfo, kProfiles);
  for (const uint16_t pair : kBitmapPairs) {
    for (const BMSUM* row : Count_Rows(pair)) Append(bytes, row, num_packs);
  }
  // The table holds pointers, so the headers are appended one by one; the table's own bytes would
  // not show a change inside a header.
  for (const PACKHDR* hdr : std::span(pack_hdr, num_packs)) Append(bytes, hdr, 1);
  Append(bytes, cur_src_bms, kFeedSlots);
  Append(bytes, cur_alert_bms, kProfiles);
  Append(bytes, user0_bms, num_packs);
  Append(bytes, pack_lword_off, kMaxPacks + 1);
  Append(bytes, pack_lword_text, kMaxPacks + 1);
  Append(bytes, file_slot, kAllFiles);
  Append(bytes, &gdict_hdr, 1);
  for (const uint16_t value : {cur_pack, oldest_pack, next_pack}) Append(bytes, &value, 1);
  Append(bytes, &cur_pack_hdr, 1);
  return bytes;
}

// And on the disk: every file below the current directory, by its size and the time of its last change.
std::map<fs::path, std::pair<uintmax_t, fs::file_time_type>> Files() {
  std::map<fs::path, std::pair<uintmax_t, fs::file_time_type>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
    // A write that puts the same bytes back still shows in the time, which a comparison of
    // contents would miss.
    if (entry.is_regular_file()) files[entry.path()] = {entry.file_size(), entry.last_write_time()};
  }
  return files;
}

// The locks are recursive, so it takes another thread to tell.
void Expect_No_Lock_Held() {
  std::thread([] {
    // A lock that the test's thread still holds makes this one block here, so the failure is a
    // hang in join and not a failed expectation. Each guard ends with its round of the loop, so no
    // two of these locks are held together and their order cannot matter.
    for (const HMTX mutex : {bkup_mtx, cur_pack_mtx, new_pack_mtx, stats_mtx}) MutexGuard lock(mutex);
    for (const FILESLOT& slot : file_slot) MutexGuard lock(slot.mutex);
    RingWriter ring;
  }).join();
}

// One trial: a label for the trace, the call, and the answer it must give. Rows that leave the
// answer out expect kErrBadArgument. The others name it, because their function answers with a
// count, a file or nothing at all.
struct Call {
  const char* what;
  std::function<int()> call;
  int answer = kErrBadArgument;
};

std::function<int()> Silently(std::function<void()> body) {
  // The body is captured by value, since the wrapper outlives this function's parameter: it is
  // stored in the table and run later.
  return [=] {
    body();
    return kNoAnswer;
  };
}

// As in a process that has not attached the shared segments.
std::function<int()> Without_Segments(std::function<int()> body) {
  return [=] {
    // The pointers are globals, so they are read when the wrapped call runs and not when the table
    // is built. They are put back before the answer is returned, so that the memory check and the
    // calls that follow find the segments attached again.
    const auto attached = std::tuple(feed_ids_shm, user_bmf, user_bmpid);
    feed_ids_shm = nullptr;
    user_bmf = nullptr;
    user_bmpid = nullptr;
    const int answer = body();
    std::tie(feed_ids_shm, user_bmf, user_bmpid) = attached;
    return answer;
  };
}

class OutOfRange : public DatabaseTest {
 protected:
  // Pack 0 is rolled and pack 1 is the current one, each with a story of every feed, in a database with a Backup set
  // and the shared segments of a news system that is in step with it.
  void SetUp() override {
    Create_Database(kPacks);
    // Copied before any story is added, so the Backup set starts as a twin of the new, empty
    // database.
    fs::copy("data", "backup");
    setenv("BACKUP", Path("backup").c_str(), 1);
    for (uint8_t slot = 0; slot < std::size(sample::kFeeds); ++slot) news_.Assign_Feed(slot, sample::kFeeds[slot]);
    std::ranges::copy(sample::kUserFeeds, news_.user_masks.begin());
    for (const auto [number, owner] : sample::kOwnedProfiles) news_.owners[number] = owner;

    Limit_Time();
    uint16_t table;
    // A failed ASSERT leaves SetUp at once, and the test body is then skipped, so the trials never
    // run on a database that is only half prepared.
    ASSERT_EQ(Register_Process(3, &table), 0);
    Open_Database();
    // Only the second round rolls over, as the first fills the pack that is current from the
    // start. The sequence number runs on across both packs: with 3 feeds, pack 0 would get 1 to 3
    // and pack 1 would get 4 to 6.
    for (uint16_t pack = 0, seq = 0; pack < 2; ++pack) {
      ASSERT_EQ(pack > 0 ? Pack_Rollover() : 0, 0);
      for (const uint8_t feed : sample::kFeeds) {
        Add_Story({.feed = feed, .seq = ++seq, .body = "News.\r\n", .profiles = {1, 3}});
      }
    }
    ASSERT_EQ(Save_DB(0), 0);
  }

  NewsSystem news_;
};

TEST_F(OutOfRange, ArgumentsAreRefusedOrPassedOverAndChangeNothing) {
  // The table below depends on this: its rows use 1 for the current pack and 0 for a rolled one.
  ASSERT_EQ(cur_pack, 1);
  StoryBitmap bitmap = {};
  // One bitmap for each feed slot, and below it one key for each possible story, as a call for a
  // valid pack would need.
  std::vector<uint8_t> feed_bitmaps(kFeedSlots * kBitmapBytes);
  std::vector<uint32_t> keys(kPackStories);
  uint16_t slots[2], profile = 1, no_profile = kProfiles, counts[1] = {1};
  // All bits are set and the count is 1, so that clearing a pack's bit here by mistake would show
  // after the loop. The two change maps mark nothing.
  uint8_t presence[1] = {0xFF}, changed_feeds[kFeedSlots / 8] = {}, changed_users[kUsers / 8] = {};

  // The lambdas are only stored here and run in the loop below; they refer to the locals above,
  // which must live until then. Some rows start inside the range and end outside it: 2 name
  // records from kPackStories - 1 reach one past the last, so the start and the count have to be
  // checked together.
  const Call calls[] = {
      // Files
      {"the Backup copy of a server file", [] { return Acquire_Bkup_File(kDbFiles); }},
      {"a write into it", [&] { return Write_Bkup(kDbFiles, 0, bitmap, 1, 1); }},
      {"a big write into it", [&] { return Write_Bkup_Big(kDbFiles, 0, bitmap, kBitmapBytes, 1); }},
      {"a database file after the last", [] { return Fopen_Db_File(kDbFiles, "rb", kMainSet) ? 0 : kNoAnswer; },
       kNoAnswer},
      {"one of a third set", [] { return Fopen_Db_File(0, "rb", kBackupSet + 1) ? 0 : kNoAnswer; }, kNoAnswer},
      {"a fifth pack file", [] { return Open_Pack_File(kPackFiles, "rb+"); }},
      {"a dictionary file of a third parity", [] { return Write_Gdict_File(2, kMain); }},

      // Packs and what lies in them
      {"the name records of no pack", [] { return Read_Name_Idx(kPacks, 0, 1); }},
      {"name records behind the last", [] { return Read_Name_Idx(0, kPackStories - 1, 2); }},
      {"the story keys of no pack", [&] { return Read_Name_Refs(keys.data(), kPacks); }},
      {"the slots of no pack", [&] { return Read_Pack_Slots(kPacks, 0, slots, 1); }},
      {"slots behind the last", [&] { return Read_Pack_Slots(1, kPackStories, slots, 2); }},
      {"a user's bitmap of no pack", [&] { return Get_User_BMS(kPacks, 1, bitmap); }},
      {"a user's alerts of no pack", [&] { return Get_Ualert_BMS(kPacks, 1, bitmap); }},
      {"a user's alerts saved for no pack", [&] { return Fwrite_Ualert(kPacks, 1, bitmap); }},
      {"the feeds of no pack", [&] { return Read_Src_Idx(kPacks, feed_bitmaps.data()); }},
      {"the profiles of no pack", [&] { return Read_Alert_Np(kPacks, &profile, 1, bitmap); }},
      {"no profile of the current pack", [&] { return Read_Alert_Np(1, &no_profile, 1, bitmap); }},
      {"a counted bitmap of no pack", [&] { return Read_Counted_Bitmap(kUserFile, kPacks, 1, bitmap); }},
      {"a counted bitmap of no pair", [&] { return Read_Counted_Bitmap(kNoPair, 0, 1, bitmap); }},
      {"one written into no pack", [&] { return Write_Counted_Bitmap(kUserFile, kPacks, 1, bitmap); }},
      {"one written into no pair", [&] { return Write_Counted_Bitmap(kNoPair, 0, 1, bitmap); }},
      {"a count row of no pair", [] { return Fwrite_Count_Row(kNoPair, 0); }},
      {"the bytes of no pack's word list", [] { return int(Word_List_Bytes(kPacks)); }, 0},
      {"a word list for no pack", [] { return Alloc_Pack_Buf(kPacks); }},
      {"the spare word list for no pack", [] { return Take_Spare_Buf(kPacks); }},
      {"a copy of it for no pack", [] { return Copy_Pack_Buf(kPacks); }},
      {"no pack's word list freed", [] { return Free_Pack_Buf(kPacks); }},
      {"the mark of no pack", [] { return Put_Save_Mark(kPacks, true, kMain); }},
      {"no pack started", Silently([] { Start_New_Pack(kPacks); }), kNoAnswer},
      {"no pack emptied", Silently([] { Refresh_Pack_State(kPacks); }), kNoAnswer},
      {"no pack's counts cleared", Silently([] { Clear_Pack_Counts(kPacks); }), kNoAnswer},
      {"no pack taken out of a dictionary row", [&] { return int(Clear_Pack_Bit(kPacks, presence, 1, counts)); }, 0},

      // Feed slots, users and profiles
      {"no slot cleared", [] { return Clear_Source(kFeedSlots); }},
      {"no profile cleared", [] { return Clear_Prfknt(kProfiles); }},
      {"no slot given a feed", Silently([] { Map_Feed(kFeedSlots, 40); }), kNoAnswer},
      {"no slot's feed taken away", Silently([] { Unmap_Feed(kFeedSlots, sample::kFeeds[0]); }), kNoAnswer},
      {"no profile given to a user", Silently([] { Add_Profile(1, kProfiles); }), kNoAnswer},
      {"no profile taken from its owner", Silently([] { Remove_Profile(kProfiles); }), kNoAnswer},
      {"the users' bitmaps of no pack", [&] { return Update_Userbms(kPacks, changed_users); }},
      {"a user's alerts rebuilt in no pack", [] { return GenAPrfBMS(kPacks, 1); }},
      {"a user's alerts recounted in no pack", [&] { return Regen_User_Alerts(kPacks, 1, bitmap); }},
      {"the feeds taken over without the segments", Without_Segments([&] { return Update_Feed(changed_feeds); })},
      {"the users found changed without them",
       Without_Segments([&] { return int(Find_Changed_Users(changed_feeds, changed_users)); }), 0},
      {"the users' bitmaps rebuilt without them", Without_Segments([&] { return Update_Userbms(0, changed_users); })},

      // Occasions
      {"statistics on the occasion after the last", Silently([] { Write_DB_Stats(kStartup + 1); }), kNoAnswer},
      {"statistics on the one before the first", Silently([] { Write_DB_Stats(kScreenOutput - 1); }), kNoAnswer},
  };

  // Taken once, before the first call. A call that changes something therefore also fails the
  // comparisons of the calls after it, and the first trace in the output names the one to look at.
  const std::string tables = Tables();
  const auto files = Files();
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    EXPECT_EQ(call.call(), call.answer);
    // Compared inside EXPECT_TRUE so that a failure does not print the tables byte by byte.
    EXPECT_TRUE(Tables() == tables);
    EXPECT_TRUE(Files() == files);
  }
  EXPECT_EQ(presence[0], 0xFF);
  EXPECT_EQ(counts[0], 1);
  // Asking once is enough: a lock that one of the calls kept would still be held by this thread
  // now.
  Expect_No_Lock_Held();
}

}  // namespace
