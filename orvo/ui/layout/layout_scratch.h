#pragma once

// The engine's reusable work lists of flex and grid layout. Layouts nest
// (a child's layout runs inside its parent's), so a call appends its records
// behind those of the calls still running and truncates the lists back to
// their lengths at entry on every return; storage is kept across frames so
// that a steady frame allocates nothing here.
//
// Thread contract: main (UI) thread only; each engine owns its scratch.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::ui {

struct node;

// One in-flow child of a flex container.
struct flexItem {
  node* e = nullptr;
  float base = 0;  // flex base size
  float hyp = 0;   // base clamped to [minMain, maxMain]
  float pad = 0;   // padding and border along the main axis
  float minMain = 0, maxMain = 0;
  float main = 0, cross = 0;  // resolved border-box sizes
  float violation = 0;
  float factor = 0;  // grow or weighted shrink factor of the current resolution
  float marginMain = 0, marginCr = 0;
  float baseline = 0;  // from the outer cross-start edge
  bool frozen = false;
  bool byBase = false;
  bool laidOut = false;
};

// One flex line: the item range [start, end).
struct flexLine {
  size_t start = 0, end = 0;
  float main = 0;  // outer main sizes and gaps
  float cross = 0;
  float baseline = 0;
};

struct flexScratch {
  std::vector<flexItem> items;
  std::vector<flexLine> lines;
};

// One in-flow child of a grid container; indices are 0-based.
struct gridItem {
  node* e = nullptr;
  int col = 0, row = 0, colSpan = 1, rowSpan = 1;
  float baseline = 0;
  bool laidOut = false;
};

// An item's size contribution to a track range.
struct contrib {
  int start = 0, span = 1;
  float min = 0, max = 0;
};

struct gridScratch {
  std::vector<gridItem> items;
  std::vector<uint8_t> occ;  // occupied cells, row-major
  std::vector<contrib> cs;
  std::vector<float> f;  // sizes, limits, offsets and positions
};

}  // namespace orvo::ui
