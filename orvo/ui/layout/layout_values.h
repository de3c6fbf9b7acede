#pragma once

// Values that the layout pass reads from or writes onto an element record:
// grid tracks (inputs set by the grid setters) and the per-frame measurement
// cache (outputs that the layout memo may restore in the next frame). They
// live in their own header so that node.h stays the core's record with one
// include per owner.
//
// Thread contract: plain values, used on the UI thread.

#include <array>
#include <cstdint>

namespace orvo::ui {

// How a grid track is sized.
enum class trackKind : uint8_t {
  kAuto = 0,   // by its items, between min-content and max-content
  kFixed = 1,  // v points, at least min
  kFr = 2,     // v shares of the leftover space
};

// One column or row of a grid. The zero value is an auto track.
struct Track {
  trackKind kind = trackKind::kAuto;
  bool minContent = false;  // a fraction track at least as wide as its items' min-content
  float v = 0;
  float min = 0;  // lower bound for any kind

  // A copy with min = max(m, 0).
  Track Min(float m) const;
  // A copy that is at least as wide as its items' min-content (fraction tracks only).
  Track MinContent() const;
  bool operator==(const Track&) const = default;
};

// A flexible track of x shares (negative counts as 0).
Track Fr(float x);
// A fixed track of v points.
Track Fixed(float v);

// Bits of node::lay, set by the layout memo for the current pass.
// Units of a size or bound: points or a percentage of the parent.
inline constexpr uint8_t kPoints = 1;
inline constexpr uint8_t kPercent = 2;

inline constexpr uint8_t kLayRecord = 0x1;  // keep the computed box in the record
inline constexpr uint8_t kLayReuse = 0x2;   // the subtree is unchanged: replay it
// The subtree is unchanged for the commit as well (commit.cpp): every
// element in it is plain and has the commit inputs of the last frame.
inline constexpr uint8_t kLayCommit = 0x4;
inline constexpr uint8_t kLayReplayed = 0x8;  // this pass replayed the stored boxes
// The element's measurements are still those its record kept: node::measured
// holds them only once measuredToWrite has taken them over.
inline constexpr uint8_t kLayMeasured = 0x10;
// The memo has already replayed the boxes below a reused element from their
// records (layout_cache.cpp): laying it out at its recorded size only sets
// its own box, and at another size first takes those boxes back.
inline constexpr uint8_t kLayReady = 0x20;

// One natural height already computed for an outer width.
struct measure {
  float availW = 0;
  float h = 0;
};

// Per-frame measurements of one element. Cleared with the element; the
// memo restores it for an unchanged subtree. The validity bits of intr live
// in node::intrOK, which the core clears when a child is added.
struct measuredCache {
  std::array<measure, 4> measures{};  // at most 4 widths; later ones are not stored
  int nmeasure = 0;
  std::array<float, 2> leaf{};  // a text leaf's (max-content, min-content) width
  bool leafOK = false;
  std::array<float, 2> intr{};  // 0 max-content, 1 min-content (bit 1 << i of intrOK)
};

}  // namespace orvo::ui
