#pragma once

// What layout keeps in an element's state between frames: the text cache of
// a text element (heldText) and the layout memo's record (layoutRecord).
// The memo compares an element's layout inputs with the record of the
// previous frame; an unchanged subtree offered the same size replays the
// stored boxes instead of being laid out again (layout_cache.cpp).
//
// Thread contract: main (UI) thread only, like the state that holds them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/text/params.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_values.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::ui {

// The text cache of one element: the widths of its text leaf and its two
// most recent layouts. Everything belongs to one text-system generation.
struct heldText {
  uint64_t gen = 0;
  text::Params leafKey;  // the request the widths were measured for
  std::array<float, 2> leaf{};
  bool leafSingle = false;
  bool leafOK = false;
  std::array<std::shared_ptr<const text::Layout>, 2> at;
  int next = 0;  // the slot the next new layout goes to

  // Forgets everything, keeping the request's string storage.
  void clear();
};

// The text style bits that change how a text is laid out.
inline constexpr uint32_t kTextLayoutBits = 0x8866f;

// The layout memo's record of one element. The inputs are not copied:
// everything the memo compares (the text, the layout style, the masked
// flags, the media size, the grid tracks and the span string) is kept as one
// 64-bit hash, and the layout-relevant part of the text style as another
// (layout_cache.cpp).
//
// The fields are ordered by the walk that reads them: the first cache line
// holds what replaying a stored box reads (an element's own size, layout and
// content size, and the box its parent placed it in), the second all that
// the comparison reads and writes, and the third the measurements a reused
// element takes back, so that each walk over a large page fetches as few
// lines of the state as it can.
struct alignas(64) layoutRecord {
  // --- Replay (layout.cpp, layout_cache.cpp) ---
  scene::Rect box;  // the box as the parent placed it
  float w = 0, h = 0;
  double contentW = 0, contentH = 0;
  std::shared_ptr<const text::Layout> tl;
  bool sized = false;  // a stored result exists for w x h
  bool boxed = false;  // the parent's layout laid it out
  // --- Comparison (layout_cache.cpp) ---
  alignas(64) uint64_t layout = 0;  // the layout pass that last compared it
  uint64_t parent = 0;
  uint64_t inputs = 0;  // hash of the layout inputs
  uint64_t ts = 0;      // hash of the layout-relevant text style
  uint64_t commit = 0;  // hash of the commit inputs of a plain element, 0 otherwise
  int32_t index = 0, nchild = 0;
  bool ok = false;  // the inputs above are valid
  bool measuredOK = false;
  uint8_t intrOK = 0;
  // --- Measurements (layout_cache.cpp) ---
  alignas(64) measuredCache measured;
};
static_assert(sizeof(layoutRecord) <= 192, "the memo's record must stay within three cache lines");

// The node flags the memo compares: scrolling, clipping, absolute,
// selectable text and invisible.
inline constexpr uint32_t kMemoFlags = 0x601f0;

}  // namespace orvo::ui
