/*
 * Sets or clears a profile's entry in the shared prfinfo table, using the local time as
 * Time_To_Seconds counts it.
 */
#include "services/db_time.h"

#include "platform/clock.h"

namespace {

DBTIME Now() {
  const os::LocalTime now = os::Local_Time();
  return {uint8_t(now.hour),  uint8_t(now.minute), uint8_t(now.second),
          uint16_t(now.year), uint8_t(now.month),  uint8_t(now.day)};
}

}  // namespace

void Set_Time_Mark(uint16_t profile, uint16_t on) {
  if (profile < kProfiles) prfinfo[profile] = on ? Time_To_Seconds(Now()) : kNoTimeMark;
}
