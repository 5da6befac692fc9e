// The records of the indexes, and the search trees over them.
#pragma once

#include <cstdint>

#include "store/layout.h"

// A new entry whenever a story's minute differs from the one before.
struct TIMEENT {
  uint16_t minute;  // of the day
  uint16_t story;   // the first with that minute
};

struct SYMREF {
  int16_t sym;  // a slot of the global dictionary, or ~i for the pack's local symbol i
  uint16_t story;
};

struct SUBJREF {
  uint16_t code;
  uint16_t story;
};

constexpr int Key_Of(SYMREF posting) { return posting.sym; }
constexpr int Key_Of(SUBJREF posting) { return posting.code; }
constexpr int Key_Of(uint16_t gword_slot) { return gword_slot; }

// The head of one word's postings in one pack. It holds the first posting itself; the others lie in blocks.
struct WORDREF {
  uint16_t story;
  uint16_t pos;
  uint16_t blk;    // the first block, or kNone
  uint16_t count;  // kNone: a core word that the pack does not use
};

constexpr bool Has_Postings(WORDREF head) { return head.count != 0 && head.count != kNone; }

// The blocks of a word with so many postings.
constexpr uint16_t Blocks_For(WordKind kind, uint16_t postings) {
  return postings == 0 ? 0 : (postings - 1 + Block_Postings(kind) - 1) / Block_Postings(kind);
}

#pragma pack(push, 2)
struct NAMEREC {
  uint32_t key;  // Make_Ref32(feed, sequence number, place of the day in the pack's sorted day table)
  uint16_t story;
};
#pragma pack(pop)

// The trees are unbalanced binary trees over the entries of a table, with one pair of links per entry. Those of the
// current pack have their root at entry 0, so 0 can stand for no child; those of the global dictionary use kNone.
struct TreeLinks {
  uint16_t left, right;
};

static_assert(sizeof(TIMEENT) == kRefBytes && sizeof(SYMREF) == kRefBytes && sizeof(SUBJREF) == kRefBytes);
static_assert(sizeof(TreeLinks) == kRefBytes && sizeof(WORDREF) == kWordRefBytes &&
              sizeof(NAMEREC) == kNameRecordBytes);

struct Tree {
  TreeLinks* links;
  uint16_t root;  // kNone: the tree is empty
  uint16_t no_child;
};

inline Tree Pack_Tree(TreeLinks* links, uint16_t nodes) { return {links, nodes ? uint16_t{0} : kNone, 0}; }
inline Tree Global_Tree(TreeLinks* links, uint16_t nodes, uint16_t root) {
  return {links, nodes ? root : kNone, kNone};
}

// Where a walk ended: at the node with the key, or else at the link where it belongs (null in an empty tree).
struct TreeSpot {
  uint16_t node;  // kNone: not found
  uint16_t* link;

  bool Found() const { return node != kNone; }
  void Attach(uint16_t new_node) const {
    if (link) *link = new_node;
  }
};

// order(node) is negative when the key lies before the node's, positive when behind it, and 0 to stop there.
template <typename Order>
TreeSpot Walk_Tree(Tree tree, Order order) {
  if (tree.root == kNone) return {kNone, nullptr};
  for (uint16_t node = tree.root;;) {
    const int side = order(node);
    if (side == 0) return {node, nullptr};
    uint16_t* link = side < 0 ? &tree.links[node].left : &tree.links[node].right;
    if (*link == tree.no_child) return {kNone, link};
    node = *link;
  }
}
