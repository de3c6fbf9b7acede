/*
 * Works out list marker labels and widths, and table column widths, from the document, the theme
 * and text widths measured by the caller. A table pass begins with startWidths, then fitColumn
 * widens columns cell by cell, and columnFull tells when measuring more cells is pointless. The
 * last two share one formula, so they agree on the greatest width.
 */
#include "orvo/ui/markdown/measures.h"

#include <algorithm>
#include <limits>

namespace orvo::markdown {

// Starts at the parent, so a list block does not count itself; a negative index ends the walk.
int listDepth(const parser::Document& doc, int block) {
  int depth = 0;
  for (int x = doc.Block(block).Parent; x >= 0; x = doc.Block(x).Parent) {
    if (doc.Block(x).Kind == parser::KindList) depth++;
  }
  return depth;
}

std::string_view bullet(int depth) {
  if (depth <= 0) return "\xE2\x80\xA2";  // •
  if (depth == 1) return "\xE2\x97\xA6";  // ◦
  return "\xE2\x96\xAA";                  // ▪
}

std::string numberLabel(const parser::Block& list, int number) {
  return std::to_string(number) +
         (list.Marker != 0 ? std::string(1, list.Marker) : std::string("."));
}

std::string widestLabel(const parser::Document& doc, int list) {
  int items = 0;
  for ([[maybe_unused]] int child : doc.Children(list)) items++;
  const parser::Block& b = doc.Block(list);
  // A list starting at 8 with three items gives 8 + 2, so 10. An empty list falls back to its own
  // first number.
  return numberLabel(b, b.Number + std::max(items - 1, 0));
}

float markerWidth(const Theme& th, float widestLabelWidth) {
  const float least = th.ListIndent * th.FontSize;
  if (widestLabelWidth <= 0) return least;
  return std::max(least, widestLabelWidth + 0.5f * th.FontSize);
}

std::vector<float> startWidths(const std::vector<float>& stored, bool open, int columns) {
  std::vector<float> widths(static_cast<size_t>(std::max(columns, 0)), 0.0f);
  if (!open) return widths;
  for (size_t i = 0; i < widths.size() && i < stored.size(); i++) widths[i] = stored[i];
  return widths;
}

namespace {

// The width of a column fitted to a text textWidth points wide.
float fitted(float textWidth, const Theme& th) {
  const float h = th.TableCellPadding[0] * th.FontSize;
  const float w = std::min(textWidth, th.TableMaxColumn * th.FontSize);
  return w + 2 * h + 1;
}

}  // namespace

void fitColumn(std::vector<float>& widths, int col, float textWidth, const Theme& th) {
  if (col < 0 || static_cast<size_t>(col) >= widths.size()) return;
  float& c = widths[static_cast<size_t>(col)];
  c = std::max(c, fitted(textWidth, th));
}

bool columnFull(const std::vector<float>& widths, int col, const Theme& th) {
  if (col < 0 || static_cast<size_t>(col) >= widths.size()) return true;
  // An infinite text width is cut to the theme's cap, which gives exactly the width fitColumn
  // stores for an overlong cell.
  return widths[static_cast<size_t>(col)] >= fitted(std::numeric_limits<float>::infinity(), th);
}

}  // namespace orvo::markdown
