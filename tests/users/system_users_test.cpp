/*
 * Checks how the user and profile files are read into segment tables, and how bytes are copied
 * from file to file. The tests build USER.DAT and USER.PRF byte by byte, load them in a scratch
 * directory and compare the tables with the bytes expected. The profiles are loaded after the
 * users, whose count and table they need. Short files, an older format, sizes at and just beyond
 * the limits, and failing reads and writes are covered as well.
 */
#include "users/system_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/segments.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

using os::FileOp;

// Exactly 32 characters, half of the 64-byte header.
constexpr char kHeaderStart[] = "The first half of the header....";

std::string User_Dat(uint16_t users) {
  // The version takes 7 bytes, the header 64 and the count 2, so the first record starts at byte
  // 73. A record has 44 bytes: a flag, 37 of filling, the mask and 2 more.
  std::string bytes = std::string("V1.20.0") + kHeaderStart + std::string(32, 'h') + Bytes_Of(users);
  // User 1 is an empty record.
  for (uint32_t user = 0; user < users; ++user) {
    bytes += char(user != 1) + std::string(37, 'x') + Bytes_Of(0x80000000 + user) + "xx";
  }
  return bytes;
}

// From the bitmap ids of each user's profiles. The users' records lie in reverse order.
std::string User_Prf(const std::vector<std::vector<uint16_t>>& users) {
  // Room for 250 entries of 6 bytes, a count of profiles and the place of the first one. Every
  // profile appended below takes 10 bytes.
  std::string bytes(1500, '\0');
  for (size_t user = users.size(); user-- > 0;) {
    bytes.replace(user * 6, 6, Bytes_Of(uint16_t(users[user].size())) + Bytes_Of(uint32_t(bytes.size())));
    char attribute = 'a';
    for (const uint16_t bmpid : users[user]) {
      bytes += std::string{attribute++, '+'} + Bytes_Of(bmpid) + Bytes_Of(uint16_t{4}) + "text";
    }
  }
  return bytes;
}

std::string Segment_Text(uint16_t handle, uint32_t offset, uint32_t size) {
  const char* bytes = Seg_Array<char>(handle, offset, size);
  return bytes ? std::string(bytes, size) : "";
}

class SystemUsers : public ScratchTest {
 protected:
  int Load_Users(const std::string& bytes) {
    Write_File("USER.DAT", bytes);
    return Load_User_Dat(&count_, &users_);
  }

  int Load_Profiles(const std::string& bytes, uint16_t users = 1) {
    EXPECT_EQ(Load_Users(User_Dat(users)), 0);
    Write_File("USER.PRF", bytes);
    return Load_User_Prf(count_, users_, &profiles_);
  }

  // Not 0 at the start, so that a 0 found later was put there by the loader.
  uint16_t count_ = 9, users_ = 9, profiles_ = 9;
  uint8_t header_[64] = {};
};

TEST_F(SystemUsers, TheTablesHoldMasksCountsAndProfiles) {
  ASSERT_EQ(Load_Profiles(User_Prf({{12, 0xFFFF, 40}, {}, {7}}), 3), 0);
  EXPECT_EQ(count_, 3);
  // An entry of 67 bytes. User 0 has three profiles, two with a bitmap and one without, whose id
  // is 0xFFFF. User 1's record is empty, so even its mask stays 0.
  const auto entry = [](uint32_t mask, int16_t all, int16_t with, int16_t without) {
    return std::string(35, '\0') + Bytes_Of(mask) + std::string(22, '\0') + Bytes_Of(all) + Bytes_Of(with) +
           Bytes_Of(without);
  };
  EXPECT_EQ(Segment_Text(users_, 0, 3 * 67),
            entry(0x80000000, 3, 2, 1) + entry(0, 0, 0, 0) + entry(0x80000002, 1, 1, 0));

  // Each user has 192 bytes, two halves of 16 places with 6 bytes each. Profiles with a bitmap
  // fill the first half and the others the second, so b lands at 96, and user 2 starts at 384. The
  // octal \14, \50 and \7 are the ids 12, 40 and 7.
  std::string tables(3 * 192, '\0');
  tables.replace(0, 3, "a+\14").replace(6, 3, "c+\50").replace(96, 4, "b+\377\377").replace(384, 3, "a+\7");
  EXPECT_EQ(Segment_Text(profiles_, 0, 3 * 192), tables);

  EXPECT_EQ(Check_User_Dat(header_), 0);
  // Both halves come out as the first half of the file's header; the 32 letters h do not appear.
  EXPECT_EQ(Bytes_Of(header_), std::string(kHeaderStart) + kHeaderStart);
}

