/*
 * Writes a node's layout style through setters that return the node, so calls can be chained.
 * Sizes and insets carry their unit with the value, while minimum and maximum limits can hold
 * points and a percentage at once until resolveBound settles them against the available size. An
 * attachment is one packed number: Attach packs two anchors, flipped mirrors them and
 * AttachedAnchors unpacks the pair in use. Physical setters for the horizontal sides also clear
 * logical marks, and for insets the mark depends on the direction the node has at the time of the
 * call.
 */
#include <algorithm>
#include <cmath>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

// The bits are independent, so a bound with both set has two limits to combine, and one with
// neither sets no limit.
constexpr uint8_t kBoundPoints = 1;
constexpr uint8_t kBoundPercent = 2;

// The values index the inset array, in the same top, right, bottom, left order that pad and margin
// use.
enum class Side : uint8_t { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// Start and end edges swap under a horizontal flip: 9..11 with 12..14.
Anchor flipAnchorHorizontally(Anchor a) {
  // Grid anchors 0..8 run row by row, three to a row. The row is kept and the column mirrored: 6
  // gives 2 * 3 + (2 - 0) = 8.
  if (a <= 8) return static_cast<Anchor>((a / 3) * 3 + (2 - a % 3));
  return a <= 11 ? static_cast<Anchor>(a + 3) : static_cast<Anchor>(a - 3);
}

// Top and bottom swap within each edge; the centres stay.
Anchor flipAnchorVertically(Anchor a) {
  // The column is kept and the row mirrored, so 6 gives (2 - 2) * 3 + 0 = 0.
  if (a <= 8) return static_cast<Anchor>((2 - a / 3) * 3 + a % 3);
  switch (a) {
    case 9:
      return 11;
    case 11:
      return 9;
    case 12:
      return 14;
    case 14:
      return 12;
    default:
      return a;
  }
}

void setPoints(bound& b, float v) {
  b.px = v;
  b.set |= kBoundPoints;
}

// Leaves the points and their bit alone, so the order of the two kinds of call does not matter.
void setPercent(bound& b, float v) {
  b.pct = v;
  b.set |= kBoundPercent;
}

}  // namespace

// Packs the pair in base 15 and adds 1, which keeps 0 free to mean no attachment. Anchors above 14
// are clamped to 14 so they cannot spill into the other digit: (20, 3) becomes 14 * 15 + 3 + 1 =
// 214, and the largest result is 225.
attachment packAttachment(Anchor first, Anchor second) {
  return static_cast<attachment>(std::min<Anchor>(first, 14) * 15 + std::min<Anchor>(second, 14) +
                                 1);
}

std::pair<Anchor, Anchor> unpackAttachment(attachment a) {
  // No attachment reads the same as the real pair (0, 0), which packs to 1. A caller that must
  // tell them apart has to test for 0 first.
  if (a == 0) return {0, 0};
  return {static_cast<Anchor>((a - 1) / 15), static_cast<Anchor>((a - 1) % 15)};
}

attachment flipped(attachment a, bool horizontal, bool vertical) {
  // Without this test, no attachment would unpack to (0, 0) and be packed again as a real pair.
  if (a == 0) return 0;
  auto [first, second] = unpackAttachment(a);
  if (horizontal) {
    first = flipAnchorHorizontally(first);
    second = flipAnchorHorizontally(second);
  }
  if (vertical) {
    first = flipAnchorVertically(first);
    second = flipAnchorVertically(second);
  }
  return packAttachment(first, second);
}

// Gives the anchor's place in a box as fractions of its width and height. Anchor 5 has column 2
// and row 1, so it lies at (1, 0.5). Grid anchors ignore rtl; only the edge anchors from 9 up
// follow the direction.
std::pair<float, float> anchorFraction(Anchor anchor, bool rtl) {
  if (anchor <= 8)
    return {static_cast<float>(anchor % 3) * 0.5f, static_cast<float>(anchor / 3) * 0.5f};
  bool start = anchor <= 11;
  float row = static_cast<float>((anchor - 9) % 3) * 0.5f;
  // The start edge is on the left unless the direction is right to left, and the end edge is the
  // opposite, so one comparison covers the four cases.
  bool left = start != rtl;
  return {left ? 0.0f : 1.0f, row};
}

