// Cell selection of a flat table list: the rows come from the list's
// multi-selection and the columns from the state's Cells range, a block
// between its Anchor and Cursor columns in display order. Row-header
// columns are never part of a block; they stand for "every column".

#include <algorithm>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {

// Returns a position in display order, not the caller's Col number; -1 when no column has the id.
int ListState::column(const std::string& id) const {
  for (size_t p = 0; p < tableCols.size(); p++) {
    if (tableCols[p].id == id) return static_cast<int>(p);
  }
  return -1;
}

// Both ends are inclusive. With columns r, a, b, c, Anchor c and Cursor a give {1, 3}. If either
// column is gone the result is {0, -1}, which holds no position, so loops over it do not run.
std::pair<int, int> ListState::block() const {
  if (Cells.All) return {0, static_cast<int>(tableCols.size()) - 1};
  int a = column(Cells.Anchor), b = column(Cells.Cursor);
  if (a < 0 || b < 0) return {0, -1};
  return {std::min(a, b), std::max(a, b)};
}

bool ListState::inBlock(int position) const {
  auto [lo, hi] = block();
  // The range test goes first: it keeps positions outside the block from indexing tableCols.
  return position >= lo && position <= hi && !tableCols[position].rowHeader;
}

// Here col is the caller's Col number. The row must be chosen first; outside cell mode that alone
// decides, even for a col no column has.
bool ListState::CellSelected(int row, int col) const {
  if (!hasCursor() || row < 0 || row >= frame.n || (Header && Header(row))) return false;
  bool chosen = Selection != nullptr ? Selection->has(entry(row)) : *Selected == row;
  if (!chosen) return false;
  if (!frame.cellMode()) return true;
  for (size_t p = 0; p < tableCols.size(); p++) {
    if (tableCols[p].col != col) continue;
    return tableCols[p].rowHeader ? Cells.All : inBlock(static_cast<int>(p));
  }
  return false;
}

std::vector<std::string> ListState::SelectedColumns() const {
  std::vector<std::string> out;
  auto [lo, hi] = block();
  for (int p = lo; p <= hi; p++) {
    if (!tableCols[p].rowHeader) out.push_back(tableCols[p].id);
  }
  return out;
}

// Needs a list already shown in cell mode, since the rows to choose come from its frame.
void ListState::SelectColumns(const std::string& anchor, const std::string& cursor) {
  if (!frame.shown || frame.c == nullptr || !frame.cellMode()) return;
  frame.chooseAll();
  frame.setCells(ColumnRange{.Cursor = cursor, .Anchor = anchor});
}

void ListState::SetColumns(const std::vector<TableColumn>& columns) {
  tableCols.clear();
  for (const TableColumn& c : columns)
    tableCols.push_back(
        tableCol{.id = c.ID, .col = c.Col, .rowHeader = c.RowHeader, .head = c.Head});
}

bool listFrame::cellMode() const { return flat && s->CellSelect && s->Selection != nullptr; }

void listFrame::setCells(const ColumnRange& r) {
  // Drags and key handling pass their range again even when nothing moved; stopping here keeps
  // report() to real changes.
  if (s->Cells == r) return;
  s->Cells = r;
  report();
}

void clickCell(listFrame& f, int, float x, float y) {
  int p = f.columnAt(x, y);
  if (p < 0) return;
  const tableCol& col = f.s->tableCols[p];
  if (col.rowHeader) return f.chooseAllColumns();
  f.setCells(ColumnRange{.Cursor = col.id, .Anchor = col.id, .All = false});
}

bool cellHit(listFrame& f, int, float x, float y) {
  int p = f.columnAt(x, y);
  // No header cell is laid out, so the row alone decides.
  if (p < 0) return true;
  if (f.s->tableCols[p].rowHeader) return f.s->Cells.All;
  return f.s->inBlock(p);
}

void listFrame::chooseAllColumns() {
  // Anchor and Cursor are kept, so a later plain arrow or Shift-drag still has a column to start
  // from.
  ColumnRange r = s->Cells;
  r.All = true;
  setCells(r);
}

// Takes the column whose header cell is nearest horizontally, at distance 0 inside it, so a point
// past the last column still finds that one. On a shared edge the earlier column wins. The result
// is -1 only when no header cell has a state.
int listFrame::columnAt(float x, float y) const {
  const engine& rt = *c->rt;
  int best = -1;
  float nearest = 0;
  for (size_t p = 0; p < s->tableCols.size(); p++) {
    auto found = rt.states.find(s->tableCols[p].head);
    if (found == rt.states.end()) continue;
    const state& cell = *found->second;
    float lx = cell.local(x, y).X;
    float d = std::max({0.0f, -lx, lx - cell.w});
    if (best < 0 || d < nearest) {
      best = static_cast<int>(p);
      nearest = d;
    }
  }
  return best;
}

