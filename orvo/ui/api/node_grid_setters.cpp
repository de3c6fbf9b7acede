/*
 * Turns a node into a grid and stores its tracks, alignment and cell placement. Line and span
 * numbers are clamped to fit 16 bits before they are stored. Setters that change the node's own
 * fields report them to noteStyle() after the write.
 */
#include <algorithm>

#include "orvo/ui/core/node.h"

namespace orvo::ui {
namespace {

void fillFr(std::vector<Track>& tracks, int n) {
  // Replaces earlier tracks; a count of zero or less leaves none.
  tracks.clear();
  for (int i = 0; i < n; i++) tracks.push_back(Fr(1));
}

int16_t startLine(int n) { return static_cast<int16_t>(std::clamp(n, 1, 0x7fff)); }

// Zero means one track, while negative spans keep their sign: 0 becomes 1 and -2 stays -2.
int16_t span(int n) { return static_cast<int16_t>(std::clamp(n == 0 ? 1 : n, -0x7fff, 0x7fff)); }

}  // namespace

Track Track::Min(float m) const {
  Track t = *this;
  t.min = std::max(m, 0.0f);
  return t;
}

Track Track::MinContent() const {
  Track t = *this;
  // Only fr tracks take this; on a fixed track the mark ends up false.
  t.minContent = kind == trackKind::kFr;
  return t;
}

Track Fr(float x) { return Track{trackKind::kFr, false, std::max(x, 0.0f), 0}; }

Track Fixed(float v) { return Track{trackKind::kFixed, false, v, 0}; }

// A center alignment set before this call is reset as well, so one that is wanted has to be set
// after it.
node* node::Grid() {
  grid = true;
  row = false;
  // Grids stretch their items unless told otherwise.
  if (align == kAlignCenter) align = kAlignUnset;
  noteStyle(grid, row, align);
  return this;
}

node* node::Columns(int n) {
  fillFr(moreExtra().cols, n);
  return this;
}

node* node::Rows(int n) {
  fillFr(moreExtra().rows, n);
  return this;
}

node* node::ColumnTracks(std::initializer_list<Track> tracks) {
  moreExtra().cols.assign(tracks.begin(), tracks.end());
  return this;
}

node* node::RowTracks(std::initializer_list<Track> tracks) {
  moreExtra().rows.assign(tracks.begin(), tracks.end());
  return this;
}

node* node::JustifyItems(Align a) {
  justifyItems = a;
  noteStyle(justifyItems);
  return this;
}

node* node::JustifySelf(Align a) {
  justifySelf = a;
  noteStyle(justifySelf);
  return this;
}

node* node::ColumnStart(int n) {
  cell.col = startLine(n);
  noteStyle(cell.col);
  return this;
}

node* node::RowStart(int n) {
  cell.row = startLine(n);
  noteStyle(cell.row);
  return this;
}

node* node::ColumnSpan(int n) {
  cell.colSpan = span(n);
  noteStyle(cell.colSpan);
  return this;
}

node* node::RowSpan(int n) {
  cell.rowSpan = span(n);
  noteStyle(cell.rowSpan);
  return this;
}

}  // namespace orvo::ui
