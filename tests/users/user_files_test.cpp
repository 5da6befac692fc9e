/*
 * Feed and user maps are read from disk images, saved back and loaded into lookup tables. The feed
 * image holds 32 one-byte feed ids and then 256 four-byte user masks; the profile image holds 1024
 * two-byte owners, 0xFFFF meaning none. A read turns to the second file if the primary cannot be
 * opened, while a load falls back on the shared segments and at last on empty maps. FeedIdMap and
 * ProfileMap are not reset by the fixture, so a test fills them before it looks at them.
 */
#include "users/user_files.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "store/user_maps.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/news_system.h"
#include "tests/support/scratch.h"
#include "users/maps.h"

namespace {

using os::FileOp;
using testing::Each;
using testing::ElementsAre;

// The maps, without a database around them.
class UserFiles : public ScratchTest {
 protected:
  UserFiles() {
    // The maps are reached through global pointers into the fixture, which are valid only as long
    // as the current test; each test starts with zeroed arrays.
    UserBMF = masks_;
    User_Profiles = lists_;
  }

  uint32_t masks_[kUsers] = {};
  uint16_t lists_[kUsers][kProfilesPerUser] = {};
};

using UserMaps = UserFiles;

// Feed 9 in slots 3 and 7 and feed 200 in the last one; user 255 takes the first and the last slot.
std::string Feed_File() {
  // The mask of user u starts at byte 32 + 4u, so user 255 has bytes 1052 to 1055. It is
  // little-endian: 1 in the first byte and 0x80 in the last make 0x80000001, slots 0 and 31. Octal
  // 310 is feed 200.
  std::string bytes(1056, '\0');
  bytes[3] = bytes[7] = 9;
  bytes[31] = '\310';
  bytes[1052] = 1;
  bytes[1055] = '\200';
  return bytes;
}

// Profile p keeps its owner in bytes 2p and 2p + 1; the 0xFF fill leaves the others without an
// owner.
std::string Profile_File(const std::vector<std::pair<int, uint16_t>>& owners = {{5, 2}}) {
  std::string bytes(2048, '\377');
  for (const auto& [profile, owner] : owners) bytes.replace(profile * 2, 2, Bytes_Of(owner));
  return bytes;
}

std::string Output_Of(int (*operation)(), int result) {
  return In_Child([=] { EXPECT_EQ(operation(), result); });
}

// The extra "more" must neither fail the read nor survive the save, which leaves exactly the image
// and no second copy.
TEST_F(UserFiles, AreImagesOfTheMaps) {
  Write_File("userdat.db", Feed_File() + "more");
  Write_File("userprf.db", Profile_File() + "more");
  ASSERT_EQ(Fread_UserFeed(), 0);
  ASSERT_EQ(Fread_UserPrf(), 0);
  EXPECT_EQ(FeedIdMap[31], 200);
  EXPECT_EQ(UserBMF[255], 0x80000001);
  EXPECT_EQ(ProfileMap[5], 2);

  ASSERT_EQ(Fwrite_UserFeed(), 0);
  ASSERT_EQ(Fwrite_UserPrf(), 0);
  EXPECT_EQ(Read_File("userdat.db"), Feed_File());
  EXPECT_EQ(Read_File("userprf.db"), Profile_File());
  EXPECT_FALSE(std::filesystem::exists("userdat2.db") || std::filesystem::exists("userprf2.db"));
}

TEST_F(UserFiles, TheSecondCopyIsReadOnlyWithoutThePrimary) {
  const std::string feed_warning = "--WARNING--  Cannot Open primary Userfeed file for read, using backup\n",
                    profile_warning = "--Warning--  Cannot Open primary UserPrf file for read, using backup\n";
  EXPECT_EQ(Output_Of(Fread_UserFeed, -8),
            feed_warning + "--WARNING--  Cannot Open backup Userfeed file for read, using CM copy\n");
  EXPECT_EQ(Output_Of(Fread_UserPrf, -8),
            profile_warning + "--Warning--  Cannot Open backup UserPrf file for read, using CM copy\n");

  Write_File("userdat2.db", Feed_File());
  Write_File("userprf2.db", Profile_File());
  EXPECT_EQ(Output_Of(Fread_UserFeed, 0), feed_warning);
  EXPECT_EQ(Output_Of(Fread_UserPrf, 0), profile_warning);
  EXPECT_EQ(Read_File("userdat2.db"), Feed_File());

  // The whole second copies are still there, so -4 shows that a short primary is an error and not
  // a reason to use them. 31 bytes end inside the feed ids, 1055 inside the last mask.
  Write_File("userdat.db", Feed_File().substr(0, 31));
  EXPECT_EQ(Output_Of(Fread_UserFeed, -4), "--ERROR--  Cannot read FeedIdMap from UserFeed file\n");
  Write_File("userdat.db", Feed_File().substr(0, 1055));
  EXPECT_EQ(Output_Of(Fread_UserFeed, -4), "--ERROR--  Cannot read UserBMF from UserFeed file\n");
  Write_File("userprf.db", Profile_File().substr(0, 2047));
  EXPECT_EQ(Output_Of(Fread_UserPrf, -4), "--ERROR--  Cannot read ProfileMap from UserPrf file\n");
}

// A save opens, writes map by map, closes and renames; the n-th call of one operation fails in
// each case. A failed close or rename is reported like a failed last write.
TEST_F(UserFiles, AFailedSaveLeavesThePrimaryAsItWas) {
  const struct {
    int (*save)();
    FileOp op;
    int nth, result;
    std::string message;
  } cases[] = {{Fwrite_UserFeed, FileOp::kOpen, 1, -8, "Open Userfeed file for write"},
               {Fwrite_UserFeed, FileOp::kWrite, 1, -5, "write FeedIdMap to UserFeed file"},
               {Fwrite_UserFeed, FileOp::kWrite, 2, -5, "write UserBMF to UserFeed file"},
               {Fwrite_UserFeed, FileOp::kClose, 1, -5, "write UserBMF to UserFeed file"},
               {Fwrite_UserFeed, FileOp::kRename, 1, -5, "write UserBMF to UserFeed file"},
               {Fwrite_UserPrf, FileOp::kOpen, 1, -8, "Open UserPrf file for write"},
               {Fwrite_UserPrf, FileOp::kWrite, 1, -5, "write ProfileMap to UserPrf file"},
               {Fwrite_UserPrf, FileOp::kRename, 1, -5, "write ProfileMap to UserPrf file"}};
  // Written once for all cases. The masks in memory are all zero, unlike user 255's in this file,
  // so a save that went through would show in userdat.db.
  Write_File("userdat.db", Feed_File());
  Write_File("userprf.db", Profile_File());
  for (const auto& [save, op, nth, result, message] : cases) {
    SCOPED_TRACE(message);
    Arm_Fault({{op}, "user", nth});
    EXPECT_EQ(Output_Of(save, result), "--ERROR--  Cannot " + message + "\n");
    EXPECT_EQ(Read_File("userdat.db"), Feed_File());
    EXPECT_EQ(Read_File("userprf.db"), Profile_File());
    EXPECT_FALSE(std::filesystem::exists("userdat2.db") || std::filesystem::exists("userprf2.db"));
  }
}

// Unused places in a user's list hold 0xFFFF, because 0 is a valid profile.
std::vector<uint16_t> List_Of(std::vector<uint16_t> profiles) {
  profiles.resize(kProfilesPerUser, 0xFFFF);
  return profiles;
}

std::vector<uint16_t> Listed(uint16_t user) { return {std::begin(User_Profiles[user]), std::end(User_Profiles[user])}; }

// Slots that hold 0 are unused, so feed 0 has no slot either.
TEST_F(UserMaps, AFeedInTwoSlotsIsFoundInTheHigher) {
  Write_File("userdat.db", Feed_File());
  ASSERT_EQ(Load_Feed_Map(), 0);
  for (int feed = 0; feed < 256; ++feed) EXPECT_EQ(feed_slot[feed], feed == 9 ? 7 : feed == 200 ? 31 : 0xFF) << feed;
}

// User 255 owns the twenty profiles 1004 to 1023, but the list ends after sixteen, at 1019. Owner
// 256 is past the last user and gets no list, which must not spill into another user's.
TEST_F(UserMaps, ListAUsersSixteenLowestProfiles) {
  std::vector<std::pair<int, uint16_t>> owners{{5, 0}, {100, 0}, {17, 0}, {6, 256}};
  std::vector<uint16_t> lowest;
  for (uint16_t profile = 1004; profile < 1024; ++profile) {
    owners.emplace_back(profile, 255);
    if (profile < 1020) lowest.push_back(profile);
  }
  Write_File("userprf.db", Profile_File(owners));
  ASSERT_EQ(Load_Profile_Map(), 0);
  EXPECT_EQ(Listed(0), List_Of({5, 17, 100}));
  for (uint16_t user = 1; user < 255; ++user) EXPECT_EQ(Listed(user), List_Of({}));
  EXPECT_EQ(Listed(255), lowest);
  EXPECT_EQ(ProfileMap[1023], 255);

  // Profile 1023 has an owner but no place in the list, so only ProfileMap changes.
  Remove_Profile(1023);
  EXPECT_EQ(Listed(255), lowest);
  // Removal leaves a gap instead of moving 100 down. The next profile added takes that gap, so a
  // list need not stay in ascending order.
  Remove_Profile(17);
  EXPECT_EQ(Listed(0), List_Of({5, 0xFFFF, 100}));
  Add_Profile(0, 900);
  EXPECT_EQ(Listed(0), List_Of({5, 900, 100}));
  EXPECT_THAT((std::array{ProfileMap[1023], ProfileMap[17], ProfileMap[900]}), ElementsAre(0xFFFF, 0xFFFF, 0));
}

TEST_F(UserMaps, ComeWholeFromTheSharedSegmentsWhenAFileIsShort) {
  NewsSystem news;
  news.feeds->feed_ids[4] = 40;
  news.Name_Feed(40, "XY");
  news.user_masks[255] = 0x10;
  news.owners[1023] = 7;
  ASSERT_EQ(Init_News_Feeds(), 0);
  ASSERT_EQ(Attach_User_Bms(3), 0);
  // This file still has all its feed ids, with feed 9 in slots 3 and 7. They must not be mixed
  // with masks from the segment: both maps come from one source.
  Write_File("userdat.db", Feed_File().substr(0, 1055));
  Write_File("userprf.db", Profile_File().substr(0, 2047));

  ASSERT_EQ(Load_Feed_Map(), 0);
  ASSERT_EQ(Load_Profile_Map(), 0);
  EXPECT_EQ(Bytes_Of(FeedIdMap), Bytes_Of(news.feeds->feed_ids));
  EXPECT_TRUE(std::ranges::equal(masks_, news.user_masks));
  EXPECT_TRUE(std::ranges::equal(ProfileMap, news.owners));
  EXPECT_EQ(feed_slot[40], 4);
  EXPECT_EQ(Listed(7), List_Of({1023}));
  EXPECT_EQ(std::string(Feed_Name[40], 2), "XY");
  EXPECT_EQ(std::string(Feed_Name[41], 2), "29");
}

// The loads succeed even so. The lists must be filled with 0xFFFF, since the fixture's zeros would
// name profile 0, and a feed without a name shows its number in hex, 11 as "0B".
TEST_F(UserMaps, AreEmptyWithoutWholeFilesAndSegments) {
  Write_File("userdat.db", Feed_File().substr(0, 1055));
  ASSERT_EQ(Load_Feed_Map(), 0);
  ASSERT_EQ(Load_Profile_Map(), 0);
  EXPECT_THAT(FeedIdMap, Each(0));
  EXPECT_THAT(feed_slot, Each(0xFF));
  EXPECT_THAT(masks_, Each(0));
  EXPECT_THAT(ProfileMap, Each(0xFFFF));
  EXPECT_EQ(Listed(0), List_Of({}));
  EXPECT_EQ(std::string(Feed_Name[11], 2), "0B");
}

}  // namespace
