/*
 * Combines a stored row of counts with the user's bitmap of the current pack. Both entry points
 * choose the bitmap id and the row, and Get_Counts does the fetching.
 */
#include "users/user_counts.h"

#include <algorithm>

#include "search/bitmap_ids.h"
#include "store/count_rows.h"
#include "store/locks.h"
#include "store/pack_header.h"

namespace {

void Get_Counts(uint16_t id, uint16_t user, uint16_t pair, uint16_t owner, BMSUM* row, uint8_t* bitmap) {
  DatabaseReader reading;
  if (Get_Bitmap(id, cur_pack, user, bitmap) != 0) {
    std::fill_n(row, num_packs, BMSUM{});
    return;
  }
  Copy_Row(row, Count_Rows(pair)[owner]);
  // Must follow Copy_Row, which would otherwise put the stored count back over the fresh one.
  Bm_Summary(bitmap, &row[cur_pack]);
}

}  // namespace

void Get_User_Counts(uint16_t user, uint16_t* pack, uint16_t* stories, BMSUM* row, uint8_t* bitmap) {
  // Keeps pack number, story count and bitmap of one state. Get_Counts takes a second
  // DatabaseReader meanwhile, so they have to nest.
  DatabaseReader reading;
  *pack = cur_pack;
  *stories = cur_pack_hdr->stor;
  Get_Counts(kAllStoriesId, user, kUserFile, user, row, bitmap);
}

void Get_Alert_Counts(uint16_t user, uint16_t index, BMSUM* row, uint8_t* bitmap) {
  if (index >= kProfiles) return Get_Counts(kUserAlertsId, user, kUalertFile, user, row, bitmap);
  Get_Counts(kProfileIds.Id(index), user, kAlertFile, index, row, bitmap);
}
