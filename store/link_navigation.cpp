/*
 * Follows the links in story headers along two kinds of chain: the versions of a story, and its
 * takes. A target counts only if its own links fit, because its pack may have been reused since.
 * The take links are those of a story's oldest version, so a fetched move between takes first goes
 * back to that version. Match_Story makes one move, then combines a header for display with the
 * text; Get_Headers fills a page of headers from a list.
 */
#include "store/link_navigation.h"

#include <cstring>

#include "services/values.h"
#include "store/errors.h"
#include "store/link_table.h"
#include "store/locks.h"
#include "store/pack_header.h"
#include "store/story_text.h"

namespace {

// Names a direction through member pointers, so that one routine can serve both: ahead is the link
// to follow, back the link by which the target must name the start.
struct VersionWay {
  STORYADDR LinkArea::*ahead, LinkArea::*back;
};
constexpr VersionWay kToNewer{&LinkArea::link_next, &LinkArea::link_prev};
constexpr VersionWay kToOlder{&LinkArea::link_prev, &LinkArea::link_next};

struct TakeWay {
  STORYADDR ExtArea::*ahead, ExtArea::*back, ExtArea::*end;
};
constexpr TakeWay kToLater{&ExtArea::ext_next, &ExtArea::ext_prev, &ExtArea::ext_last};
constexpr TakeWay kToEarlier{&ExtArea::ext_prev, &ExtArea::ext_next, &ExtArea::ext_first};

bool Is_None(STORYADDR at) { return at.pack == kNoPack; }

int Read_Header(STORYADDR at, STORYHDR* out) { return Get_Story_Header(at.pack, at.story, out, 1); }

// Without a fetch the start is only compared with the back links of the targets: any address but none is taken.
int Step_Version(VersionWay way, STORYADDR* addr, STORYHDR* hdr, bool fetch) {
  if (Is_None(*addr)) return kErrBadArgument;
  LinkArea links;
  if (!fetch) {
    links = hdr->link;
  } else if (const int rc = Get_Story_Link(addr->pack, addr->story, reinterpret_cast<uint8_t*>(&links))) {
    return rc;
  }
  const STORYADDR target = links.*way.ahead;
  if (Is_None(target)) return 0;
  if (const int rc = Read_Header(target, hdr)) return rc;
  // Here *hdr already holds the target's header although *addr stays; Walk_Versions therefore
  // passes a separate copy.
  if (hdr->link.*way.back != *addr) return 0;
  *addr = target;
  return 1;
}

int Walk_Versions(VersionWay way, STORYADDR* addr, STORYHDR* hdr, bool fetch) {
  if (Is_None(*addr)) return kErrBadArgument;
  STORYHDR reached;
  if (!fetch) {
    reached = *hdr;
  } else if (const int rc = Read_Header(*addr, &reached)) {
    return rc;
  }
  const STORYADDR start = *addr;
  // reached runs one step ahead of *hdr, so a step that fails or is not accepted leaves *hdr at
  // the last good version. The comparison with start ends a chain that runs in a circle.
  do {
    *hdr = reached;
  } while (Step_Version(way, addr, &reached, false) == 1 && *addr != start);
  // The link may still name a story that was not accepted; clearing it shows the caller the end.
  hdr->link.*way.ahead = kNoStory;
  return *addr != start;
}

// Moves *addr to the oldest version, and only its ext area into *hdr. *take becomes the header of that version, the
// one that its take chain knows.
int Borrow_Oldest_Ext(STORYADDR* addr, STORYHDR* hdr, STORYHDR* take) {
  *take = *hdr;
  if (Is_None(hdr->link.link_prev)) return 0;
  const int rc = Walk_Versions(kToOlder, addr, take, false);
  if (rc < 0) return rc;
  hdr->ext = take->ext;
  return 0;
}

int Oldest_Take(STORYADDR* addr, STORYHDR* hdr, STORYHDR* take) {
  if (Is_None(*addr)) return kErrBadArgument;
  if (const int rc = Read_Header(*addr, hdr)) return rc;
  return Borrow_Oldest_Ext(addr, hdr, take);
}

// A pack that held a take may have been reused since the ext areas were made: the story there counts only when it
// points back and has the key of `take`, a take of the chain.
bool Is_Next_Take(TakeWay way, STORYADDR from, const STORYHDR& reached, const STORYHDR& take) {
  return reached.ext.*way.back == from && Has_Chain_Key(reached, take.link_key);
}

int Step_Take(TakeWay way, STORYADDR* addr, STORYHDR* hdr, const STORYHDR& take) {
  const STORYADDR target = hdr->ext.*way.ahead;
  if (Is_None(target)) return 0;
  // Reading into a local keeps *addr and *hdr unchanged unless the step succeeds.
  STORYHDR reached;
  if (const int rc = Read_Header(target, &reached)) return rc;
  if (!Is_Next_Take(way, *addr, reached, take)) return 0;
  *addr = target;
  *hdr = reached;
  return 1;
}

int Step_Take_From(TakeWay way, STORYADDR* addr, STORYHDR* hdr, bool fetch) {
  // Without a fetch, *addr and the ext area in *hdr must already be those of the oldest version,
  // since the neighbouring take points back to that address.
  STORYHDR take = *hdr;
  if (const int rc = fetch ? Oldest_Take(addr, hdr, &take) : Is_None(*addr) ? kErrBadArgument : 0) return rc;
  return Step_Take(way, addr, hdr, take);
}

int Walk_Takes(TakeWay way, STORYADDR* addr, STORYHDR* hdr) {
  STORYHDR take;
  if (const int rc = Oldest_Take(addr, hdr, &take)) return rc;
  const STORYADDR end = hdr->ext.*way.end;
  // With neither end known the story has no takes to walk; a first take without a last one means
  // that the chain is still open.
  if (Is_None(end)) return Is_None(hdr->ext.ext_first) ? kErrBadArgument : kChainStillOpen;

  // Jumps straight to the end. That story need not be a neighbour, so instead of a back link it
  // must name the same first take and have the chain key.
  if (STORYHDR reached; Read_Header(end, &reached) == 0 && reached.ext.ext_first == hdr->ext.ext_first &&
                        Has_Chain_Key(reached, take.link_key)) {
    *addr = end;
    *hdr = reached;
  } else {
    // The pack of that take has been reused: go as far as the chain is left.
    const STORYADDR start = *addr;
    while (Step_Take(way, addr, hdr, take) == 1 && *addr != start) continue;
    if (*addr == start) return 0;
  }
  hdr->ext.*way.ahead = kNoStory;
  return 1;
}

int Move(uint16_t mode, STORYADDR* addr, STORYHDR* hdr) {
  switch (mode) {
    case kFirstTake:
      return Story_Ext_First(addr, hdr);
    case kPreviousTake:
      return Story_Ext_Prev(addr, hdr, 1);
    case kNextTake:
      return Story_Ext_Next(addr, hdr, 1);
    case kLastTake:
      return Story_Ext_Last(addr, hdr);
    case kOldestVersion:
      return Story_Link_Oldest(addr, hdr, 1);
    case kOlderVersion:
      return Story_Link_Older(addr, hdr, 1);
    case kNewerVersion:
      return Story_Link_Newer(addr, hdr, 1);
    case kNewestVersion:
      return Story_Link_Newest(addr, hdr, 1);
  }
  if (mode > kLatestText) return kErrBadArgument;
  const int rc = Story_Link_Newest(addr, hdr, 1);
  // The start may itself be the newest version, which is 0 for the walk but still a story for
  // Match_Story to show.
  return rc == 0 ? 1 : rc;
}

bool Is_Findable(STORYADDR at) {
  PackReader reading(at.pack);
  return Is_Stored(at) && Test_Bit(pack_hdr[at.pack]->story_bm, at.story);
}

}  // namespace

