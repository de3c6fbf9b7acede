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

// The layout-relevant part of a text style; fields whose bit is clear are zero.
struct textLayoutStyle {
  uint32_t set = 0;  // set bits masked with kTextLayoutBits
  styleName family, features, lang;
  float size = 0, lineHeight = 0, spacing = 0, tabSize = 0;
  int weight = 0;
  bool italic = false, fixedLine = false;
  Align align = 0;
};

// The text style bits that change how a text is laid out.
inline constexpr uint32_t kTextLayoutBits = 0x8866f;

// The layout memo's record of one element.
struct layoutRecord {
  uint64_t layout = 0;  // the layout pass that last compared it
  bool ok = false;      // the inputs below are valid
  layoutStyle style;
  uint32_t flags = 0;  // node flags masked with kMemoFlags
  bool hidden = false;
  textLayoutStyle ts;
  std::vector<Track> cols, rows;
  std::string spans;
  std::array<float, 2> media{};
  uint64_t parent = 0;
  int32_t index = 0, nchild = 0;
  measuredCache measured;
  uint8_t intrOK = 0;
  bool measuredOK = false;
  bool sized = false;  // a stored result exists for w x h
  float w = 0, h = 0;
  std::shared_ptr<const text::Layout> tl;
  double contentW = 0, contentH = 0;
  scene::Rect box;     // the box as the parent placed it
  bool boxed = false;  // the parent's layout laid it out
};

// The node flags the memo compares: scrolling, clipping, absolute,
// selectable text and invisible.
inline constexpr uint32_t kMemoFlags = 0x601f0;

}  // namespace orvo::ui
