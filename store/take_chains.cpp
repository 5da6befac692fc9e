/*
 * Groups the takes of one story into chains of records in the link table. All records hang in one
 * list, chains in the order of their start and each chain's records side by side from its head to
 * its `last`. Find_Link_Chain is asked before a story is stored and Add_Story_Link told
 * afterwards; hLinkSem is free in between, so the second checks the head again. Check_Link_Expiry
 * then stops link_cursor at a chain that has ended, and Make_Link_Story lists it, writes the ext
 * areas and frees its records. Where both locks are needed, the RingReader comes before hLinkSem.
 */
#include "store/take_chains.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "services/text.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/text_buffer.h"

namespace {

constexpr uint16_t kChainTimeoutMinutes = 90;
constexpr uint16_t kCrowdedRecords = 255;
constexpr char kLinkStoryPrefix[] = "LINK STORY: ";

bool Is_Chain_Head(uint16_t rec) {
  return rec < kLinkRecords && link_hdr->nused > 0 && Test_Bit(link_hdr->used_map, rec) && link_nodes[rec].head == rec;
}

// An address that a pack of the ring can hold, stored or not.
bool Is_Take_Address(uint16_t pack, uint16_t story) { return pack < num_packs && story < kPackStories; }

bool Is_Table_Full() { return link_hdr->nused >= kLinkRecords; }

// The first record from `rec` on in the list that is wanted, or kNone. A list that loops is given up.
template <typename Wanted>
uint16_t Find_In_List(uint16_t rec, Wanted is_wanted) {
  // The count is read once, so a visitor may free records on the way. `next` is read only after
  // the visit, so a visitor must leave that field of its record alone.
  for (unsigned left = link_hdr->nused; left > 0 && rec < kLinkRecords; --left, rec = link_nodes[rec].next) {
    if (is_wanted(rec)) return rec;
  }
  return kNone;
}

template <typename Visit>
void For_Each_Record(uint16_t head, Visit visit) {
  Find_In_List(head, [&](uint16_t rec) {
    visit(rec);
    return rec == link_nodes[head].last;
  });
}

template <typename Visit>
void For_Each_Take(uint16_t head, Visit visit) {
  For_Each_Record(head, [&](uint16_t rec) {
    for (uint16_t item = 0; item < std::min(link_nodes[rec].nitems, kTakesPerRecord); ++item) visit(rec, item);
  });
}

// Visits the takes that are not gone, with their headers or null for a header that cannot be read, as long as the
// visit answers true.
template <typename Visit>
void For_Each_Take_There(uint16_t head, Visit visit) {
  bool going_on = true;
  For_Each_Take(head, [&](uint16_t rec, uint16_t item) {
    // The walk cannot be broken off from here, so the remaining takes are passed over without
    // reading their headers.
    if (!going_on) return;
    const STORYADDR at = link_nodes[rec].items[item];
    STORYHDR take;
    const int rc = Read_Take_Header(at, link_nodes[head], &take);
    if (rc != kErrBadArgument) going_on = visit(at, rc == 0 ? &take : nullptr);
  });
}

void Add_Take(uint16_t rec, STORYADDR take, uint16_t minute) {
  LINKNODE& node = link_nodes[rec];
  node.items[node.nitems] = take;
  node.last_min = minute;
  // The index gets the take's position before the count goes up: the fourth take has position 3
  // and leaves nitems at 4. Callers make sure that the record has room.
  Set_Link_Index(kWorkingLinks, rec, node.nitems++);
}

void Insert_After(uint16_t before, uint16_t rec) {
  link_nodes[rec].next = before == link_hdr->list_tail ? kNone : link_nodes[before].next;
  link_nodes[before].next = rec;
  if (before == link_hdr->list_tail) link_hdr->list_tail = rec;
}

void Remove_From_List(uint16_t rec) {
  // Removing the only record leaves list_tail as it was. That does no harm because Add_Link_Rec
  // sets both ends anew when nused is 0.
  if (rec == link_hdr->list_head) {
    link_hdr->list_head = link_nodes[rec].next;
    return;
  }
  const uint16_t before = Find_In_List(link_hdr->list_head, [&](uint16_t r) { return link_nodes[r].next == rec; });
  if (before == kNone) return;
  link_nodes[before].next = link_nodes[rec].next;
  if (rec == link_hdr->list_tail) link_hdr->list_tail = before;
}

// Also fills link_story_hdr.
std::string Link_Story_Title(const LINKNODE& head, const STORYHDR& first) {
  constexpr size_t kMaxTitle = 116;
  std::string title = kLinkStoryPrefix;
  title += Field_Text(first.headline, kHeadlineBytes);
  Fill_Field(link_story_hdr.headline, kHeadlineBytes, title);
  link_story_hdr.feed = head.feed;
  // Without a '>' find answers npos, and the limit of 116 holds. The prefix takes 12 of these,
  // which leaves 104 for the headline. The headline field above gets the title without this cut.
  return title.substr(0, Ends_Headline_At_Bracket(head.feed) ? std::min(title.find('>'), kMaxTitle) : kMaxTitle);
}

std::string Link_Story_Line(STORYADDR at, const STORYHDR& take) {
  const DBTIME time = take.dbtime;
  return Format("%u:%u %02d/%02d/%02d %02d:%02d %.*s\r\n", at.pack, at.story, time.month, time.day, time.year % 100,
                time.hour, time.minute, int{kHeadlineBytes}, take.headline);
}

}  // namespace

