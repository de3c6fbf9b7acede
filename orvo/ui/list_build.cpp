// Building a virtualised list: the list element, its build frame and the
// rows the plan asks for (list_state.cpp), each under its row key so that a
// row keeps its element state however far the rows around it move.

#include <algorithm>

#include "base/error.h"
#include "orvo/ui/context.h"
#include "orvo/ui/form.h"
#include "orvo/ui/list_state.h"
#include "orvo/ui/local_values.h"
#include "orvo/ui/runtime.h"

namespace orvo::ui {

namespace {

// Accessibility roles of list elements and rows, by list kind.
constexpr uint16_t kRoleList = 13;
constexpr uint16_t kRoleGridCell = 1;
constexpr uint16_t kRoleTreeItem = 28;
constexpr uint16_t kRoleRow = 24;
constexpr uint16_t kRoleListItem = 29;

// The order matters: a kListFlatTree list is both tree and flat, and its rows are tree items.
uint16_t rowRole(const listFrame& f) {
  if (f.grid) return kRoleGridCell;
  if (f.tree) return kRoleTreeItem;
  if (f.flat) return kRoleRow;
  return kRoleListItem;
}

bool isHeader(const ListState& s, int row) { return s.Header && s.Header(row); }

}  // namespace

// A ListRow may be kept past its frame; it reports false once its owner element is no longer
// valid.
bool ListRow::Selected() const { return selected && owner.Valid(); }

// Builds row i under the context's current parent and appends it to rows, which therefore holds
// build order, not row order.
node* listFrame::build(int i) {
  ListState& st = *s;
  ui::Key key = st.entry(i);
  c->setNextKey(key);
  node* r = c->newElement(Kind::kBox);
  r->Shrink(0);
  r->listRow = true;
  r->rowIndex = i;
  r->role = rowRole(*this);
  if (st.Label) r->label = st.Label(i);
  bool selectable = st.hasCursor() && !isHeader(st, i);
  bool chosen = false;
  if (selectable) {
    // Rows take clicks; focus stays with the list.
    r->flags |= kFlagPressTarget;
    // The click is handled before chosen is read, so a selection it changes already shows in this
    // frame.
    if (r->st != nullptr && r->st->clicks > 0 && !r->IsDisabled()) click(i, r->st->clickMods);
    // A Selection decides alone when there is one; the Selected index counts only without it.
    chosen = st.Selection != nullptr ? st.Selection->has(key)
                                     : st.Selected != nullptr && *st.Selected == i;
  }
  if (selectable) {
    if (flat && st.CellSelect && st.Selection != nullptr) {
      r->checked = chosen ? kChecked : 1;
    } else {
      setSelected(*r, chosen);
    }
  }
  // Saved and restored around the row callback, so that a row built from inside another leaves the
  // outer one's rowBuild in place.
  rowBuild saved = rb;
  rb = rowBuild{.f = this, .i = i, .key = key, .chosen = chosen};
  ListRow arg{.Context = &c->rt->publicContext,
              .Index = i,
              .owner = Element::of(owner),
              .selected = selectable && chosen};
  c->Children(r, [&] { row(arg); });
  rb = saved;
  rows.push_back(listRow{.i = i, .key = std::move(key), .e = r});
  return r;
}

// Builds a row outside the container's Children call: the container stands in as parent for the
// build, and the late mark is set on the runtime.
node* listFrame::buildLate(int i) {
  node* parent = c->parent;
  c->parent = e;
  node* r = build(i);
  c->parent = parent;
  c->rt->late = true;
  return r;
}

// The nearest header at or above row, or -1. The last answer is cached: no header lies between
// h.row and h.from, so nearby questions need few Header calls.
int headerAbove(ListState& s, int row, int n) {
  if (!s.Header || n <= 0) return -1;
  constexpr int kReach = 100000;
  row = std::clamp(row, 0, n - 1);
  listHeader& h = s.header;
  bool valid = h.ok && h.from < n && (h.row < 0 || (h.row < n && s.Header(h.row)));
  // Below the cached row only the new stretch is searched. With a header at 100 cached from row
  // 120, asking for 130 tries 130 down to 121, then answers 100.
  if (valid && row >= h.from && row - h.from <= kReach) {
    for (int r = row; r > h.from; r--) {
      if (s.Header(r)) return r;
    }
    return h.row;
  }
  // Between the header and the cached row the answer is the same. A cached -1 counts here only if
  // its search reached row 0, as one cut off at kReach may have missed a header.
  if (valid && row < h.from && row >= h.stop && (h.row >= 0 || h.stop == 0)) {
    if (h.row <= row) return h.row;
  }
  int stop = std::max(0, row - kReach);
  int found = -1;
  for (int r = row; r >= stop; r--) {
    if (s.Header(r)) {
      found = r;
      break;
    }
  }
  h = listHeader{.row = found, .from = row, .stop = found >= 0 ? found : stop, .ok = true};
  return found;
}

void buildList(context& c, node& container, node& owner, ListState* s, int n, rowBuilder row,
               int kind) {
  engine& rt = *c.rt;
  listFrame& f = s->frame;
  // The frame data lives in the ListState, so a second list in the same pass would overwrite it;
  // another pass of the same frame may fill it again.
  if (f.shown && f.frame == rt.frame && f.pass == rt.pass) {
    base::Fatal("ui: a ListState shown by two Lists");
  }
  bool flat = kind == kListFlat || kind == kListFlatTree;
  if ((s->DragSelect || (s->CellSelect && flat)) && (s->Reorder || s->DragRows)) {
    base::Fatal("ui: a list cannot both DragSelect (or CellSelect) and Reorder (or DragRows)");
  }
  if (s->Reorder && s->DragRows) base::Fatal("ui: a list cannot both Reorder and DragRows");

  f.rows.clear();
  f.at.clear();
  f.c = &c;
  f.e = &container;
  f.owner = &owner;
  f.s = s;
  f.n = std::max(0, n);
  f.row = std::move(row);
  f.frame = rt.frame;
  f.pass = rt.pass;
  f.shown = true;
  f.flat = flat;
  f.tree = kind == kListTree || kind == kListFlatTree;
  f.grid = kind == kListGrid;
  f.rb = rowBuild{};

  container.list = &f;
  owner.rowsOf = &f;
  Element::of(&owner).Bind(s->Handle);
  // Sync comes first, as rows may have moved since the last frame; navigate and then plan work on
  // the row numbers it leaves.
  s->sync(container, f.n);
  if (s->hasCursor() && &container == &owner) owner.flags |= kFlagFocusable;

  f.navigate();
  ListState::planned p = s->plan(container, f.n);
  c.Children(&container, [&] {
    for (int i = p.from; i < p.to; i++) f.build(i);
    if (s->Header && f.n > 0) {
      int h = headerAbove(*s, p.anchor, f.n);
      // The header of the anchor's section is built even when it lies outside the planned range,
      // and not twice when it lies inside.
      if (h >= 0 && (h < p.from || h >= p.to)) f.build(h);
    }
  });
}

node* coreList(context& c, ListState* s, int n, rowBuilder row) {
  node* e = c.newElement(Kind::kBox);
  e->widget = "List";
  e->role = kRoleList;
  e->flags |= kFlagTracksHover | kFlagScrollY;
  // Without a ListState from the caller, one is kept in the element's own state, so it carries
  // over from frame to frame.
  if (s == nullptr) s = coreLocal<ListState>(*e->st, ui::Key("list"), [] { return ListState{}; });
  buildList(c, *e, *e, s, n, std::move(row), kListPlain);
  return e;
}

}  // namespace orvo::ui
