/*
 * Finds the chain that a story address belongs to, in a working table or in a second one read from
 * the Backup set. Table_Of picks the set of globals, so the same code serves both. An index slot
 * is only a hint: Find_Take checks it against the record, and then against the story's own header,
 * before anyone relies on it. The file holds the table and the text blocks but not the index,
 * which loading rebuilds once the list has proved sound. Where both locks are needed, the ring
 * lock comes before the table's mutex.
 */
#include "store/link_table.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "services/block_io.h"
#include "services/values.h"
#include "store/file_io.h"
#include "store/file_set.h"
#include "store/locks.h"
#include "store/memory.h"

namespace {

// The members are references to the globals, so allocating through a Table sets the globals
// themselves. A mutex of 0 stands for no locking.
struct Table {
  LINKTAB*& hdr;
  LINKNODE*& nodes;
  LinkIndexHalf*& index;
  LinkBlock*& text;
  HMTX mutex;

  // Packs 3 and 5 share the odd half, so a hit has to be compared with the full address.
  uint16_t& Slot(STORYADDR at) const { return index[at.pack % 2][at.story % kPackStories]; }
};

Table Table_Of(uint16_t type) {
  if (type == kWorkingLinks) return {link_hdr, link_nodes, link_idx, link_text, hLinkSem};
  return {bk_link_hdr, bk_link_nodes, bk_link_idx, bk_link_text, 0};
}

// Bytes of 0xFF make every 16-bit entry kNone. The size is spelled out because table.index is a
// mere pointer.
void Empty_Index(const Table& table) { std::memset(table.index, 0xFF, 2 * sizeof(LinkIndexHalf)); }

// The range test comes first because it guards the access to the array.
bool Is_Filled_Record(const Table& table, uint16_t rec) {
  return rec < kLinkRecords && table.nodes[rec].nitems >= 1 && table.nodes[rec].nitems <= kTakesPerRecord;
}

// The operations on chains rely on this: the list holds each record in use once, and these refer only to each other.
bool Is_Sound(const LINKTAB& table) {
  const auto is_used = [&](uint16_t rec) { return rec < kLinkRecords && Test_Bit(table.used_map, rec); };
  if (table.nused != Bm_Count(table.used_map, sizeof table.used_map)) return false;
  // The walk takes exactly nused steps, so a loop cannot trap it. A loop is also detected: with
  // three records in use and a list 4, 7, 4, the tail turns up before the last step whether it is
  // 4 or 7. An empty table passes without a look at list_head.
  for (uint16_t left = table.nused, rec = table.list_head; left > 0; --left, rec = table.nodes[rec].next) {
    if (!is_used(rec) || !is_used(table.nodes[rec].head) || !is_used(table.nodes[rec].last)) return false;
    if ((rec == table.list_tail) != (left == 1)) return false;
  }
  return true;
}

// An index entry of 47 means record 4, item 7, at ten takes per record.
struct Take {
  uint16_t rec, item;
};

// A Backup table that no one has allocated holds nothing.
bool Is_There(const Table& table) { return table.hdr != nullptr; }

// 1 with the place in its chain of a take that is not gone, 0 or kErrFailure.
int Find_Take(const Table& table, STORYADDR at, Take* take) {
  const uint16_t entry = Is_There(table) && table.hdr->nused > 0 ? table.Slot(at) : kNone;
  if (entry == kNone) return 0;
  *take = {uint16_t(entry / kTakesPerRecord), uint16_t(entry % kTakesPerRecord)};
  // An entry that leads to an impossible record is an error, while one that is merely out of date
  // counts as no take.
  if (!Is_Filled_Record(table, take->rec)) return kErrFailure;
  const LINKNODE& node = table.nodes[take->rec];
  // A slot serves two packs, and it outlives a chain that was freed without being closed.
  const bool holds_it = Test_Bit(table.hdr->used_map, take->rec) && take->item < node.nitems;
  if (!holds_it || node.items[take->item] != at) return 0;
  // Callers use the head and its last record as subscripts without testing them again.
  if (!Is_Filled_Record(table, node.head) || !Is_Filled_Record(table, table.nodes[node.head].last)) {
    return kErrFailure;
  }
  STORYHDR story;
  // Only kErrBadArgument proves that the take is gone. After a failed read it still counts as
  // present.
  return Read_Take_Header(at, table.nodes[node.head], &story) == kErrBadArgument ? 0 : 1;
}

// The takes of the chain in order, and where `take` stands among them. Empty when the list does not lead from the
// chain's head to the take's record.
std::vector<STORYADDR> Chain_Around(const Table& table, Take take, size_t* position) {
  std::vector<STORYADDR> takes;
  const uint16_t head = table.nodes[take.rec].head, last = table.nodes[head].last;
  bool passed = false;
  // The limit on steps ends the walk even if the links run in a circle.
  for (unsigned left = kLinkRecords, rec = head; left > 0 && rec < kLinkRecords; --left, rec = table.nodes[rec].next) {
    const LINKNODE& node = table.nodes[rec];
    // The takes gathered so far precede this record: after one full record, item 3 stands at
    // position 13.
    if (rec == take.rec) {
      *position = takes.size() + take.item;
      passed = true;
    }
    takes.insert(takes.end(), node.items, node.items + std::min(node.nitems, kTakesPerRecord));
    // The list goes on into the next chain, so the walk has to stop at this chain's last record.
    if (rec == last) break;
  }
  // *position has not been set in this case, so callers test for an empty result first.
  if (!passed) takes.clear();
  return takes;
}

// The first take from takes[from] on, in steps of `step`, that is not gone.
STORYADDR Take_Still_There(std::span<const STORYADDR> takes, ptrdiff_t from, ptrdiff_t step, const LINKNODE& head) {
  STORYHDR story;
  // The index is signed so that a step back from the first take gives -1 and ends the search. A
  // start outside the list gives kNoStory.
  for (ptrdiff_t i = from; i >= 0 && i < std::ssize(takes); i += step) {
    if (Read_Take_Header(takes[i], head, &story) != kErrBadArgument) return takes[i];
  }
  return kNoStory;
}

}  // namespace