int Find_Link_Chain(uint8_t feed, const uint8_t* key, int more) {
  MutexGuard lock(hLinkSem);
  const uint16_t match = Find_In_List(link_hdr->list_head, [&](uint16_t rec) {
    return link_nodes[rec].feed == feed && std::memcmp(link_nodes[rec].link_key, key, kLinkKeyBytes) == 0;
  });
  // A story without further takes never starts a chain. The status is not looked at, so a chain
  // that has ended still matches until it is freed.
  if (!Is_Chain_Head(match)) return more && !Is_Table_Full() ? kNewChain : kNotLinked;
  // In a full table a chain can grow only while its last record has room.
  return Is_Table_Full() && link_nodes[link_nodes[match].last].nitems >= kTakesPerRecord ? kNotLinked : match;
}

int Add_Story_Link(int found, uint8_t feed, uint16_t minute, const uint8_t* key, uint16_t pack, uint16_t story,
                   int more, const uint8_t* block) {
  if (found == kNotLinked) return 0;
  const bool is_chain_or_new = found >= kNewChain && found < kLinkRecords;
  if (!is_chain_or_new || !Is_Take_Address(pack, story)) return kErrBadArgument;
  MutexGuard lock(hLinkSem);
  const uint16_t free = Find_Free_Link_Rec();
  // A chain that was found may have been finished since.
  if (!Is_Chain_Head(found)) {
    if (more && free != kNone) Add_Link_Rec(kNone, free, pack, story, feed, minute, key, block);
    return 0;
  }
  LINKNODE& head = link_nodes[found];
  if (link_nodes[head.last].nitems < kTakesPerRecord) {
    Add_Take(head.last, {pack, story}, minute);
  } else if (free != kNone) {
    Add_Link_Rec(found, free, pack, story, feed, minute, key, block);
  } else {
    // Neither the last record nor the table has room: the take stays unlinked and the chain's
    // status unchanged, even if this was the final take.
    return 0;
  }
  if (!more) head.status = kChainCompleted;
  // A chain that was started without a block has no text_map bit and does not get a block later.
  if (block && Test_Bit(link_hdr->text_map, found)) Bm_Or(link_text[found], block, kLinkBlockBytes);
  return 0;
}

uint16_t Find_Free_Link_Rec() {
  for (uint16_t rec = 0; rec < kLinkRecords; ++rec) {
    if (!Test_Bit(link_hdr->used_map, rec)) return rec;
  }
  return kNone;
}

void Add_Link_Rec(uint16_t head, uint16_t rec, uint16_t pack, uint16_t story, uint8_t feed, uint16_t minute,
                  const uint8_t* key, const uint8_t* block) {
  const bool heads_or_continues = head == kNone || head < kLinkRecords;
  if (rec >= kLinkRecords || !heads_or_continues || !Is_Take_Address(pack, story)) return;
  LINKNODE& node = link_nodes[rec];
  node.feed = feed;
  node.nitems = 0;
  node.status = kChainOpen;
  node.last = rec;
  Add_Take(rec, {pack, story}, minute);
  if (head == kNone) {
    node.head = rec;
    std::memcpy(node.link_key, key, kLinkKeyBytes);
    if (link_hdr->nused == 0) {
      link_hdr->list_head = link_hdr->list_tail = rec;
      node.next = kNone;
    } else {
      Insert_After(link_hdr->list_tail, rec);
    }
    Put_Bit(link_hdr->text_map, rec, block != nullptr);
    if (block) Bm_Copy(link_text[rec], block, kLinkBlockBytes);
  } else {
    node.head = head;
    Bm_Clear(node.link_key, kLinkKeyBytes);
    // Behind the chain's last record, not at the tail, because For_Each_Record expects a chain in
    // one piece. In a list A, B, a second record C for chain A gives A, C, B.
    Insert_After(link_nodes[head].last, rec);
    link_nodes[head].last = rec;
  }
  Set_Bit(link_hdr->used_map, rec);
  // New chains join at the tail and are freed whole, so the list starts with the head of the
  // oldest chain. Its new status makes Check_Link_Expiry stop there.
  if (++link_hdr->nused >= kCrowdedRecords) link_nodes[link_hdr->list_head].status = kChainCrowdedOut;
}

