#pragma once

// The measurements of lists and tables: list marker labels and widths, and
// table column widths that only grow while a table streams in. Plain
// functions over the document and the theme; the view supplies the text
// widths it measured. Main (UI) thread, like the document they read.

#include <string>
#include <string_view>
#include <vector>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/theme.h"

namespace orvo::markdown {

// The number of list blocks among a block's ancestors.
int listDepth(const parser::Document& doc, int block);
// "•", "◦", then "▪" for every deeper level.
std::string_view bullet(int depth);
// The label of an ordered item: its number and the list's delimiter.
std::string numberLabel(const parser::Block& list, int number);
// The widest label of an ordered list: the last item's.
std::string widestLabel(const parser::Document& doc, int list);
// The marker column's width in points, given the widest label's measured
// width (0 for unordered lists).
float markerWidth(const Theme& th, float widestLabelWidth);

// A table's column widths before its rows are measured: zeros, or while it is
// open the stored widths, so that no column narrows while rows arrive.
std::vector<float> startWidths(const std::vector<float>& stored, bool open, int columns);
// Widens column col for a cell whose text is textWidth points wide: the text
// capped at TableMaxColumn em, plus the horizontal padding on both sides and
// a 1-point border.
void fitColumn(std::vector<float>& widths, int col, float textWidth, const Theme& th);
// Whether column col is already as wide as any cell can make it (a text of
// TableMaxColumn em or more fitted it): no cell need be measured for it.
bool columnFull(const std::vector<float>& widths, int col, const Theme& th);

}  // namespace orvo::markdown
