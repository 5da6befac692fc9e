// The two trees of the global dictionary are built anew at every rollover.
#pragma once

#include <algorithm>
#include <cstdint>

#include "store/errors.h"
#include "store/postings.h"

// Inserts the slots in use in ascending order, so the shape depends on nothing else. order(a, b) compares two slots.
// The tree's root and size go to *root and *nodes. 0, or kErrStructure for two equal entries.
template <typename Order>
int Build_Global_Tree(TreeLinks* links, const uint16_t* pack_counts, uint16_t capacity, uint16_t* root, uint16_t* nodes,
                      Order order) {
  std::fill_n(links, capacity, TreeLinks{kNone, kNone});
  *nodes = 0;
  for (uint16_t slot = 0; slot < capacity; ++slot) {
    if (pack_counts[slot] == 0) continue;
    const TreeSpot spot =
        Walk_Tree(Global_Tree(links, *nodes, *root), [&](uint16_t node) { return order(slot, node); });
    if (spot.Found()) return kErrStructure;
    spot.Attach(slot);
    if ((*nodes)++ == 0) *root = slot;
  }
  return 0;
}
