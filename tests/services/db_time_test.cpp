/*
 * Tests the conversion of dates to seconds and the time marks, with a second computation of the
 * current stamp to compare against.
 */
#include "services/db_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

uint32_t Stamp_Now(int hours_east) {
  const std::time_t now = std::time(nullptr) + hours_east * 3600;
  const std::tm t = *std::gmtime(&now);
  // A year is 12 * 31 = 372 days, counted from 1992. The shift to local time is already in `now`.
  return ((t.tm_year - 92) * 372u + (t.tm_mon + 1) * 31 + t.tm_mday) * 86400 + now % 86400;
}

TEST(DbTime, SecondsCountEveryMonthAs31Days) {
  EXPECT_EQ(Time_To_Seconds({0, 0, 0, 1992, 1, 1}), 32u * 86400);
  // 4 * 372 + 3 * 31 + 7 = 1588 days, and 9:05:03 is 32703 seconds.
  EXPECT_EQ(Time_To_Seconds({9, 5, 3, 1996, 3, 7}), 1588u * 86400 + 32703);
}

TEST(DbTime, AMarkIsTheLocalTimeUntilItIsCleared) {
  // POSIX counts west as positive, so -7 is seven hours east.
  setenv("TZ", "EAST-7", 1);
  tzset();
  std::vector<uint32_t> marks(1025, 1);
  prfinfo = marks.data();
  const uint32_t before = Stamp_Now(7);
  Set_Time_Mark(1023, 1);
  EXPECT_GE(marks[1023], before);
  EXPECT_LE(marks[1023], Stamp_Now(7));
  Set_Time_Mark(1023, 0);
  EXPECT_EQ(marks[1023], 0xFFFFFFFF);
  // Index 1024 is out of range and must leave its element alone.
  Set_Time_Mark(1024, 0);
  EXPECT_EQ(marks[1024], 1u);
}

}  // namespace