void listFrame::cellKeys(bool plainMove, bool selectAll) {
  node& o = *owner;
  int step = 0;
  bool extending = false;
  if (!tree) {
    struct {
      platform::Modifiers mods;
      platform::Key key;
      int step;
    } const chords[] = {{platform::ModNone, platform::KeyArrowLeft, -1},
                        {platform::ModNone, platform::KeyArrowRight, 1},
                        {platform::ModShift, platform::KeyArrowLeft, -1},
                        {platform::ModShift, platform::KeyArrowRight, 1}};
    for (const auto& ch : chords) {
      if (!shortcut(o, ch.mods, ch.key)) continue;
      step = ch.step;
      extending = ch.mods == platform::ModShift;
    }
    // Positions follow display order, which runs right to left here, so Left goes to the next
    // position.
    if (o.st != nullptr && o.st->rtl) step = -step;
  }
  ColumnRange r = s->Cells;
  bool plain = plainMove;
  if (step != 0) {
    const auto& cols = s->tableCols;
    int size = static_cast<int>(cols.size());
    // Row headers are stepped over, and at the last column the cursor stays. An unknown Cursor is
    // -1, so a step of 1 starts at position 0.
    for (int p = s->column(r.Cursor) + step; p >= 0 && p < size; p += step) {
      if (cols[p].rowHeader) continue;
      revealColumn(p);
      r.Cursor = cols[p].id;
      break;
    }
    // A plain arrow also collapses the rows to the cursor row, even where the column could not
    // move: rows 2 to 4 with the cursor on 3 become 3 alone.
    if (!extending) {
      int at = s->cursor();
      if (at >= 0 && at < n && !header(at)) choose(at);
      plain = true;
    }
  }
  if (plain) r.Anchor = r.Cursor;
  // Select-all wins over a plain move. With neither, as for a Shift move, All stays as it was.
  if (selectAll) {
    r.All = true;
  } else if (plain) {
    r.All = false;
  }
  setCells(r);
}

void listFrame::revealColumn(int position) {
  engine& rt = *c->rt;
  auto found = rt.states.find(s->tableCols[position].head);
  if (found == rt.states.end() || e->st == nullptr) return;
  const state& cell = *found->second;
  state& box = *e->st;
  float dx = 0;
  if (cell.x < box.x) {
    dx = cell.x - box.x;
  } else if (cell.x + cell.w > box.x + box.w) {
    // The smaller shift wins, so a column wider than the box shows its start. In a box 400 wide, a
    // 50-wide column at 420 scrolls by 70; a 500-wide one at 100 scrolls by 100, not 200.
    dx = std::min(cell.x - box.x, cell.x + cell.w - (box.x + box.w));
  } else {
    return;
  }
  if (scrollBy(rt, box, dx, 0)) rt.consumed = true;
}

void listFrame::startDragCells(bool shift, float x, float y) {
  dragSelection& ds = s->dragSel;
  if (shift && s->column(s->Cells.Anchor) >= 0) {
    ds.fromCol = s->Cells.Anchor;
    return;
  }
  // Without an origin dragCells does nothing, so a press on a row header keeps every column chosen
  // for the whole drag.
  ds.fromCol.clear();
  int p = columnAt(x, y);
  if (p < 0) return;
  if (s->tableCols[p].rowHeader) {
    chooseAllColumns();
  } else {
    ds.fromCol = s->tableCols[p].id;
  }
}

void listFrame::dragCells(float x, float y) {
  const auto& cols = s->tableCols;
  int from = s->column(s->dragSel.fromCol);
  // The origin is looked up again on each call, as its column may have gone since the press. Being
  // a data column, it also ends the walk below.
  if (from < 0 || cols[from].rowHeader) return;
  int p = columnAt(x, y);
  if (p < 0) return;
  // A row-header column stands for the nearest data column towards the
  // origin, which is a data column itself.
  int towards = from > p ? 1 : -1;
  while (cols[p].rowHeader) p += towards;
  setCells(ColumnRange{.Cursor = cols[p].id, .Anchor = cols[from].id});
}

}  // namespace orvo::ui
