// The time of a story, and the time marks of the profiles.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct DBTIME {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint16_t year;  // four digits
  uint8_t month;
  uint8_t day;
};
#pragma pack(pop)
static_assert(sizeof(DBTIME) == 7 && offsetof(DBTIME, year) == 3);

constexpr uint16_t kMinutesPerDay = 24 * 60;

constexpr uint16_t Minute_Of_Day(DBTIME time) { return time.hour * 60 + time.minute; }

// yyyymmdd.
constexpr uint32_t Date_Number(DBTIME time) { return time.year * 10000u + time.month * 100u + time.day; }

// Seconds from 1992 with months of 31 days: good for comparing, not for a calendar.
constexpr uint32_t Time_To_Seconds(DBTIME time) {
  const uint32_t days = ((time.year - 1992u) * 12 + time.month) * 31 + time.day;
  return ((days * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

constexpr uint16_t kProfiles = 1024;
constexpr uint32_t kNoTimeMark = 0xFFFFFFFF;

// Per profile, when its owner got it. Allocated when the database is opened; no lock.
inline uint32_t* prfinfo;

// Marks the profile with the present time, or clears its mark. A number of no profile is ignored.
void Set_Time_Mark(uint16_t profile, uint16_t on);
