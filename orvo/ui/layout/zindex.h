#pragma once

// Z-order: an element given a non-zero ZIndex makes its parent paint its
// children sorted by index (stable, so equal indexes keep tree order), and
// the commit reorders their hit regions the same way, so that what is
// painted on top is also hit first. Both are paint-stage slots filled the
// first time a ZIndex other than 0 is set; windows that never use one pay
// nothing. In-flow children paint before absolutely placed and sticky ones
// of the same index, exit ghosts before both, and the root's overlay stays
// above every index.
//
// Thread contract: main (UI) thread only; the scratch lists belong to the
// engine and are reused every frame.

#include <cstdint>
#include <vector>

#include "orvo/ui/core/commit.h"

namespace orvo::ui {

struct node;

// One committed child of a z-ordered parent and the hit regions it added.
struct zSeg {
  uint8_t rank = 1;   // 2 for the root's overlay and the children after it
  uint8_t phase = 1;  // 0 an exit ghost, 1 in flow, 2 absolute or sticky
  int32_t z = 0;
  int index = 0;  // position among the siblings
  int hit0 = 0, hit1 = 0;
};

// The engine's z-order scratch; order and segs are stacks so that
// z-ordered containers nest.
struct zScratch {
  std::vector<node*> order;
  std::vector<zSeg> segs;
  std::vector<int> sorted;
  std::vector<hit> hits;
};

// Fills the z-paint and z-commit slots; called by ZIndex with a non-zero
// value. The slots stay filled for the life of the process.
void installZOrder();
// Appends e's children in paint order.
void paintOrder(node& e, std::vector<node*>& out);

}  // namespace orvo::ui
