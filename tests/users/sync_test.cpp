/*
 * Checks that opening the database as a registered server brings its feeds, user masks and profile
 * owners into step with the shared segments of the news system. The fixture starts with both sides
 * equal; a test changes the segments through news_, opens the database in a child process, and
 * there compares bitmaps, counts and maps with the stories it expects. Most tests open a second
 * time to see that the result was saved. Others make file operations fail, to tell the failures
 * that stop the open from those that are only logged.
 */
#include "users/sync.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "lifecycle/open.h"
#include "search/bitmap_ids.h"
#include "services/registration.h"
#include "store/config.h"
#include "store/count_rows.h"
#include "store/errors.h"
#include "store/pack_header.h"
#include "store/user_maps.h"
#include "tests/support/faults.h"
#include "tests/support/news_system.h"
#include "tests/users/filled_database.h"
#include "users/bookkeeping.h"

namespace {

using os::FileOp;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

// Compared with the very end of the output, so the spelling and the spaces have to stay just as
// the program prints them.
constexpr char kFeedsInStep[] = "Sunchronising User Data\n--Info--  User Feed Data in-sync\n";

void Register() {
  uint16_t table;
  ASSERT_EQ(Register_Process(3, &table), 0);
}

// Opens the database as a server of the news system does. Answers the output.
std::string Serve(const std::function<void()>& body = [] {}) {
  // Registration has to come before the open, since the open leaves a process that is not
  // registered out of step.
  return In_Child([&] {
    Register();
    Open_Database();
    body();
  });
}

// The row is looked at first, since reading a bitmap corrects its count.
void Expect_In_Every_Pack(uint16_t id, uint16_t user, const BMSUM* row, const std::vector<uint16_t>& stories) {
  SCOPED_TRACE(testing::Message() << "bitmap " << id << " of user " << user);
  std::vector<STORYADDR> expected;
  for (uint16_t pack = 0; pack < kFilledPacks; ++pack) {
    // Stored counts are compared for the rolled packs 0 and 1 only. The current pack's count is
    // left out, and without a row only the stories themselves are checked.
    if (row && pack < kFilledPacks - 1) {
      EXPECT_EQ(Count_Of(row, pack), stories.size()) << "pack " << pack;
    }
    for (const uint16_t story : stories) expected.push_back({pack, story});
  }
  EXPECT_EQ(Stories_Of(id, user), expected);
}

void Expect_Stories(uint16_t user, const std::vector<uint16_t>& stories) {
  Expect_In_Every_Pack(kAllStoriesId, user, user_knt[user], stories);
}

void Expect_Alerts(uint16_t user, const std::vector<uint16_t>& stories) {
  Expect_In_Every_Pack(kUserAlertsId, user, ualert_knt[user], stories);
}

void Expect_Profile(uint16_t user, uint16_t profile, const std::vector<uint16_t>& stories) {
  Expect_In_Every_Pack(kProfileIds.Id(profile), user, prf_knt[profile], stories);
}

// The shared segments start in step with the database.
class Sync : public FilledDatabase {
 protected:
  // The database is filled before the segments exist. They then get the same feeds, masks and
  // owners, so that whatever a test changes afterwards is the only difference that the next open
  // can find.
  void SetUp() override {
    Fill_Database();
    news_.emplace();
    for (uint8_t slot = 0; slot < std::size(sample::kFeeds); ++slot) news_->Assign_Feed(slot, sample::kFeeds[slot]);
    std::ranges::copy(sample::kUserFeeds, news_->user_masks.begin());
    for (const auto [number, owner] : sample::kOwnedProfiles) news_->owners[number] = owner;
  }

  // One change of each kind: slot 5 goes from feed 31 to 40, user 2 loses slot 2 (0b000111 becomes
  // 0b000011), and profile 2, which was user 1's, is left without an owner.
  void Change_Feed_Mask_And_Owner() {
    news_->Assign_Feed(5, 40);
    news_->user_masks[2] = 0b000011;
    news_->owners[2] = kNoOwner;
  }