TEST_F(SystemUsers, NoFileAndNoUserGiveNoTable) {
  EXPECT_EQ(Check_User_Dat(header_), 0);
  EXPECT_EQ(Load_User_Dat(&count_, &users_), 0);
  EXPECT_EQ(Load_User_Prf(count_, users_, &profiles_), 0);
  EXPECT_EQ(count_ | users_ | profiles_, 0);
  EXPECT_EQ(Load_Users(User_Dat(0)), 0);
  EXPECT_EQ(count_ | users_, 0);
}

TEST_F(SystemUsers, TheOlderFormatIsRefused) {
  const std::string advice = " USER.DAT needs to be converted for V1.20.  Use MORVELT.EXE to convert USER.DAT.\n";
  const std::string output = In_Child([&] {
    // Without its first byte the file no longer starts with the version that the loader looks for.
    EXPECT_EQ(Load_Users(User_Dat(1).substr(1)), 0xFF02);
    EXPECT_EQ(Check_User_Dat(header_), 87);
  });
  EXPECT_EQ(output, advice + advice);
}

TEST_F(SystemUsers, AFileThatEndsEarlyIsAnError) {
  // The check needs only the version and half of the header, 39 bytes. The loader needs
  // everything: 73 bytes hold no record yet, and 160 are one short of two records.
  for (const size_t size : {0, 38, 39, 72, 73, 160}) {
    EXPECT_EQ(Load_Users(User_Dat(2).substr(0, size)), os::kEndOfFile) << size;
    EXPECT_EQ(Check_User_Dat(header_), size < 39 ? os::kEndOfFile : 0) << size;
  }
  EXPECT_EQ(Load_Profiles(User_Prf({}).substr(0, 1499)), os::kEndOfFile);
  // The two profiles end at byte 1520, so these sizes leave out both, cut into the second, or lack
  // just its last byte.
  for (const size_t size : {1500, 1515, 1519}) {
    EXPECT_EQ(In_Child([&] {
                EXPECT_EQ(Load_Profiles(User_Prf({{1, 2}}).substr(0, size)), os::kEndOfFile);
              }),
              "Loading user BMFs ...\nError: 38 - GetPrfBmpid\n");
  }
}

TEST_F(SystemUsers, AFileBeyondTheLimitsIsAnError) {
  // Each limit is tried at its last good value and one above: 978 users, whose 67-byte entries
  // make 65526 bytes, 250 users with profiles, and 16 profiles in either half of a user's table.
  for (const int beyond : {0, 1}) {
    const int result = beyond ? os::kInvalidData : 0;
    EXPECT_EQ(Load_Users(User_Dat(978 + beyond)), result);
    EXPECT_EQ(Load_Profiles(User_Prf({}), 250 + beyond), result);
    for (const uint16_t bmpid : {5, 0xFFFF}) {
      EXPECT_EQ(Load_Profiles(User_Prf({std::vector<uint16_t>(16 + beyond, bmpid)})), result) << bmpid;
    }
  }
}

TEST_F(SystemUsers, CopyingEndsAtTheCountTheSourcesEndOrAFailure) {
  std::string source;
  // The pattern repeats after 251 bytes, which does not divide the 500 copied at a time, so a
  // block that is repeated or left out shows.
  for (int i = 0; i < 1300; ++i) source += char(i % 251);
  Write_File("from", source);
  const struct {
    uint32_t asked, copied;
    std::vector<FileOp> second_fails = {};
    std::string output = "";
  } cases[] = {{0, 0},
               {1234, 1234},
               {5000, 1300},
               {1234, 500, {FileOp::kRead}, "Error: 31 in DosRead - cmCopyNBytes\n"},
               {1234, 500, {FileOp::kWrite}, "Error: 31 in DosWrite - cmCopyNBytes\n"}};
  for (const auto& [asked, copied, second_fails, output] : cases) {
    const auto copy = [&] {
      const os::FileGuard from(os::Open("from", "rb")), to(os::Open("to", "wb"));
      // The second read or write fails, which leaves the first 500 bytes in place. With no
      // operation listed nothing fails, and a source that ends early still counts as success.
      Arm_Fault({second_fails, "", 2});
      EXPECT_EQ(cmCopyNBytes(to.get(), from.get(), asked) == 0, second_fails.empty());
    };
    EXPECT_EQ(In_Child(copy), output);
    EXPECT_EQ(Read_File("to"), source.substr(0, copied));
  }
}

}  // namespace
