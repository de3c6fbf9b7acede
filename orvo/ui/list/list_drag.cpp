// Row reordering and drag-select. Rows dragged out of their place move
// (Reorder) or leave as a value (DragRows); a press dragged across rows
// selects the rows in between, and the list scrolls by itself while the
// pointer holds near its edges. Both work on the rows built in the last
// frame, whose committed boxes are what the pointer was over.

#include <algorithm>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {

namespace {

// The auto-scroll zone at each edge, and how deep into (or past) it the
// pointer goes before the speed stops growing.
constexpr float kEdgeZone = 32;
constexpr float kEdgeReach = 64;

// Drop indicator: the line's height and its inset from the left content
// edge, and the disc at its start.
constexpr float kDropLine = 2;
constexpr float kDropInset = 4;
constexpr float kDropDisc = 8;

// The auto-scroll speed, in points per frame, of a pointer at p on an extent.
float edgeSpeed(float p, float extent) {
  float z = std::min(extent / 2, kEdgeZone);
  if (p < z) return -0.5f * std::min(z - p, kEdgeReach);
  if (p > extent - z) return 0.5f * std::min(p - (extent - z), kEdgeReach);
  return 0;
}

// The row drag a drop or drag value carries, bare or counted; none for any
// other value.
const rowDrag* asRowDrag(const std::any& v) {
  if (const auto* counted = std::any_cast<countedDrag>(&v)) return asRowDrag(counted->value);
  return std::any_cast<rowDrag>(&v);
}

const state* stateOf(const engine& rt, uint64_t id) {
  auto found = rt.states.find(id);
  return found != rt.states.end() ? found->second.get() : nullptr;
}

// The rows of the last frame below the row count that still have a state,
// in row order.
std::vector<std::pair<int, const state*>> builtRows(const ListState& s, const engine& rt, int n) {
  std::vector<std::pair<int, const state*>> out;
  for (const auto& [id, r] : s.rows) {
    const state* st = stateOf(rt, id);
    if (r.row < n && st != nullptr) out.emplace_back(r.row, st);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The rows of a drag as they are at its drop: the list may have changed
// since the drag started, so a keyed list looks for each row by its key, and
// rows that went (past the end, or their key no longer found) are left out.
std::vector<int> rowsNow(const listFrame& f, const rowDrag& d) {
  std::vector<int> out;
  for (size_t i = 0; i < d.rows.size(); i++) {
    int row = d.rows[i];
    if (i < d.keys.size()) {
      auto [at, found] = f.s->find(d.keys[i], row, f.n);
      row = found ? at : -1;
    }
    if (row >= 0 && row < f.n && !f.header(row)) out.push_back(row);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

std::vector<int> listFrame::dragged(int row) const {
  if (!multi() || !s->Selection->has(s->entry(row))) return {row};
  std::vector<int> out;
  for (int r = 0; r < n; r++) {
    if (!header(r) && s->Selection->has(s->entry(r))) out.push_back(r);
  }
  return out;
}

countedDrag listFrame::dragValue(int row) const {
  std::vector<int> rows = dragged(row);
  int count = static_cast<int>(rows.size());
  if (s->DragRows) return countedDrag{.value = s->DragRows(rows), .n = count};
  std::vector<ui::Key> keys;
  if (s->Key) {
    keys.reserve(rows.size());
    for (int r : rows) keys.push_back(s->entry(r));
  }
  return countedDrag{.value = rowDrag{.s = s, .rows = std::move(rows), .keys = std::move(keys)},
                     .n = count};
}

int listFrame::dropAt(float y) const {
  int below = -1, above = -1;
  for (const auto& [row, st] : builtRows(*s, *c->rt, n)) {
    if (header(row)) continue;
    if (st->y + st->h / 2 > y) {
      if (below < 0) below = row;
    } else {
      above = std::max(above, row);
    }
  }
  if (below >= 0) return below;
  return above >= 0 ? std::min(above + 1, n) : 0;
}

std::optional<float> listFrame::dropLine(int d) const {
  const state* at = nullptr;
  const state* before = nullptr;
  for (const auto& [row, st] : builtRows(*s, *c->rt, n)) {
    if (row == d) at = st;
    if (row == d - 1) before = st;
  }
  auto half = static_cast<float>(s->gap / 2);
  if (at != nullptr) return at->y - half;
  if (before != nullptr) return before->y + before->h + half;
  return std::nullopt;
}

void listFrame::reorder() {
  if (!s->Reorder || e->st == nullptr) return;
  engine& rt = *c->rt;
  ListState* me = s;
  e->st->accepts = [me](const std::any& v) {
    const rowDrag* d = asRowDrag(v);
    return d != nullptr && d->s == me;
  };
  rt.holdDragOffer(*e->st);
  heldDrop held;
  if (!valueOver(rt, *e->st, held)) return;
  const rowDrag* d = asRowDrag(held.value);
  if (d == nullptr || d->s != s) return;
  state& cst = *e->st;
  int dest = dropAt(cst.local(held.x, held.y).Y + cst.y);
  if (held.dropped) {
    std::vector<int> rows = rowsNow(*this, *d);
    bool stays = rows.size() == 1 && (dest == rows[0] || dest == rows[0] + 1);
    if (rows.empty() || stays) return;
    s->Reorder(rows, dest);
    rt.consumed = true;
    return;
  }
  std::optional<float> line = dropLine(dest);
  if (!line) return;
  float y = *line - cst.y;
  float left = cst.cx - cst.x, right = cst.cx + cst.cw - cst.x;
  drawFn under = std::move(e->more().paintAfterFn);
  e->more().paintAfterFn = [under, y, left, right](Painter& p, Rect box) {
    if (under) under(p, box);
    Color accent = p.Theme().Accent;
    float at = box.Y + y;
    p.fill(scene::Rect{box.X + left + kDropInset, at - kDropLine / 2, right - left - kDropInset,
                       kDropLine},
           0, scene::Radii{1, 1, 1, 1}, accent, Color{});
    p.fill(scene::Rect{box.X + left, at - kDropDisc / 2, kDropDisc, kDropDisc}, 0,
           scene::Radii{kDropDisc / 2, kDropDisc / 2, kDropDisc / 2, kDropDisc / 2}, accent,
           Color{});
  };
}

int listFrame::rowAt(float x, float y) const {
  auto rows = builtRows(*s, *c->rt, n);
  if (rows.empty()) return -1;
  for (const auto& [row, st] : rows) {
    float ly = st->local(x, y).Y;
    if (ly >= 0 && ly < st->h) return row;
  }
  if (rows.front().second->local(x, y).Y < 0) return rows.front().first;
  if (rows.back().second->local(x, y).Y >= rows.back().second->h) return rows.back().first;
  return -1;
}

void listFrame::dragSelect(state* pressed) {
  dragSelection& ds = s->dragSel;
  if (!multi() || !(s->DragSelect || cellMode())) {
    ds.on = false;
    return;
  }
  engine& rt = *c->rt;
  if (pressed == nullptr) {
    if (ds.on && s->builtRow(ds.id) == nullptr) ds.on = false;
    return;
  }
  if (pressed->pressButton != 0) return;
  const listRowID* found = s->builtRow(pressed->id);
  if (found == nullptr) return;
  int row = found->row;
  if (s->Key) row = s->find(found->key, row, n).first;
  if (!ds.on) {
    if (!pressed->drag.far || row < 0 || row >= n || header(row)) return;
    bool shift = (pressed->pressMods & platform::ModShift) != 0;
    bool command = (pressed->pressMods & platform::ModSuper) != 0;
    ds = dragSelection{.on = true, .add = command, .from = row, .id = pressed->id};
    if (!shift) {
      if (command) {
        lead(row, /*resetPivot=*/true);
      } else {
        choose(row);
      }
    }
    if (cellMode()) startDragCells(shift, pressed->drag.ox, pressed->drag.oy);
  }
  if (ds.id != pressed->id) return;
  bool later = pressed->releaseLater.due;
  float x = later ? pressed->releaseLater.x : rt.pointerX;
  float y = later ? pressed->releaseLater.y : rt.pointerY;
  int under = rowAt(x, y);
  if (under >= 0 && !header(under)) extendBy(under);
  if (cellMode()) dragCells(x, y);
}

void scrollDragSelect(engine& rt) {
  state* pressed = rt.pressed;
  if (pressed == nullptr || pressed->pressButton != 0) return;
  auto parent = rt.states.find(pressed->parent);
  if (parent == rt.states.end()) return;
  state& cst = *parent->second;
  ListState* s = listOf(cst);
  if (s == nullptr || !s->dragSel.on || s->dragSel.id != pressed->id) return;
  scene::Vec2 at = cst.local(rt.pointerX, rt.pointerY);
  float vy = edgeSpeed(at.Y, cst.h);
  float vx = s->frame.shown && s->frame.cellMode() ? edgeSpeed(at.X, cst.w) : 0;
  if ((vx != 0 || vy != 0) && scrollBy(rt, cst, vx, vy)) rt.animating = true;
}

bool ListState::DragSelecting() const {
  const engine* rt = frame.c != nullptr ? frame.c->rt : nullptr;
  return dragSel.on && rt != nullptr && rt->pressed != nullptr && rt->pressed->id == dragSel.id;
}

}  // namespace orvo::ui
