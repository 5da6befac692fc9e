/*
 * Finds dates and minutes by walking the ring back from the current pack and comparing the date
 * table in each pack header. A lookup by minute narrows each pack to the stories of the date, then
 * bisects the pack's time entries in a buffer shared by all threads, under the time file's mutex.
 */
#include "search/time_lookup.h"

#include <algorithm>

#include "services/values.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/locks.h"
#include "store/perm_tables.h"

namespace {

// Calls visit(pack, header) for the packs with stories, the newest first, while that answers true.
template <typename Visit>
void Walk_Back(Visit visit) {
  DatabaseReader reading;
  for (uint16_t step = 0; step < num_packs; ++step) {
    const uint16_t pack = Pack_Before(cur_pack, step);
    if (pack_hdr[pack]->dt > 0 && !visit(pack, *pack_hdr[pack])) return;
  }
}

}  // namespace

uint16_t Find_Pack_Before(uint32_t date, uint16_t n) {
  RingReader ring;
  uint16_t reached = cur_pack;
  if (n == 0) return reached;
  unsigned counted = 0;
  Walk_Back([&](uint16_t pack, const PACKHDR& hdr) {
    reached = pack;
    // A date that runs on from one pack into the next counts once: the older pack's newest date is
    // added only if it is earlier than the first date here. With dt 3 a pack adds 3, or 2 when its
    // newest date is not earlier.
    counted += (hdr.date_tab[hdr.dt].date < date) + hdr.dt - 1;
    date = hdr.date_tab[0].date;
    return counted < n;
  });
  return reached;
}

uint32_t Find_Date_Before(uint32_t date, uint16_t n) {
  if (n == 0) return 0;
  Walk_Back([&](uint16_t, const PACKHDR& hdr) {
    for (uint16_t i = hdr.dt; i >= 1 && n > 0; --i) {
      if (hdr.date_tab[i].date >= date) continue;
      date = hdr.date_tab[i].date;
      --n;
    }
    return n > 0;
  });
  return n == 0 ? date : 0;
}

int Find_Story_By_Time(uint32_t date, uint16_t minute, STORYADDR* out) {
  if (minute >= kMinutesPerDay) return 0;
  RingReader ring;
  // Until the minute is met, a pack that starts too late leaves its first story in upper, and the
  // first one that ends too early leaves its last story in lower and ends the walk.
  STORYADDR lower = kNoStory, upper = kNoStory;
  Walk_Back([&](uint16_t pack, const PACKHDR& hdr) {
    StoryRange range = Stories_Of_Dates(hdr, date, date);
    const int rc = hdr.date_tab[0].date > date ? kBeforeFirstEntry
                   : hdr.date_tab[hdr.dt].date < date
                       ? kAfterLastEntry
                       : Find_Pack_Time(pack, {minute, range.first}, &range.first, &range.last);
    const bool has_met_minute = lower != kNoStory;
    if (rc > 0) {
      // Packs come newest first, so only the first match sets the end; older ones move the
      // beginning back.
      if (!has_met_minute) upper = {pack, range.last};
      lower = {pack, range.first};
      return range.first == 0;  // the minute may have begun in the pack before
    }
    if (rc == kBeforeFirstEntry && !has_met_minute) upper = {pack, 0};
    if (rc == kAfterLastEntry && !has_met_minute) lower = {pack, uint16_t(hdr.stor - 1)};
    return rc != kAfterLastEntry;
  });
  out[0] = lower != kNoStory ? lower : upper != kNoStory ? upper : STORYADDR{next_pack, 0};
  out[1] = upper != kNoStory ? upper : out[0];
  return 1;
}

int Find_Pack_Time(uint16_t pack, TIMEENT key, uint16_t* first, uint16_t* last) {
  if (pack >= num_packs) return kErrBadArgument;
  PackReader reading(pack);
  const uint16_t n = pack_hdr[pack]->time;
  if (n == 0) return 0;
  MutexGuard lock(file_slot[kTimeFile].mutex);
  if (pack == cur_pack) {
    std::copy_n(cur_time_idx, n, time_ref_buf);
  } else if (const int rc = Read_Region(Time_Region(pack).Items(sizeof key, 0, n), time_ref_buf)) {
    return rc;
  }

  int later = 0;  // in the end, the first entry behind the key
  const int exact = Bisect(n, [&](int i) {
    const int side = -Compare_Time_Entry(time_ref_buf[i], key, *last);
    if (side > 0) later = i + 1;
    return side;
  });
  // An entry names the first story of its minute: with entries at stories 0, 5 and 9, a match on
  // the second gives 5 to 8, so the answer is 4.
  if (exact >= 0) {
    *first = time_ref_buf[exact].story;
    *last = (exact + 1 < n ? time_ref_buf[exact + 1].story : pack_hdr[pack]->stor) - 1;
    return *last - *first + 1;
  }
  if (later == 0) return kBeforeFirstEntry;
  if (later == n) return kAfterLastEntry;
  *last = time_ref_buf[later].story;
  *first = *last - 1;
  return 2;
}

// Minutes start again with each date, so a pack's entries are in order by minute only within one
// date; outside it the story numbers decide.
int Compare_Time_Entry(TIMEENT entry, TIMEENT key, uint16_t last) {
  return entry.story < key.story ? -1 : entry.story > last ? 1 : entry.minute - key.minute;
}
