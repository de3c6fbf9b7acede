/*
 * Turns start and end values into left and right ones and keeps them on the correct side when a
 * node changes direction. The setters write the side that the node's direction picks at that
 * moment and leave a bit in its logical mask. setDir reads those bits through swapLogical to
 * mirror what was written, then descends into the children. The window's own direction is resolved
 * separately, from the overrides and the host.
 */
#include "orvo/ui/layout/direction.h"

#include <utility>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/startup.h"

namespace orvo::ui {
namespace {

constexpr int kRight = 1;
constexpr int kLeft = 3;
// swapLogical tests the kLogical masks against the bits set here, so the two sets of values have
// to agree.
constexpr uint8_t kPadStart = 0x01, kPadEnd = 0x02, kMarginStart = 0x04, kMarginEnd = 0x08;
constexpr uint8_t kBorderStart = 0x10, kBorderEnd = 0x20;
constexpr uint8_t kPointsUnit = 1, kPercentUnit = 2;

bool rtlOf(const node& n) { return (n.dir & kDirRTL) != 0; }

// The physical index of the start (or end) side in n's direction.
int sideOf(const node& n, bool start) { return rtlOf(n) == start ? kRight : kLeft; }

void setSide(node& n, std::array<float, 4>& values, bool start, uint8_t bit, float v) {
  values[sideOf(n, start)] = v;
  n.logical |= bit;
  n.noteStyle(values, n.logical);
}

}  // namespace

std::string_view String(Direction d) { return d == Direction::kRightToLeft ? "rtl" : "ltr"; }

void setDirection(node& n, Direction d) {
  setDir(n, d == Direction::kRightToLeft, /*explicitly=*/true);
}

void setDir(node& n, bool rtl, bool explicitly) {
  uint8_t old = n.dir;
  n.dir = static_cast<uint8_t>((rtl ? kDirRTL : 0) | (explicitly ? kDirExplicit : 0));
  n.noteStyle(n.dir);
  // The explicit mark is already stored, so an unchanged direction can stop here; swapping anyway
  // would move start values to the end side.
  if ((old & kDirRTL) == (n.dir & kDirRTL)) return;
  swapLogical(n);
  for (node* child = n.first; child != nullptr; child = child->next) {
    // An explicit child shields its whole subtree. Others get false, so they go on following their
    // parent.
    if ((child->dir & kDirExplicit) == 0) setDir(*child, rtl, /*explicitly=*/false);
  }
}

void swapLogical(node& n) {
  // The pair swaps even if only one side is logical: left 8, right 0 becomes left 0, right 8.
  if ((n.logical & kLogicalPadding) != 0) std::swap(n.pad[kRight], n.pad[kLeft]);
  if ((n.logical & kLogicalMargin) != 0) std::swap(n.margin[kRight], n.margin[kLeft]);
  if ((n.logical & kLogicalBorder) != 0) std::swap(n.border[kRight], n.border[kLeft]);
  // A logical inset was written through the extra block.
  if ((n.logical & (kLogicalInsetStart | kLogicalInsetEnd)) != 0) {
    std::array<length, 4>& inset = n.moreExtra().inset;
    std::swap(inset[kRight], inset[kLeft]);
  }
  n.noteStyle(n.pad, n.margin, n.border);
}

void paddingStart(node& n, float v) { setSide(n, n.pad, /*start=*/true, kPadStart, v); }
void paddingEnd(node& n, float v) { setSide(n, n.pad, /*start=*/false, kPadEnd, v); }
void marginStart(node& n, float v) { setSide(n, n.margin, /*start=*/true, kMarginStart, v); }
void marginEnd(node& n, float v) { setSide(n, n.margin, /*start=*/false, kMarginEnd, v); }
void borderStartWidth(node& n, float v) { setSide(n, n.border, /*start=*/true, kBorderStart, v); }
void borderEndWidth(node& n, float v) { setSide(n, n.border, /*start=*/false, kBorderEnd, v); }

void insetStart(node& n, float v, bool percent) {
  n.moreExtra().inset[sideOf(n, /*start=*/true)] = {v, percent ? kPercentUnit : kPointsUnit};
  n.logical |= kLogicalInsetStart;
  n.noteStyle(n.logical);
}

void insetEnd(node& n, float v, bool percent) {
  n.moreExtra().inset[sideOf(n, /*start=*/false)] = {v, percent ? kPercentUnit : kPointsUnit};
  n.logical |= kLogicalInsetEnd;
  n.noteStyle(n.logical);
}

bool windowRightToLeft(engine& rt) {
  switch (directionOverride()) {
    case DirectionOverride::kLeftToRight:
      return false;
    case DirectionOverride::kRightToLeft:
      return true;
    case DirectionOverride::kNone:
      break;
  }
  // Any value but 1 and 2 defers to the host; no host means left to right.
  if (rt.dirOverride == 1) return false;
  if (rt.dirOverride == 2) return true;
  return rt.host != nullptr && rt.host->rightToLeft();
}

}  // namespace orvo::ui