int Alloc_Link_Table(uint16_t type) {
  const Table table = Table_Of(type);
  if (!Allocate(table.hdr, 1) || !Allocate(table.index, 2) || !Allocate(table.text, kLinkRecords)) return kErrFailure;
  table.nodes = table.hdr->nodes;
  // Fresh memory is zero, which would read as record 0, item 0 in every slot.
  Empty_Index(table);
  if (type == kWorkingLinks) link_cursor = kNone;
  return 0;
}

int Load_Link_Table(uint16_t type, uint16_t pack) {
  if (pack >= num_packs) return kErrBadArgument;
  os::File* stream = file_slot[kLinkFile].stream;
  const PACKHDR* hdr = pack_hdr[pack];
  os::FileGuard backup_copy;
  if (type != kWorkingLinks) {
    backup_copy.reset(stream = Fopen_Db_File(kLinkFile, "rb", kBackupSet));
    if (!stream) return Fail_With(kErrBackupOpen);
    bk_link_pack = pack;
    hdr = bk_pack_hdr[pack];
  }
  // A pack that stores no stories has its chains in the section of the pack before it. Without a
  // header the pack's own section is read.
  const uint16_t section = hdr && hdr->stor == 0 ? Pack_Before(pack) : pack;
  const auto read = [&](Region region, void* out) { return Read_Block_At(out, region.size, 1, stream, region.offset); };
  const Table table = Table_Of(type);
  if (!Is_There(table) && Alloc_Link_Table(type) != 0) return kErrFailure;
  MutexGuard lock(table.mutex);
  if (!read(Link_Table_Region(section), table.hdr) || !read(Link_Text_Region(section), table.text)) {
    return Fail_With(kErrRead);
  }
  // The index is built only from a sound list, still under the mutex.
  return Is_Sound(*table.hdr) ? Rebuild_Link_Index(type) : Fail_With(kErrStructure);
}

int Save_Link_Table(uint16_t pack) {
  if (pack >= num_packs) return kErrBadArgument;
  // Holding the mutex across both writes gives the two files the same state. If the main write
  // fails, the Backup file is not touched.
  MutexGuard lock(hLinkSem);
  const auto write = [&](unsigned to) {
    return FileWriter(kLinkFile, to)
        .Put(Link_Table_Region(pack), link_hdr)
        .Put(Link_Text_Region(pack), link_text)
        .Result();
  };
  if (const int rc = write(kMain)) return rc;
  return write(kBackup);
}

