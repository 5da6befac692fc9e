/*
 * Collects the takes of one story from the store into a linked list of nodes. Read_Node_Story
 * looks up the chain at link_cursor and has Read_Take load each take, check its EM/LNM block, and
 * lay out that block and the expanded text behind a new node. The profiles of the takes are joined
 * on the way.
 */
#include "intake/node_reader.h"

#include <cstring>
#include <utility>

#include "intake/story_parts.h"
#include "store/locks.h"
#include "store/memory.h"
#include "store/story_text.h"
#include "store/take_chains.h"
#include "store/text_codec.h"

namespace {

bool Holds_Its_Fields(const uint8_t* copy, int bytes) {
  Stybuf_Header header{};
  if (bytes < kEmlnmHeadBytes) return false;
  std::memcpy(&header, copy, kEmlnmHeadBytes);
  return header.em_f1_off + header.em_f1_len <= bytes && header.em_f2_off + header.em_f2_len <= bytes &&
         header.em_f3_off + header.em_f3_len <= bytes;
}

// *node is set as soon as it is allocated.
int Read_Take(STORYADDR at, uint8_t* excluded, StoryNode** node) {
  uint8_t* record = nullptr;
  uint16_t length, copy;
  const int rc = Read_Story_Text(at.pack, at.story, &record, &length, &copy);
  const Scratch<uint8_t> owned(record);
  if (rc < 0) return rc;
  if (copy == kNone || !Holds_Its_Fields(record + copy, length - copy)) return kErrFailure;
  // Append_Emlnm_Block puts the extra part last, so it is read from the end of the record.
  if (rc == copy) Bm_Or(excluded, record + length - kEmlnmExtraBytes, kEmlnmExtraBytes);

  // Copy_Story_EMLNM needs its room to exceed what it writes, so it is given one more than
  // block_bytes; otherwise a block with no spare byte would be refused.
  const uint16_t block_bytes = length - copy;
  const size_t rest = Expanded_Size(record) + block_bytes;
  *node = reinterpret_cast<StoryNode*>(Make_Scratch<uint8_t>(sizeof(StoryNode) + rest).release());
  if (!*node) return kErrFailure;
  (*node)->rest_length = rest;
  (*node)->emlnm_length =
      Copy_Story_EMLNM(reinterpret_cast<Stybuf*>(record + copy), (*node)->Emlnm(), kEmlnmHeadBytes, block_bytes + 1);
  return (*node)->emlnm_length == kNone ? kErrFailure : Expand_Text(record, (*node)->Text());
}

}  // namespace

int Read_Node_Story(FirstStory* first, uint8_t* profiles, uint8_t** block, StoryNode** list) {
  RingReader ring;
  MutexGuard lock(hLinkSem);
  const std::vector<STORYADDR> takes = Takes_Of(link_cursor);
  if (takes.empty() || !Test_Bit(link_hdr->text_map, link_cursor)) return kErrFailure;
  *block = link_text[link_cursor];

  uint8_t excluded[kProfileBitsBytes] = {};
  Bm_Clear(profiles, kProfileBitsBytes);
  StoryNode *head = nullptr, **tail = &head;
  for (const STORYADDR at : takes) {
    STORYHDR header;
    if (const int rc = Get_Story_Header(at.pack, at.story, &header, 0) ? kErrFailure : Read_Take(at, excluded, tail)) {
      Free_Story_Nodes(head);
      return rc;
    }
    if (tail == &head) {
      // Copies the members in front of `at` in one piece, so STORYHDR must begin with the same
      // fields in the same layout.
      std::memcpy(first, &header, offsetof(FirstStory, at));
      first->at = at;
    }
    Bm_Or(profiles, header.prfbits, kProfileBitsBytes);
    tail = &(*tail)->next;
  }
  // Done after the loop, since a take may exclude a profile that another one matched.
  Bm_AndNot(profiles, excluded, kProfileBitsBytes);
  *list = head;
  return takes.size();
}

void Free_Story_Nodes(StoryNode* list) {
  while (list) std::free(std::exchange(list, list->next));
}
