/*
 * Checks how story bitmaps are fetched for a user, a feed or a profile, and how a user's alerts
 * are stored. For the current pack, 0, they are made from tables in memory; for the older pack 5
 * they come mostly from files, and a count of 0 keeps stored bits from being used. User bitmaps
 * are cut to the pack's story_bm, while those of feeds and profiles are not.
 */
#include "store/pack_bitmaps.h"

#include <algorithm>

#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/perm_tables.h"
#include "store/user_maps.h"
#include "tests/store/open_store.h"
#include "tests/support/faults.h"

namespace {

using os::FileOp;

// Pack 0 is the current one. In it and in pack 5 only the stories 0 to 3 can be found.
class PackBitmaps : public OpenStore {
 protected:
  void SetUp() override {
    Open(6, 0);
    pack_hdr[0]->story_bm[0] = pack_hdr[5]->story_bm[0] = 0x0F;
  }
};

// The bitmap's first byte, or the code of the failure. No other bit may be set.
int Stories(int (*get)(uint16_t, uint16_t, uint8_t*), uint16_t pack, uint16_t user) {
  StoryBitmap out;
  Scribble(out, sizeof out);
  const int rc = get(pack, user, out);
  // On success byte 0 is left out and the other 1023 must be 0; on failure all 1024 must be. They
  // were nonzero before, so the call itself must have cleared them.
  EXPECT_EQ(std::count(out + !rc, out + 1024, 0), 1024 - !rc);
  return rc ? rc : out[0];
}

TEST_F(PackBitmaps, AreJoinedFromMemoryForTheCurrentPack) {
  // Bits 1, 2 and 31 choose the feeds. Slot 0 is not chosen and slot 2 has a count of 0, so 0x11 |
  // 2 = 0x13 remains, and story_bm cuts it to 3.
  UserBMF[3] = 0x80000006;
  for (const auto& [slot, stories, count] : {std::tuple{0, 8, 1}, {1, 0x11, 2}, {2, 4, 0}, {31, 2, 1}}) {
    cur_src_bms[slot][0] = stories;
    src_knt[slot][0].count = count;
  }
  EXPECT_EQ(Stories(Get_User_BMS, 0, 3), 3);

  std::fill_n(User_Profiles[3], 16, 0xFFFF);
  // Profile 0 is not in the user's list, so its bit stays out: 0x12 | 8 = 0x1A, which is cut to
  // 10.
  cur_alert_bms[0][0] = 1;
  cur_alert_bms[User_Profiles[3][1] = 7][0] = 0x12;
  cur_alert_bms[User_Profiles[3][15] = 1023][0] = 8;
  EXPECT_EQ(Stories(Get_Ualert_BMS, 0, 3), 10);
}

TEST_F(PackBitmaps, AreReadCutAndRecountedForAnOlderPack) {
  UserBMF[3] = 1;
  const struct {
    int (*get)(uint16_t, uint16_t, uint8_t*);
    const char* path;
    BMSUM& sum;
  } kinds[] = {{Get_User_BMS, "main/user1.bms", user_knt[3][5]},
               {Get_Ualert_BMS, "main/ualert1.bms", ualert_knt[3][5]}};
  for (const auto& [get, path, sum] : kinds) {
    // Pack 5 is the third pack in this file, and a user takes 1024 bytes there. 0x35 is cut to 5
    // and the second byte to 0, so the recount gives 2.
    Patch_File(path, 2 * 0x40000 + 3 * 1024, "\x35\x01");
    EXPECT_EQ(Stories(get, 5, 3), 0);
    sum.count = 5;
    Arm_Fault({{FileOp::kRead}});
    EXPECT_EQ(Stories(get, 5, 3), -4);
    EXPECT_EQ(Stories(get, 5, 3), 5);
    EXPECT_EQ(Bytes_Of(sum), Bytes_Of(BMSUM{2, {1}}));
  }
}

TEST_F(PackBitmaps, ComeFromUserZeroForAUserWithTheSameFeeds) {
  user0_bms[5][0] = 0x16;
  EXPECT_EQ(Stories(Get_User_BMS, 5, 9), 0);
  user_knt[0][5].count = 3;
  EXPECT_EQ(Stories(Get_User_BMS, 5, 9), 6);
  EXPECT_EQ(user_knt[9][5].count, 2);
}

TEST_F(PackBitmaps, OfFeedsAndProfilesAreHandedOutAsStored) {
  std::string out(32768, '?');
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data());
  const std::string feeds = Scribble(nullptr, 32768), current_feeds = Scribble(cur_src_bms, 32768);
  Patch_File("main/src1.idx", 2 * 0x8000, feeds);
  EXPECT_TRUE(Read_Src_Idx(5, bytes) == 0 && out == feeds);
  EXPECT_TRUE(Read_Src_Idx(0, bytes) == 0 && out == current_feeds);

  const std::string ten = Scribble(nullptr, 1024), eleven = Scribble(cur_alert_bms[11], 1024), none(1024, '\0');
  Patch_File("main/alert1.np", 2 * 0x100000 + 10 * 1024, ten + eleven);
  // Profile 11 keeps a count of 0 in pack 5, so its stored bits are not handed out.
  prf_knt[10][5].count = 1;
  const uint16_t profiles[] = {10, 11, 10};
  EXPECT_TRUE(Read_Alert_Np(5, profiles, 3, bytes) == 0 && out.starts_with(ten + none + ten));
  EXPECT_TRUE(Read_Alert_Np(0, profiles, 3, bytes) == 0 && out.starts_with(none + eleven + none));
}

TEST_F(PackBitmaps, OfAlertsAreStoredForOlderPacksOnly) {
  StoryBitmap bitmap;
  const std::vector<Piece> stored = {{2 * 0x40000 + 3 * 1024, Scribble(bitmap, sizeof bitmap)}};
  Expect_Writes("ualert0.bms", stored, stored,
                [&] { return Fwrite_Ualert(4, 3, bitmap) || Fwrite_Ualert(0, 3, bitmap); });
  ualert_knt[3][4].count = 9;
  // The Backup row comes first because the failed Main write clears the count.
  for (const auto& [set, code, count] : {std::tuple{"backup/", -105, 9}, {"main/", -4, 0}}) {
    Arm_Fault({{FileOp::kWrite}, set});
    EXPECT_EQ(Fwrite_Ualert(4, 3, bitmap), code);
    EXPECT_EQ(ualert_knt[3][4].count, count);
  }
}

}  // namespace