// Returns false and leaves *out untouched when no limit applies, so the caller must check the
// result before reading it.
bool resolveBound(const bound& b, float available, bool isMin, float* out) {
  bool hasPoints = (b.set & kBoundPoints) != 0;
  bool hasPercent = (b.set & kBoundPercent) != 0;
  // A negative size counts as unknown, and NaN fails the comparison too. Both fall through to the
  // points, if there are any.
  if (hasPercent && available >= 0) {
    float fromPercent = available * b.pct / 100;
    // The stricter limit wins. With 100 points and 50 percent of 300, a minimum gives 150 and a
    // maximum gives 100.
    if (hasPoints) fromPercent = isMin ? std::max(fromPercent, b.px) : std::min(fromPercent, b.px);
    *out = fromPercent;
    return true;
  }
  if (!hasPoints) return false;
  *out = b.px;
  return true;
}

node* node::Row() {
  row = true;
  grid = false;
  // Only an alignment not yet chosen is centred, so AlignItems has the same effect before or after
  // Row.
  if (align == kAlignUnset) align = kAlignCenter;
  noteStyle(row, grid, align);
  return this;
}

// Does not touch align: the centring an earlier Row filled in stays.
node* node::Column() {
  row = false;
  grid = false;
  noteStyle(row, grid);
  return this;
}

node* node::Reverse() {
  reverse = true;
  noteStyle(reverse);
  return this;
}

node* node::Wrap() {
  wrap = true;
  noteStyle(wrap);
  return this;
}

node* node::WrapReverse() {
  wrap = true;
  wrapReverse = true;
  noteStyle(wrap, wrapReverse);
  return this;
}

node* node::Gap(float v) {
  gapX = v;
  gapY = v;
  noteStyle(gapX, gapY);
  return this;
}

node* node::GapX(float v) {
  gapX = v;
  noteStyle(gapX);
  return this;
}

node* node::GapY(float v) {
  gapY = v;
  noteStyle(gapY);
  return this;
}

node* node::Justify(Align a) {
  justify = a;
  noteStyle(justify);
  return this;
}

node* node::AlignItems(Align a) {
  align = a;
  noteStyle(align);
  return this;
}

node* node::AlignSelf(Align a) {
  self = a;
  noteStyle(self);
  return this;
}

node* node::AlignContent(Align a) {
  alignContent = a;
  noteStyle(alignContent);
  return this;
}

node* node::Center() {
  justify = kAlignCenter;
  align = kAlignCenter;
  noteStyle(justify, align);
  return this;
}

node* node::Padding(std::initializer_list<float> values) {
  pad = sides(values);
  logical &= ~kLogicalPadding;
  noteStyle(pad, logical);
  return this;
}

node* node::PaddingX(float v) {
  pad[1] = v;
  pad[3] = v;
  logical &= ~kLogicalPadding;
  noteStyle(pad, logical);
  return this;
}

node* node::PaddingY(float v) {
  pad[0] = v;
  pad[2] = v;
  // Only top and bottom change here, so the marks for logical padding stay, unlike in PaddingX.
  noteStyle(pad);
  return this;
}

node* node::Margin(std::initializer_list<float> values) {
  margin = sides(values);
  logical &= ~kLogicalMargin;
  noteStyle(margin, logical);
  return this;
}

node* node::MarginX(float v) {
  margin[1] = v;
  margin[3] = v;
  logical &= ~kLogicalMargin;
  noteStyle(margin, logical);
  return this;
}

node* node::MarginY(float v) {
  margin[0] = v;
  margin[2] = v;
  noteStyle(margin);
  return this;
}

node* node::Width(float v) {
  width = {v, kPoints};
  noteStyle(width);
  return this;
}

node* node::Height(float v) {
  height = {v, kPoints};
  noteStyle(height);
  return this;
}

node* node::Size(float w, float h) {
  width = {w, kPoints};
  height = {h, kPoints};
  noteStyle(width, height);
  return this;
}

node* node::WidthPercent(float v) {
  width = {v, kPercent};
  noteStyle(width);
  return this;
}

node* node::HeightPercent(float v) {
  height = {v, kPercent};
  noteStyle(height);
  return this;
}

node* node::FillWidth() { return WidthPercent(100); }

node* node::FillHeight() { return HeightPercent(100); }

node* node::Fill() { return FillWidth()->FillHeight(); }

node* node::MinWidth(float v) {
  setPoints(moreExtra().minW, v);
  return this;
}

node* node::MinHeight(float v) {
  setPoints(moreExtra().minH, v);
  return this;
}

node* node::MaxWidth(float v) {
  setPoints(moreExtra().maxW, v);
  return this;
}

node* node::MaxHeight(float v) {
  setPoints(moreExtra().maxH, v);
  return this;
}

node* node::MinWidthPercent(float v) {
  setPercent(moreExtra().minW, v);
  return this;
}

node* node::MinHeightPercent(float v) {
  setPercent(moreExtra().minH, v);
  return this;
}

