// Building a virtualised list: the list element, its build frame and the
// rows the plan asks for (list_state.cpp), each under its row key so that a
// row keeps its element state however far the rows around it move.

#include <algorithm>
#include <optional>

#include "base/error.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/widgets/form.h"

namespace orvo::ui {

namespace {

// Accessibility roles of list elements and rows, by list kind.
constexpr uint16_t kRoleList = RoleList;
constexpr uint16_t kRoleGridCell = RoleNone;
constexpr uint16_t kRoleTreeItem = RoleTreeItem;
constexpr uint16_t kRoleRow = RoleRow;
constexpr uint16_t kRoleListItem = RoleListItem;

uint16_t rowRole(const listFrame& f) {
  if (f.grid) return kRoleGridCell;
  if (f.tree) return kRoleTreeItem;
  if (f.flat) return kRoleRow;
  return kRoleListItem;
}

// The row of the last frame that holds element id (the row or one of its
// descendants), found from id up to its ancestor among the container's
// rows and then by the row's key where the rows moved; -1 for none.
int rowHolding(const engine& rt, const node& container, const ListState& s, int n, uint64_t id) {
  if (id == 0 || s.rows.empty() || container.st == nullptr) return -1;
  while (id != 0 && id != container.id) {
    auto found = rt.states.find(id);
    if (found == rt.states.end()) return -1;
    const state& st = *found->second;
    if (st.parent == container.id) break;
    id = st.parent;
  }
  if (id == 0 || id == container.id) return -1;
  const listRowID* row = s.builtRow(id);
  if (row == nullptr) return -1;
  int at = row->row;
  if (s.Key && (at >= n || !(s.Key(at) == row->key))) {
    auto [moved, ok] = s.find(row->key, at, n);
    return ok ? moved : -1;
  }
  return at < n ? at : -1;
}

// The row under the pointer. The hover chain runs from the root down, so the
// element after the container in it is its row.
int pointedRow(const engine& rt, const node& container, const ListState& s, int n) {
  auto at = std::find(rt.hover.begin(), rt.hover.end(), container.id);
  if (at == rt.hover.end() || at + 1 == rt.hover.end()) return -1;
  return rowHolding(rt, container, s, n, *(at + 1));
}

// Rounded corners (squared where selected rows meet), the hover background
// and the cursor ring of a selectable row.
void dressRow(listFrame& f, node& r, int i, bool chosen) {
  ListState& s = *f.s;
  const Theme& t = f.theme;
  if (!f.flat || s.RoundRows) {
    r.radius = {t.Radius, t.Radius, t.Radius, t.Radius};
    if (s.Selection != nullptr && s.gap == 0 && chosen) {
      auto chosenRow = [&](int j) {
        return j >= 0 && j < f.n && !isHeader(s, j) && s.Selection->has(s.entry(j));
      };
      if (chosenRow(i - 1)) r.radius[0] = r.radius[1] = 0;
      if (chosenRow(i + 1)) r.radius[2] = r.radius[3] = 0;
    }
  }
  if (!chosen && askHovered(r)) r.bg = t.SurfaceHover;
  bool cursorRow = s.Selection != nullptr && !chosen && !f.cellMode() && s.cursor() == i;
  if (cursorRow && askFocusVisible(*f.owner)) {
    const node* owner = f.owner;
    scene::Radii radii{r.radius[0], r.radius[1], r.radius[2], r.radius[3]};
    r.more().paintAfterFn = [owner, radii](Painter& p, Rect box) {
      constexpr float kRingInset = 3;
      p.focusRingOf(*owner,
                    Rect{box.X + kRingInset, box.Y + kRingInset, box.W - 2 * kRingInset,
                         box.H - 2 * kRingInset},
                    radii);
    };
  }
}

}  // namespace

bool rowDoubleClicked(node& n) {
  for (node* p = &n; p != nullptr; p = p->parent) {
    if (!p->listRow) continue;
    const listFrame* f = p->parent != nullptr ? p->parent->extra().list : nullptr;
    if (f == nullptr || f->rb.f != f || f->rb.i != p->rowIndex) return false;
    return f->rb.doubled && askHovered(n);
  }
  return false;
}

bool ListRow::Selected() const { return selected && owner.Valid(); }

node* listFrame::build(int i) {
  ListState& st = *s;
  ui::Key key = st.entry(i);
  c->setNextKey(key);
  node* r = c->newElement(Kind::kBox);
  r->Shrink(0);
  r->listRow = true;
  r->rowIndex = i;
  r->role = rowRole(*this);
  if (st.Label) r->moreExtra().label = st.Label(i);
  bool selectable = st.hasCursor() && !isHeader(st, i);
  bool chosen = false;
  engine& rt = *c->rt;
  dragSelection& ds = st.dragSel;
  if (ds.on && r->st != nullptr && r->st->id == ds.id && rt.pressed != r->st) {
    // The release that ends a drag-selection is no click.
    ds.on = false;
    r->st->clicks = 0;
    r->st->doubleClicks = 0;
  }
  if (selectable) {
    // Rows take clicks; focus stays with the list.
    r->flags |= kFlagPressTarget | kFlagListChoice;
    if (r->st != nullptr && r->st->clicks > 0 && !r->IsDisabled()) {
      clickAt(i, r->st->clickMods, rt.pointerX, rt.pointerY);
    }
    chosen = st.Selection != nullptr ? st.Selection->has(key)
                                     : st.Selected != nullptr && *st.Selected == i;
  }
  if (selectable) {
    if (cellMode()) {
      r->checked = chosen ? kChecked : 1;
    } else {
      setSelected(*r, chosen);
    }
    dressRow(*this, *r, i, chosen);
  }
  if ((st.Reorder || st.DragRows) && !isHeader(st, i) && r->st != nullptr) {
    r->flags |= kFlagDraggable;
    r->st->dragFn = [link = st.link.p, i] {
      ListState* owner = link != nullptr ? link->s : nullptr;
      return owner != nullptr ? std::any(owner->frame.dragValue(i)) : std::any();
    };
    rt.holdDragOffer(*r->st);
    noteDragSource(rt, *r);
  }
  // The key moves from the row being built to its entry in rows, rather
  // than being copied for each: a long text key is a heap block a copy.
  rowBuild saved = std::move(rb);
  bool pressed = selectable && r->st != nullptr;
  rb = rowBuild{.f = this,
                .i = i,
                .key = std::move(key),
                .clicked = pressed && r->st->clicks > 0 && r->st->clickMods == platform::ModNone,
                .chosen = chosen,
                .doubled = pressed && r->st->doubleClicks > 0};
  ListRow arg{.Context = &c->rt->publicContext,
              .Index = i,
              .owner = Element::of(owner),
              .selected = selectable && chosen};
  c->Children(r, [&] { row(arg); });
  rows.push_back(listRow{.i = i, .key = std::move(rb.key), .e = r});
  rb = std::move(saved);
  return r;
}

node* listFrame::buildLate(int i) {
  // After the pass the pass theme is the window's again; a list inside a
  // subtree with its own theme builds its late rows in that one.
  engine& rt = *c->rt;
  std::optional<Theme> outside;
  if (!(rt.passTheme == theme)) {
    outside = rt.passTheme;
    rt.setPassTheme(theme);
  }
  node* parent = c->parent;
  c->parent = e;
  node* r = build(i);
  c->parent = parent;
  if (outside) rt.setPassTheme(*outside);
  rt.late = true;
  return r;
}

int headerAbove(ListState& s, int row, int n) {
  if (!s.Header || n <= 0) return -1;
  constexpr int kReach = 100000;
  row = std::clamp(row, 0, n - 1);
  listHeader& h = s.header;
  bool valid = h.ok && h.from < n && (h.row < 0 || (h.row < n && s.Header(h.row)));
  if (valid && row >= h.from && row - h.from <= kReach) {
    // The rows scanned join the cache, so that a row asked again every
    // frame costs one look, not the scan back to the last header.
    int found = h.row;
    for (int r = row; r > h.from; r--) {
      if (s.Header(r)) {
        found = r;
        break;
      }
    }
    if (found != h.row) h.stop = found;
    h.row = found;
    h.from = row;
    return found;
  }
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
  if (f.shown && f.frame == rt.frame && f.pass == rt.pass) {
    base::Fatal("ui: a ListState shown by two Lists");
  }
  bool flat = kind == kListFlat || kind == kListFlatTree;
  if ((s->DragSelect || (s->CellSelect && flat)) && (s->Reorder || s->DragRows)) {
    base::Fatal("ui: a list cannot both DragSelect (or CellSelect) and Reorder (or DragRows)");
  }
  if (s->Reorder && s->DragRows) base::Fatal("ui: a list cannot both Reorder and DragRows");
  if (!rt.listMenu) rt.listMenu = chooseRowAt;
  if (!rt.listDrag) rt.listDrag = scrollDragSelect;
  if (!rt.cellClick) rt.cellClick = clickCell;
  if (!rt.cellInBlock) rt.cellInBlock = cellHit;
  if (rt.pass == 0) {
    s->editables = s->editablesNow;
    s->editablesNow = false;
  }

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
  f.theme = rt.passTheme;

  container.moreExtra().list = &f;
  owner.moreExtra().rowsOf = &f;
  Element::of(&owner).Bind(s->Handle);
  s->sync(container, f.n);
  f.pickForMenu();
  if (s->hasCursor() && &container == &owner) owner.flags |= kFlagFocusable;

  f.navigate();
  f.dragSelect(rt.endedPress);
  f.dragSelect(rt.pressed);
  f.reorder();
  ListState::planned p = s->plan(container, f.n);
  int focused = rowHolding(rt, container, *s, f.n, rt.focused);
  // Pointer input waits in the states of the elements under the pointer and
  // of the one pressed. A row the plan left out would be built during
  // layout, after the pass had run its actions, and its input would be lost
  // or seen a frame late; so those rows are built in the pass too.
  int pointed = pointedRow(rt, container, *s, f.n);
  int held = rt.pressed != nullptr ? rowHolding(rt, container, *s, f.n, rt.pressed->id) : -1;
  // A focused list stands for its cursor row in the accessibility tree,
  // which can name only a built row: scrolled away, the row would leave
  // the tree and its focus would fall back to the list.
  int cursor = rt.access && rt.focused == owner.id && s->hasCursor() ? s->cursor() : -1;
  c.Children(&container, [&] {
    for (int i = p.from; i < p.to; i++) f.build(i);
    // The focused row (or cursor row), the rows holding pointer input, the
    // origin of a drag-selection and the header above the anchor are kept
    // built wherever they are.
    int extras[] = {focused,
                    cursor,
                    pointed,
                    held,
                    s->dragSel.on ? s->dragSel.from : -1,
                    s->Header && f.n > 0 ? headerAbove(*s, p.anchor, f.n) : -1};
    for (size_t k = 0; k < std::size(extras); k++) {
      int x = extras[k];
      bool again = std::find(extras, extras + k, x) != extras + k;
      if (x >= 0 && x < f.n && (x < p.from || x >= p.to) && !again) f.build(x);
    }
  });
}

node* newList(context& c, ListState*& s) {
  node* e = c.newElement(Kind::kBox);
  e->moreExtra().widget = "List";
  e->role = kRoleList;
  e->flags |= kFlagTracksHover | kFlagScrollY;
  if (s == nullptr) s = coreLocal<ListState>(*e->st, ui::Key("list"), [] { return ListState{}; });
  return e;
}

node* coreList(context& c, ListState* s, int n, rowBuilder row) {
  node* e = newList(c, s);
  buildList(c, *e, *e, s, n, std::move(row), kListPlain);
  return e;
}

}  // namespace orvo::ui