void Expire_Pack_Links(uint16_t pack) {
  MutexGuard lock(hLinkSem);
  for (const uint16_t entry : link_idx[(pack + 1) % 2]) {
    // An entry holds record and position in one number, and the division gives the record. The
    // status counts only in the head, which may be another record.
    if (entry != kNone) link_nodes[link_nodes[entry / kTakesPerRecord].head].status = kChainTimedOut;
  }
}

int Check_Link_Expiry(uint16_t now) {
  MutexGuard lock(hLinkSem);
  // The search starts at the cursor itself, so it stays on the same chain until Make_Link_Story
  // moves it on. After kNone it starts again at the head of the list.
  link_cursor = Find_In_List(link_cursor == kNone ? link_hdr->list_head : link_cursor, [&](uint16_t rec) {
    if (!Is_Chain_Head(rec)) return false;
    LINKNODE& head = link_nodes[rec];
    // Minutes count within a day. From 1430 to 80 gives 80 - 1430 + 1440 = 90, just enough to time
    // out. Takes in later records do not renew the head's last_min.
    const int elapsed = now - head.last_min + (head.last_min > now ? kMinutesPerDay : 0);
    if (elapsed >= kChainTimeoutMinutes) head.status = kChainTimedOut;
    return head.status != kChainOpen;
  });
  return link_cursor != kNone;
}

int Make_Link_Story() {
  constexpr std::string_view kLineEnd = "\r\n";
  RingReader ring;
  MutexGuard lock(hLinkSem);
  story_buf[0] = '\0';
  const uint16_t rec = link_cursor;
  if (!Is_Chain_Head(rec)) return 0;

  const LINKNODE& head = link_nodes[rec];
  Fill_Field(link_story_hdr.headline, kHeadlineBytes, kLinkStoryPrefix);
  const std::string status = Format("(%s)\r\n\r\nThe following is the list of headlines for the linked story:\r\n\r\n",
                                    head.status < std::size(link_status_text) ? link_status_text[head.status] : "");
  // The first take that is not gone gives the title.
  std::string text = status;
  bool any_read = false, first = true;
  For_Each_Take_There(rec, [&](STORYADDR at, const STORYHDR* take) {
    // Only the first take that is not gone can give the title. If its header cannot be read, the
    // text starts with the status line.
    if (std::exchange(first, false) && take) text = Link_Story_Title(head, *take) + status;
    if (!take) return true;
    any_read = true;
    const std::string line = Link_Story_Line(at, *take);
    // Keeps room for the closing line end and the NUL, so that the strcpy below fits story_buf.
    if (text.size() + line.size() + kLineEnd.size() >= kStoryBufBytes) return false;
    text += line;
    return true;
  });
  if (any_read) text += kLineEnd;
  std::strcpy(story_buf, text.c_str());

  // Read while the records still belong to the chain. Finish_Link_Chain takes both locks again, so
  // they have to allow that within one thread.
  link_cursor = link_nodes[head.last].next;
  Finish_Link_Chain(rec);
  return any_read;
}

int Finish_Link_Chain(uint16_t rec) {
  if (rec >= kLinkRecords) return 0;
  RingReader ring;
  MutexGuard lock(hLinkSem);
  Close_Link_Chain(rec);
  Free_Link_Chain(rec);
  return 0;
}

void Close_Link_Chain(uint16_t rec) {
  if (!Is_Chain_Head(rec)) return;
  std::vector<STORYADDR> takes;
  For_Each_Take_There(rec, [&](STORYADDR at, const STORYHDR*) {
    takes.push_back(at);
    return true;
  });
  for (size_t i = 0; takes.size() > 1 && i < takes.size(); ++i) {
    // First, last, next and previous take. Of A, B, C, the middle one gets A, C, C, A. A single
    // take gets no ext area.
    const ExtArea ext{takes.front(), takes.back(), i + 1 < takes.size() ? takes[i + 1] : kNoStory,
                      i > 0 ? takes[i - 1] : kNoStory};
    Put_Story_Ext(takes[i].pack, takes[i].story, reinterpret_cast<const uint8_t*>(&ext));
  }
  // Comes after the writing, because the link table answers for the ext area before the stored one
  // does. Takes that are gone lose their entries too.
  For_Each_Take(rec, Clear_Link_Index);
}

void Free_Link_Chain(uint16_t rec) {
  if (!Is_Chain_Head(rec)) return;
  For_Each_Record(rec, [](uint16_t member) {
    // Leaves the member's own `next` and the head's `last` in place, which the walk still needs.
    Remove_From_List(member);
    Clear_Bit(link_hdr->used_map, member);
    Clear_Bit(link_hdr->text_map, member);
    --link_hdr->nused;
  });
}

std::vector<STORYADDR> Takes_Of(uint16_t rec) {
  std::vector<STORYADDR> takes;
  if (Is_Chain_Head(rec)) {
    For_Each_Take(rec, [&](uint16_t r, uint16_t item) { takes.push_back(link_nodes[r].items[item]); });
  }
  return takes;
}
