/*
 * Enters a finished story record into the tables of the current pack. Index_New_Story first waits
 * for the text saver, whose answer is the record length that the slot table needs, and then works
 * under cur_pack_mtx. While the tables are filled, pack.stor is the number of the new story, so
 * raising it has to come last.
 */
#include "intake/new_story.h"

#include "search/name_lookup.h"
#include "search/story_slots.h"
#include "services/values.h"
#include "store/count_rows.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/user_maps.h"
#include "store/write_threads.h"

namespace {

// The pack's first story always does.
bool Opens_Date(const PACKHDR& pack, uint32_t date) { return pack.stor == 0 || pack.date_tab[pack.dt].date < date; }

void Enter_Bitmaps(const STORYHDR& story, bool is_temporary, PACKHDR& pack) {
  For_Each_Bit(story.prfbits, sizeof story.prfbits,
               [&](uint16_t profile) { Set_Bit(cur_alert_bms[profile], pack.stor); });
  const uint8_t slot = feed_slot[story.feed];
  Set_Bit(cur_src_bms[slot], pack.stor);
  Set_Count(src_knt[slot], cur_pack, Count_Of(src_knt[slot], cur_pack) + 1);
  Set_Bit(pack.story_bm, pack.stor);
  if (is_temporary) Set_Bit(pack.tmp_bm, pack.stor);
}

void Enter_Time(DBTIME time, PACKHDR& pack) {
  const uint32_t date = Date_Number(time);
  if (pack.stor == 0) pack.date_tab[0] = {date, 0};
  // A date older than the newest entry opens none; the story is then counted under that entry.
  if (Opens_Date(pack, date)) pack.date_tab[++pack.dt].date = date;
  pack.date_tab[pack.dt].last_story = pack.stor;

  const uint16_t minute = Minute_Of_Day(time);
  // An entry marks where a run of equal minutes starts: minutes 600, 600, 601 for stories 5, 6, 7
  // give {600, 5} and {601, 7}.
  if (pack.time == 0 || cur_time_idx[pack.time - 1].minute != minute) cur_time_idx[pack.time++] = {minute, pack.stor};
}

}  // namespace

int Index_New_Story(const STORYHDR* hdr, uint32_t key, int temporary) {
  const int record_length = Await_Saver(kTextSaver);
  if (record_length < 0) return record_length;

  MutexGuard lock(cur_pack_mtx);
  PACKHDR& pack = *cur_pack_hdr;
  const uint16_t day = Date_Code(hdr->date), known_day = Get_Name_Group(day);
  // Both limits are checked before the first change, so a refusal leaves the tables as they were.
  if (Opens_Date(pack, Date_Number(hdr->dbtime)) && pack.dt == kPackDates) return kErrPackFull;
  if (known_day == kNone && pack.ndays == kPackDays) return kErrPackFull;

  hdr_ring[pack.stor % HDR_RING] = *hdr;
  Enter_Bitmaps(*hdr, temporary == 1, pack);
  Add_Story_Slot(record_length);
  Enter_Time(hdr->dbtime, pack);
  if (known_day == kNone) pack.day_tab[pack.ndays++].day = day;
  cur_story_day[pack.stor] = known_day == kNone ? pack.ndays - 1 : known_day;
  cur_name_idx[pack.stor] = key;
  ++pack.stor;
  return 0;
}