  std::optional<NewsSystem> news_;
};

// The next open, with no save in between, finds nothing to do and the same stories. Answers the first one's output.
std::string Expect_Lasting(const std::function<void()>& check) {
  const std::string output = Serve(check);
  // The same check runs in a new process, so it passes only if the first open left its work in the
  // files.
  EXPECT_THAT(Serve(check), EndsWith(kFeedsInStep));
  return output;
}

TEST_F(Sync, WritesNothingWhenAllIsInStep) {
  Serve([] {
    // With 0 as its last value the fault lets the writes through, and Disarm_Fault() answers how
    // many there were.
    Arm_Fault({{FileOp::kWrite}, "data/", 0});
    EXPECT_EQ(Sync_User_Data(), 0);
    EXPECT_EQ(Disarm_Fault(), 0);
    Expect_Stories(2, {0, 1, 2});
    Expect_Alerts(1, {0, 1, 2, 3, 4});
  });
  // Armed before the child starts, so that it covers the open itself: a single write to a .db file
  // would end the process before it could print the expected line.
  Arm_Fault({{FileOp::kWrite}, ".db", 1, Fault::kEndProcess});
  EXPECT_THAT(Serve(), EndsWith(kFeedsInStep));
}

// Each case lacks just one condition: the registration, the server mode or, with no_server at 1,
// the server itself. The maps must then keep the database's own values, although the segments say
// otherwise.
TEST_F(Sync, IsOnlyForAServerWithTheSegments) {
  Change_Feed_Mask_And_Owner();
  const struct {
    bool registered;
    DbMode mode;
    int16_t no_server;
  } cases[] = {{false, kServerMode, 0}, {true, kConversionMode, 0}, {true, kServerMode, 1}};
  for (const auto [registered, mode, no_server] : cases) {
    const std::string output = In_Child([&] {
      if (registered) Register();
      db_mode = mode;
      ASSERT_EQ(Load_All_Db_Mem(no_server), 0);
      EXPECT_EQ(FeedIdMap[5], 31);
      EXPECT_EQ(UserBMF[2], 0b000111u);
      EXPECT_EQ(ProfileMap[2], 1);
    });
    EXPECT_THAT(output, Not(HasSubstr("Sunchronising")));
  }
}

// A story shows when the bit of its slot is set, so 0b010101 gives stories 0, 2 and 4. Alerts are
// cut by the same mask: profile 3 is on stories 1, 2 and 3, and user 2 gets the third only now
// that bit 3 is set. In the mask of user 255, bit 31 has no feed, which leaves story 5.
TEST_F(Sync, NewMasksChangeWhatUsersSeeInEveryPack) {
  news_->user_masks[0] = 0b010101;
  news_->user_masks[1] = 0b000011;
  news_->user_masks[2] = 0b001111;
  news_->user_masks[3] = 0;
  news_->user_masks[255] = 0x80000020;
  const std::string output = Expect_Lasting([] {
    Expect_Stories(0, {0, 2, 4});
    Expect_Stories(1, {0, 1});
    Expect_Alerts(1, {0, 1});
    Expect_Stories(2, {0, 1, 2, 3});
    Expect_Profile(2, 3, {1, 2, 3});
    Expect_Alerts(2, {1, 2, 3});
    Expect_Stories(3, {});
    Expect_Alerts(3, {});
    Expect_Stories(254, {});
    Expect_Stories(255, {5});
  });
  EXPECT_THAT(output, EndsWith("Sunchronising User Data\n"));
}

TEST_F(Sync, OnlyGroupsWithANewMaskAreRewritten) {
  Serve([&] {
    // Changed after the open, so that these differences are still there for Find_Changed_Users()
    // to find.
    news_->user_masks[9] = news_->user_masks[15] = news_->user_masks[16] = 1;
    const uint8_t changed_feeds[4] = {0b100000};
    UserSet users;
    EXPECT_EQ(Find_Changed_Users(changed_feeds, users), 6);
    // One bit for each user, the lowest first: 0x0B is users 0, 1 and 3, which count because of
    // the changed slot 5; 0x82 is users 9 and 15, and 0x01 is user 16, which count because of
    // their new masks.
    EXPECT_EQ(Bytes_Of(users).substr(0, 3), "\x0B\x82\x01");
    Arm_Fault({{FileOp::kWrite}, "", 0});
    EXPECT_EQ(Update_Userbms(1, users), 0);
    EXPECT_EQ(Disarm_Fault(), 2);
  });
}

TEST_F(Sync, ASlotThatChangesItsFeedLosesItsStories) {
  // Slot 1 gets another feed and slot 4 gets none. Stories 1 and 4 go from every pack, and feed 0
  // stands for an empty slot, so it must not get an entry in feed_slot.
  news_->Assign_Feed(1, 40);
  news_->Assign_Feed(4, 0);
  const auto check = [] {
    EXPECT_EQ(feed_slot[40], 1);
    EXPECT_EQ(feed_slot[5], 0xFF);
    EXPECT_EQ(feed_slot[28], 0xFF);
    EXPECT_EQ(feed_slot[0], 0xFF);
    Expect_In_Every_Pack(kAllStoriesId, 1, nullptr, {0, 2, 3, 5});
    Expect_In_Every_Pack(kAllStoriesId, 3, nullptr, {5});
    Expect_In_Every_Pack(kUserAlertsId, 2, nullptr, {2});
  };
  Expect_Lasting(check);
  Serve([] {
    // User 2 still takes slot 1, and so sees the first story of feed 40, but the earlier stories
    // of that slot stay away.
    const STORYADDR at = Add_Story({.feed = 40, .seq = 99, .body = "News.\r\n"});
    EXPECT_EQ(Stories_Of(kAllStoriesId, 2),
              (std::vector<STORYADDR>{{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 2}, at}));
  });
}

TEST_F(Sync, AFeedThatMovesToALowerSlotIsFoundThere) {
  // Feed 31 leaves slot 5 for slot 0 in the same sync that gives slot 5 to feed 1. Both entries
  // have to be right at the end, in whatever order the slots are handled.
  news_->Assign_Feed(0, 31);
  news_->Assign_Feed(5, 1);
  Expect_Lasting([] {
    EXPECT_EQ(feed_slot[31], 0);
    EXPECT_EQ(feed_slot[1], 5);
  });
}

TEST_F(Sync, ANewFeedThatNobodyTakesKeepsItsStoriesOverAReopen) {
  news_->Assign_Feed(31, 40);
  Serve([] {
    Add_Story({.feed = 40, .seq = 99, .body = "News.\r\n"});
    ASSERT_EQ(Save_DB(0), 0);
  });
  // Bit 31 is the new feed's slot. The story came seventh in the current pack, hence the address
  // {2, 6}, and it must be found although no user took the feed when it was saved.
  news_->user_masks[9] = 0x80000000;
  Serve([] { EXPECT_EQ(Stories_Of(kAllStoriesId, 9), (std::vector<STORYADDR>{{2, 6}})); });
}

TEST_F(Sync, ProfilesThatChangeHandsStartEmpty) {
  // Gives all 1024 time marks of four bytes the value 0x01010101, so that one that was left alone
  // can be told from one that was set.
  Patch_File("data/prfinfo.dat", 0, std::string(4096, '\1'));
  news_->owners[1] = 2;
  news_->owners[1023] = kNoOwner;
  news_->owners[500] = 3;
  news_->owners[501] = 256;
  const std::string output = Expect_Lasting([] {
    Expect_Alerts(1, {1, 4});
    Expect_Profile(1, 2, {1, 4});
    // Profile 3 alone gives these. Had profile 1 brought its stories along, story 0 would be here
    // too.
    Expect_Alerts(2, {1, 2});
    Expect_Profile(2, 1, {});
    Expect_Alerts(3, {});
    Expect_Profile(3, 500, {});
    EXPECT_THAT(User_Profiles[1], Not(testing::Contains(1)));
    EXPECT_THAT(User_Profiles[2], testing::Contains(1));

    const uint32_t earlier = Time_To_Seconds({0, 0, 0, 2020, 1, 1});
    // A profile with a new owner is marked with a recent time, one without an owner with
    // 0xFFFFFFFF, and profile 2, whose owner stays, keeps its old mark.
    for (const uint16_t given : {1, 500}) EXPECT_TRUE(prfinfo[given] > earlier && prfinfo[given] != 0xFFFFFFFF);
    EXPECT_EQ(prfinfo[2], 0x01010101u);
    EXPECT_EQ(prfinfo[1023], 0xFFFFFFFF);
  });
  EXPECT_THAT(output, EndsWith(std::string(kFeedsInStep) + "Synchronizing User Profiles\n"));
}

TEST_F(Sync, TimeMarksThatCannotBeSavedFailTheOpenAndAreTriedAgain) {
  news_->owners[1] = kNoOwner;
  const std::string output = In_Child([] {
    Register();
    Arm_Fault({{FileOp::kWrite}, "prfinfo.dat"});
    EXPECT_EQ(Load_All_Db_Mem(0), -1);
    EXPECT_EQ(db_errno, -5);
  });
  EXPECT_THAT(output, EndsWith("--ERROR--  Fwrite_Prfinfo() failed <rc=-5>\n"));
  // The failed open must not pass for a finished one: this open still has to find that profile 1
  // lost its owner.
  Expect_Lasting([] { Expect_Alerts(1, {1, 4}); });
}

TEST_F(Sync, OtherFailuresAreLoggedAndPassedOver) {
  const struct {
    FileOp op;
    const char* file;
    std::vector<std::string> warnings;
  } cases[] = {{FileOp::kWrite, "src0.idx", {"Update_Feed() failed <rc=-5>"}},
               {FileOp::kRead, "src0.idx", {"Update_Userbms(packid=0) failed <rc=-4>"}},
               {FileOp::kWrite,
                "user1.bms",
                {"Update_Userbms(packid=3) failed <rc=-5>", "Update_Userbms(packid=1) failed <rc=-5>"}},
               {FileOp::kWrite, "srcbms.knt", {"Update_Feed() failed <rc=-5>", "Fwrite_Kntsbms() Failed <rc=-5>"}},
               {FileOp::kWrite,
                "prfbms.knt",
                {"Fwrite_Kntpbms() Failed <rc=-5>", "Clear_Prfknt(2) Failed <rc=-5>",
                 "Fwrite_Aprfknt(userid=1) Failed <rc=-5>"}},
               {FileOp::kRead,
                "alert1.np",
                {"Update_Userbms(packid=1) failed <rc=-4>", "GenAPrfBMS(user=1,packid=1) failed (rc=-4)"}},
               {FileOp::kWrite, "ualert0.bms", {"GenAPrfBMS(user=1,packid=0) failed (rc=-4)"}},
               {FileOp::kOpen, "2.db", {"Fwrite_UserFeed() Failed <rc=-8>", "Fwrite_UserPrf() Failed <rc=-8>"}}};
  Change_Feed_Mask_And_Owner();
  for (const auto& [op, file, warnings] : cases) {
    // The round before has taken the changes over, so the sample's user files are put back for
    // this one to find them again.
    sample::Write_User_Files(".");
    std::istringstream output(In_Child([&] {
      Register();
      db_mode = kMaintenanceMode;
      Open_Database();
      // Armed after the open, so that only the direct call below meets it. The call still answers
      // 0 and the maps in memory take the new values; the warnings are all that tells of the
      // failure.
      Arm_Fault({{op}, file, 1, Fault::kFailFromThenOn});
      EXPECT_EQ(Sync_User_Data(), 0);
      EXPECT_EQ(UserBMF[2], 0b000011u);
      EXPECT_EQ(ProfileMap[2], 0xFFFF);
    }));
    constexpr std::string_view kTag = "--Warning--  ";
    std::vector<std::string> logged;
    for (std::string line; std::getline(output, line);) {
      if (line.starts_with(kTag)) logged.push_back(line.substr(kTag.size()));
    }
    // Compares the number and the order of the warnings too, so one more or one less fails the
    // case.
    EXPECT_EQ(logged, warnings) << file;
  }
}

TEST_F(Sync, APackHeaderThatCannotBeSavedStopsNoRebuild) {
  Change_Feed_Mask_And_Owner();
  const std::string output = In_Child([] {
    Register();
    db_mode = kMaintenanceMode;
    Open_Database();
    // Every write of the header fails, yet user 2 must see the narrower choice of stories in all
    // packs, with a warning for each rolled pack.
    Arm_Fault({{FileOp::kWrite}, "header.np", 1, Fault::kFailFromThenOn});
    EXPECT_EQ(Sync_User_Data(), 0);
    Expect_Stories(2, {0, 1});
  });
  EXPECT_THAT(output, HasSubstr("--Warning--  Update_Userbms(packid=0) failed <rc=-5>\n"));
  EXPECT_THAT(output, HasSubstr("--Warning--  Update_Userbms(packid=1) failed <rc=-5>\n"));
}

TEST_F(Sync, TheBackupSetFollows) {
  std::filesystem::copy("data", "backup");
  setenv("BACKUP", Path("backup").c_str(), 1);
  const std::string files[] = {"user0.bms",  "user1.bms",  "ualert0.bms", "ualert1.bms",
                               "srcbms.knt", "prfbms.knt", "prfinfo.dat"};
  // Those of the rolled packs, whose stories of the cleared slot are taken out; the open marks the current one's.
  const auto rolled_headers = [](const std::string& set) {
    return Read_File(set + "/header.np", 0, (kFilledPacks - 1) * sizeof(PACKHDR));
  };
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(Read_File("backup/" + file));
  const std::string headers_before = rolled_headers("backup");
  Change_Feed_Mask_And_Owner();
  news_->owners[500] = 3;
  Serve();
  for (size_t i = 0; i < std::size(files); ++i) {
    const std::string after = Read_File("backup/" + files[i]);
    // Equality alone would also hold if neither set had been written, so each file must differ
    // from its earlier state as well.
    EXPECT_TRUE(after != before[i] && after == Read_File("data/" + files[i])) << files[i];
  }
  const std::string headers_after = rolled_headers("backup");
  EXPECT_TRUE(headers_after != headers_before && headers_after == rolled_headers("data")) << "header.np";
}

}  // namespace