int Story_Link_Newer(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch) {
  return Step_Version(kToNewer, addr, hdr, fetch);
}

int Story_Link_Older(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch) {
  return Step_Version(kToOlder, addr, hdr, fetch);
}

int Story_Link_Newest(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch) {
  return Walk_Versions(kToNewer, addr, hdr, fetch);
}

int Story_Link_Oldest(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch) {
  return Walk_Versions(kToOlder, addr, hdr, fetch);
}

int Story_Ext_Next(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch) {
  return Step_Take_From(kToLater, addr, hdr, fetch);
}

int Story_Ext_Prev(STORYADDR* addr, STORYHDR* hdr, uint16_t fetch) {
  return Step_Take_From(kToEarlier, addr, hdr, fetch);
}

int Story_Ext_First(STORYADDR* addr, STORYHDR* hdr) { return Walk_Takes(kToEarlier, addr, hdr); }

int Story_Ext_Last(STORYADDR* addr, STORYHDR* hdr) { return Walk_Takes(kToLater, addr, hdr); }

int Get_Oldest_Ext(STORYADDR* addr, STORYHDR* hdr) {
  STORYHDR take;
  return Oldest_Take(addr, hdr, &take);
}

void Take_Oldest_Ext(STORYADDR* addr, STORYHDR* hdr) {
  STORYHDR take;
  // A copy is walked, so *addr stays; if the walk fails, the header shows no takes.
  if (STORYADDR oldest = *addr; Borrow_Oldest_Ext(&oldest, hdr, &take) != 0) hdr->ext = kNoTakes;
}

void Take_Newest_Hdr(STORYADDR* addr, STORYHDR* hdr) {
  if (STORYHDR newest = *hdr; Walk_Versions(kToNewer, addr, &newest, false) == 1) {
    // Only the fields before link_key come from the newest version; the key and what lies behind
    // it stay those of the take.
    std::memcpy(hdr, &newest, offsetof(STORYHDR, link_key));
  }
}

int Match_Story(STORYADDR* addr, STORYHDR* hdr, uint8_t** text, uint16_t mode, uint16_t* len) {
  *text = nullptr;
  RingReader ring;
  if (!Is_Stored(*addr)) return kErrBadArgument;
  if (const int rc = Move(mode, addr, hdr); rc != 1) return rc;
  // *addr stays where the move arrived in the chain, while shown may go on to a newer version,
  // whose text is then fetched.
  STORYADDR shown = *addr;
  if (mode >= kFirstTake && mode <= kLastTake) {
    Take_Newest_Hdr(&shown, hdr);
  } else {
    Take_Oldest_Ext(&shown, hdr);
  }
  return Get_Story_Text(shown.pack, shown.story, text, len);
}

int Get_Headers(const uint8_t* items, uint8_t nitems, uint8_t* cursor, uint16_t max, STORYHDR* out) {
  constexpr size_t kItemBytes = 5;
  if (max == 0 || max > kHeadersPerPage || cursor[0] >= nitems) return kErrBadArgument;
  RingReader ring;
  int count = 0;
  // On entry cursor[0] is the item to begin with; on return cursor[k] is the item behind out[k],
  // so it needs room for max entries. With cursor[0] = 3, max = 2 and item 4 not findable, items 3
  // and 5 are taken and cursor becomes 3, 5.
  for (unsigned i = cursor[0]; i < nitems && count < max; ++i) {
    const auto at = Load_Unaligned<STORYADDR>(items + i * kItemBytes);
    if (!Is_Findable(at)) continue;
    if (const int rc = Get_Story_Header(at.pack, at.story, &out[count], 0)) return rc;
    cursor[count++] = i;
  }
  return count;
}