int Rebuild_Link_Index(uint16_t type) {
  const Table table = Table_Of(type);
  if (!Is_There(table)) return 0;
  // Emptying first drops the entries of records that are no longer in use. No lock is taken here.
  Empty_Index(table);
  For_Each_Bit(table.hdr->used_map, sizeof table.hdr->used_map, [&](uint16_t rec) {
    if (!Is_Filled_Record(table, rec)) return;
    for (uint16_t item = 0; item < table.nodes[rec].nitems; ++item) Set_Link_Index(type, rec, item);
  });
  return 0;
}

int Set_Link_Index(uint16_t type, uint16_t rec, uint16_t item) {
  if (rec >= kLinkRecords || item >= kTakesPerRecord) return kErrBadArgument;
  const Table table = Table_Of(type);
  if (Is_There(table)) table.Slot(table.nodes[rec].items[item]) = rec * kTakesPerRecord + item;
  return 0;
}

int Clear_Link_Index(uint16_t rec, uint16_t item) {
  if (rec >= kLinkRecords || item >= kTakesPerRecord) return kErrBadArgument;
  // A story of a later pack may have taken the slot over.
  uint16_t& slot = Table_Of(kWorkingLinks).Slot(link_nodes[rec].items[item]);
  if (slot == rec * kTakesPerRecord + item) slot = kNone;
  return 0;
}

int Read_Take_Header(STORYADDR at, const LINKNODE& head, STORYHDR* out) {
  if (const int rc = Get_Story_Header(at.pack, at.story, out, 0)) return rc;
  return Has_Chain_Key(*out, head.link_key) ? 0 : kErrBadArgument;
}

// The result points into the table itself, not to a copy, and the mutex is released on return. An
// inconsistent table gives null as well.
uint8_t* Get_Link_Text(uint16_t type, uint16_t pack, uint16_t story) {
  if (pack >= num_packs || story >= kPackStories) return nullptr;
  RingReader ring;
  const Table table = Table_Of(type);
  MutexGuard lock(table.mutex);
  Take take;
  if (Find_Take(table, {pack, story}, &take) != 1) return nullptr;
  const uint16_t head = table.nodes[take.rec].head;
  return Test_Bit(table.hdr->used_map, head) && Test_Bit(table.hdr->text_map, head) ? table.text[head] : nullptr;
}

int Get_Link_Entry(uint16_t type, uint16_t pack, uint16_t story, uint8_t* out) {
  // Filled in first, so that every early return leaves an area without takes.
  Store_Unaligned(out, kNoTakes);
  if (story >= kPackStories) return 0;
  RingReader ring;
  // A pack beyond the ring is neither of the two, however its number falls modulo num_packs.
  if (pack >= num_packs || Ring_Distance(pack, type == kWorkingLinks ? cur_pack : bk_link_pack) >= 2) return 0;
  const Table table = Table_Of(type);
  MutexGuard lock(table.mutex);
  Take take;
  if (const int rc = Find_Take(table, {pack, story}, &take); rc != 1) return rc;
  size_t position = 0;
  const std::vector<STORYADDR> takes = Chain_Around(table, take, &position);
  if (takes.empty()) return kErrFailure;

  const LINKNODE& head = table.nodes[table.nodes[take.rec].head];
  const ptrdiff_t here = position, end = std::ssize(takes) - 1;
  // For takes A, B, C of a closed chain, B gets first A, last C, next C and previous A. If C is
  // gone, last becomes B and next kNoStory. An open chain has no last take yet.
  Store_Unaligned(out,
                  ExtArea{.ext_first = Take_Still_There(takes, 0, 1, head),
                          .ext_last = head.status == kChainOpen ? kNoStory : Take_Still_There(takes, end, -1, head),
                          .ext_next = Take_Still_There(takes, here + 1, 1, head),
                          .ext_prev = Take_Still_There(takes, here - 1, -1, head)});
  return 1;
}
