/*
 * Pages through the stories of a bitmap in either direction. Walk_Stories is the common loop: it
 * asks Seek_Story for the next set bit among the stored stories and passes it to a visitor.
 * List_Headers uses it to fill the caller's arrays within one pack, and List_Bitmap_Stories runs
 * it pack after pack around the ring. The public functions hold a RingReader, so that the pack
 * numbers they compare stay put while they work.
 */
#include "search/listings.h"

#include <algorithm>

#include "search/bitmap_ids.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/pack_header.h"
#include "store/user_maps.h"

namespace {

constexpr uint16_t kHalfPack = kPackStories / 2;

void Keep_Half_Of(uint16_t story, uint16_t user, uint8_t* bitmap) {
  // Clears the half in which `story` does not lie; the upper half begins at byte kHalfPack / 8.
  if (!Test_Bit(user_flag_set, user)) Bm_Clear(bitmap + (story < kHalfPack ? kHalfPack / 8 : 0), kHalfPack / 8);
}

// The nearest story at or beyond `from`, among the pack's first `stored`; else kNone.
uint16_t Seek_Story(const uint8_t* bitmap, uint16_t stored, int from, bool forward) {
  if (forward) {
    const uint16_t story = Bm_Next_Set(bitmap, kBitmapBytes, from);
    return story < stored ? story : kNone;
  }
  // Clamping lets callers pass kPackStories or kNone for "from the newest". An empty pack gives
  // -1, as does stepping back from story 0, and both end the search; this is why `from` is a
  // signed int.
  from = std::min(from, stored - 1);
  return from < 0 ? kNone : Bm_Prev_Set(bitmap, kBitmapBytes, from);
}

// Calls visit(story) for up to `most` stories while that answers true.
template <typename Visit>
void Walk_Stories(uint16_t pack, const uint8_t* bitmap, int from, bool forward, int most, Visit visit) {
  const uint16_t stored = Stories_In(pack);
  for (; most > 0; --most) {
    const uint16_t story = Seek_Story(bitmap, stored, from, forward);
    if (story == kNone || !visit(story)) return;
    from = forward ? story + 1 : story - 1;
  }
}

int List_Headers(uint16_t pack, const uint8_t* bitmap, uint16_t start, bool forward, uint16_t count, STORYHDR* hdrs,
                 uint16_t* stories, uint16_t* ranks) {
  int listed = 0, rc = 0;
  Walk_Stories(pack, bitmap, start, forward, count, [&](uint16_t story) {
    rc = Get_Story_Header(pack, story, &hdrs[listed], 0);
    // One unreadable header ends the walk, and the error code replaces the count even if earlier
    // entries have been filled in.
    if (rc != 0) return false;
    stories[listed] = story;
    ranks[listed++] = Bm_Rank(bitmap, story, 0);
    return true;
  });
  return rc != 0 ? rc : listed;
}

}  // namespace

int List_Bitmap_Headers(uint16_t user, uint16_t id, uint16_t pack, uint16_t start, uint16_t count, uint8_t dir,
                        STORYHDR* hdrs, uint16_t* stories, uint16_t* ranks, BMSUM* sum) {
  if (pack >= num_packs || user >= kUsers || count > kHeadersPerPage) return kErrBadArgument;
  RingReader ring;
  StoryBitmap bitmap;
  if (const int rc = Get_Bitmap(id, pack, user, bitmap)) return rc;
  // The cut must precede the summary and the listing, as the summary and the ranks are to count
  // the remaining half.
  Keep_Half_Of(start, user, bitmap);
  Bm_Summary(bitmap, sum);
  return List_Headers(pack, bitmap, start, dir == kForward, count, hdrs, stories, ranks);
}

int List_Newest_Headers(uint16_t pack, uint8_t* bitmap, uint16_t count, STORYHDR* hdrs, uint16_t* stories,
                        uint16_t* ranks, BMSUM* sum, uint16_t user) {
  if (pack >= num_packs || user >= kUsers) return kErrBadArgument;
  RingReader ring;
  const uint16_t newest = Seek_Story(bitmap, Stories_In(pack), kPackStories, false);
  // If the newest story lies in the lower half, the upper one has no stored story to keep, and
  // nothing is cut. An empty bitmap also skips the cut, and then lists 0 stories.
  if (newest != kNone && newest >= kHalfPack) Keep_Half_Of(newest, user, bitmap);
  const int listed = List_Headers(pack, bitmap, newest, false, count, hdrs, stories, ranks);
  // After a failure `sum` is left untouched.
  if (listed >= 0) Bm_Summary(bitmap, sum);
  return listed;
}

int List_Bitmap_Stories(uint16_t user, uint16_t id, uint16_t pack, uint16_t start, uint16_t max, uint8_t dir,
                        STORYADDR* out) {
  // A user that there is not has no pack whose bitmap can be had, and so no story.
  if (pack >= num_packs) return kErrBadArgument;
  RingReader ring;
  const bool forward = dir == kForward;
  int listed = 0;
  // Forward ends with cur_pack, backward with next_pack. The test is >= 0 because the starting
  // pack counts too: a distance of 3 visits up to four packs.
  for (int packs_left = forward ? Ring_Distance(pack, cur_pack) : Ring_Distance(next_pack, pack);
       packs_left >= 0 && listed < max; --packs_left) {
    if (StoryBitmap bitmap; Stories_In(pack) > 0 && Get_Bitmap(id, pack, user, bitmap) == 0) {
      Walk_Stories(pack, bitmap, start, forward, max - listed, [&](uint16_t story) {
        out[listed++] = {pack, story};
        return true;
      });
    }
    pack = forward ? Pack_After(pack) : Pack_Before(pack);
    // The caller's start applies to the first pack alone; later ones are read from their near end.
    start = forward ? 0 : kPackStories;
  }
  return listed;
}

int Step_Story_Pos(uint8_t dir, STORYADDR* pos) {
  if (pos->pack >= num_packs || pos->story >= kPackStories) return kErrFailure;
  if (dir == kForward) ++pos->story;
  if (dir != kBackward) return 0;
  RingReader ring;
  // Works on copies, so that a failure leaves *pos as it was.
  uint16_t pack = pos->pack, story = pos->story;
  // Story 0 has no predecessor in its pack, so empty packs are skipped until one has stories. From
  // pack 5, story 0, with pack 4 empty and 120 stories in pack 3, the result is pack 3, story 119.
  while (story == 0) {
    // Tested before stepping back, since going on from next_pack would lead round the ring to the
    // newest stories.
    if (pack == next_pack) return kErrFailure;
    pack = Pack_Before(pack);
    story = Stories_In(pack);
  }
  *pos = {pack, uint16_t(story - 1)};
  return 0;
}
