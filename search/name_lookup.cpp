/*
 * Finds a story's number from its date, feed and sequence number. Lookup_Name_Key sends the
 * request to the current pack's in-memory tables or to a rolled pack's name file. Either way the
 * day is resolved first, to an index in the pack's day table, and the key is then looked for among
 * the stories of that day.
 */
#include "search/name_lookup.h"

#include "services/values.h"
#include "store/cur_tables.h"
#include "store/file_slots.h"
#include "store/loaders.h"
#include "store/locks.h"
#include "store/perm_tables.h"

uint16_t Lookup_Name_Key(uint16_t pack, uint32_t date, uint8_t feed, uint16_t seq) {
  RingReader ring;
  return pack == cur_pack ? Lookup_Name(Date_Code(date), feed, seq)
                          : Lookup_Pack_Name(pack, Date_Code(date), feed, seq);
}

uint16_t Lookup_Name(uint16_t day, uint8_t feed, uint16_t seq) {
  DatabaseReader reading;
  const uint16_t index = rollover_error ? kNone : Get_Name_Group(day);
  return index == kNone ? kNone : Find_Cur_Name_Key(index, Make_Story_Key(feed, seq));
}

uint16_t Lookup_Pack_Name(uint16_t pack, uint16_t day, uint8_t feed, uint16_t seq) {
  PackReader reading(pack);
  const uint16_t rank = pack < num_packs ? Find_Pack_Name_Group(pack, day) : kNone;
  if (rank == kNone) return kNone;
  const DayEntry* days = pack_hdr[pack]->day_tab;
  // last_name is inclusive, so a day starts one after the previous day's last. With last_name
  // values 9 and 24, rank 1 starts at 10 and has 24 - 10 + 1 = 15 records.
  const uint16_t first = rank == 0 ? 0 : days[rank - 1].last_name + 1;
  return Find_Name_Record(pack, Make_Ref32(feed, seq, rank), first, days[rank].last_name - first + 1);
}

uint16_t Get_Name_Group(uint16_t day) {
  // A plain scan, which does not need the days to be in order; the bisection for rolled packs
  // does.
  for (uint16_t i = 0; i < cur_pack_hdr->ndays; ++i) {
    if (cur_pack_hdr->day_tab[i].day == day) return i;
  }
  return kNone;
}

uint16_t Find_Pack_Name_Group(uint16_t pack, uint16_t day) {
  if (pack >= num_packs) return kNone;
  return Bisect(pack_hdr[pack]->ndays, [=](int i) { return day - pack_hdr[pack]->day_tab[i].day; });
}

uint16_t Find_Cur_Name_Key(uint16_t day_index, uint32_t key) {
  // Goes from the newest story back, so of two stories with the same key and day the later one is
  // found.
  for (int story = cur_pack_hdr->stor - 1; story >= 0; --story) {
    if (cur_name_idx[story] == key && cur_story_day[story] == day_index) return story;
  }
  return kNone;
}

uint16_t Find_Name_Record(uint16_t pack, uint32_t key, uint16_t first, uint16_t n) {
  if (pack >= num_packs || pack_hdr[pack]->stor == 0) return kNone;
  // name_rec_buf is shared, so the lock covers the search as well as the read.
  MutexGuard lock(file_slot[kNameFile].mutex);
  if (Read_Name_Idx(pack, first, n) != 0) return kNone;
  const int found = Bisect(n, [=](int i) { return Three_Way(key, name_rec_buf[i].key); });
  return found < 0 ? kNone : name_rec_buf[found].story;
}