node* node::MaxWidthPercent(float v) {
  setPercent(moreExtra().maxW, v);
  return this;
}

node* node::MaxHeightPercent(float v) {
  setPercent(moreExtra().maxH, v);
  return this;
}

node* node::Grow(float g) {
  grow = g;
  // A basis with unit 0 is unset. Growing nodes then start from zero percent, while a basis given
  // earlier is kept; a Basis call made later replaces this one.
  if (basis.u == 0) basis = {0, kPercent};
  noteStyle(grow, basis);
  return this;
}

node* node::Shrink(float s) {
  shrink = s;
  noteStyle(shrink);
  return this;
}

node* node::Basis(float v) {
  basis = {v, kPoints};
  noteStyle(basis);
  return this;
}

node* node::BasisPercent(float v) {
  basis = {v, kPercent};
  noteStyle(basis);
  return this;
}

node* node::AspectRatio(float r) {
  aspect = r;
  noteStyle(aspect);
  return this;
}

node* node::Absolute() {
  flags |= kFlagAbsolute;
  return this;
}

node* node::Top(float v) {
  moreExtra().inset[static_cast<int>(Side::kTop)] = {v, kPoints};
  return this;
}

node* node::Bottom(float v) {
  moreExtra().inset[static_cast<int>(Side::kBottom)] = {v, kPoints};
  return this;
}

node* node::TopPercent(float v) {
  moreExtra().inset[static_cast<int>(Side::kTop)] = {v, kPercent};
  return this;
}

node* node::BottomPercent(float v) {
  moreExtra().inset[static_cast<int>(Side::kBottom)] = {v, kPercent};
  return this;
}

// Right is the end side left to right and the start side right to left.
node* node::Right(float v) {
  moreExtra().inset[static_cast<int>(Side::kRight)] = {v, kPoints};
  // The direction is read now, so it must be set before this call: changing dir afterwards does
  // not bring back the mark cleared here.
  logical &= (dir & kDirRTL) != 0 ? ~kLogicalInsetStart : ~kLogicalInsetEnd;
  noteStyle(logical);
  return this;
}

node* node::Left(float v) {
  moreExtra().inset[static_cast<int>(Side::kLeft)] = {v, kPoints};
  logical &= (dir & kDirRTL) != 0 ? ~kLogicalInsetEnd : ~kLogicalInsetStart;
  noteStyle(logical);
  return this;
}

node* node::RightPercent(float v) {
  // Right stores the value as points and clears the mark; only the unit is left to change.
  Right(v);
  moreExtra().inset[static_cast<int>(Side::kRight)].u = kPercent;
  return this;
}

node* node::LeftPercent(float v) {
  Left(v);
  moreExtra().inset[static_cast<int>(Side::kLeft)].u = kPercent;
  return this;
}

node* node::Attach(Anchor first, Anchor second) {
  flags |= kFlagAbsolute;
  attach = packAttachment(first, second);
  return this;
}

node* node::AttachTo(node* target, Anchor first, Anchor second) {
  // Returns before Attach, so a null target leaves the node in flow with its earlier attachment
  // and direction.
  if (target == nullptr) return this;
  Attach(first, second);
  moreExtra().popover = target;
  // The explicit bit is stripped from the copy, so the node's direction still counts as inherited
  // and a later AttachTo can replace it.
  if ((dir & kDirExplicit) == 0) dir = target->dir & ~kDirExplicit;
  noteStyle(dir);
  return this;
}

std::pair<Anchor, Anchor> node::AttachedAnchors() const {
  // The node's own placement comes first, then the one kept in the state, then the pair asked for.
  if (placed != 0) return unpackAttachment(placed);
  // The stored placement answers one particular request. If attach has changed since, it no longer
  // applies and the new request is reported.
  if (st != nullptr && st->asked == attach && st->placed != 0) return unpackAttachment(st->placed);
  return unpackAttachment(attach);
}

node* node::AttachedOrigin() {
  originAttached = true;
  return this;
}

node* node::Clip() {
  flags |= kFlagClipX | kFlagClipY;
  return this;
}

node* node::ClipX() {
  flags |= kFlagClipX;
  return this;
}

node* node::ClipY() {
  flags |= kFlagClipY;
  return this;
}

node* node::ScrollbarInsets(std::initializer_list<float> values) {
  moreExtra().barInset = sides(values);
  return this;
}

node* node::Scrollbars(bool shown) {
  hideScrollbars = !shown;
  return this;
}

node* node::KeepScrollbars(bool keep) {
  setExtra(&nodeExtra::keepScrollbars, keep);
  return this;
}

}  // namespace orvo::ui
