#include <gtest/gtest.h>

#include <set>

#include "orvo/ui/core/state.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/list/list_test_support.h"

namespace orvo::ui {
namespace {

// A multi-selection list over rows 0 to 9 in a harness pass, its container
// a 400 x 300 box at the window's origin; rows and header cells of "the last
// frame" are states placed by hand, as the commit would have left them.
class ListGestureTest : public ::testing::Test, public layoutHarness {
 protected:
  void SetUp() override {
    rt.inFrame = true;
    begin();
    node* o = box();
    f.c = &c;
    f.e = f.owner = o;
    f.s = &s;
    f.n = 10;
    f.shown = true;
    s.Selection = &sel;
    box_ = o->st;
    box_->w = 400;
    box_->h = 300;
    box_->flags = kFlagScrollY;
    box_->contentH = 2000;
    s.link.p = std::make_shared<listLink>(listLink{&s});
    box_->list = s.link.p;
  }
  void TearDown() override { rt.inFrame = false; }

  // Row `row` of the last frame at y, 20 points high.
  state* place(int row, float y) {
    uint64_t id = 1000 + row;
    state* st = rt.lookState(id).first;
    st->y = y;
    st->w = 400;
    st->h = 20;
    st->parent = f.e->id;
    s.rows.emplace_back(id, listRowID{.row = row, .key = s.entry(row)});
    return st;
  }
  void placeAll() {
    for (int i = 0; i < 10; i++) place(i, 20.0f * i);
  }
  // Holds the primary button on row's state, dragged far, with mods.
  state* press(int row, platform::Modifiers mods, float x = 10) {
    state* st = rt.lookState(1000 + row).first;
    st->pressButton = 0;
    st->pressMods = mods;
    st->drag.far = true;
    st->drag.ox = x;
    st->drag.oy = st->y + 10;
    rt.pressed = st;
    return st;
  }
  void pointAt(float x, float y) {
    rt.pointerX = x;
    rt.pointerY = y;
  }
  // Columns r (a row header), a, b and c, 50 points wide from x = 0.
  void table() {
    f.flat = true;
    s.CellSelect = true;
    const char* ids[] = {"r", "a", "b", "c"};
    std::vector<TableColumn> columns;
    for (int p = 0; p < 4; p++) {
      uint64_t head = 2000 + p;
      state* cell = rt.lookState(head).first;
      cell->x = 50.0f * p;
      cell->w = 50;
      cell->h = 20;
      columns.push_back({.ID = ids[p], .Col = p, .RowHeader = p == 0, .Head = head});
    }
    s.SetColumns(columns);
  }
  void key(platform::Modifiers mods, platform::Key k) {
    rt.delivered.push_back({f.owner->id, mods, k});
    f.navigate();
  }

  ListState s;
  keySet sel;
  listFrame& f = s.frame;
  state* box_ = nullptr;
};

using Rows = std::vector<int>;

TEST_F(ListGestureTest, ADragCarriesItsRowOrTheWholeSelection) {
  s.Header = [](int i) { return i == 4; };
  sel.keys = {1, 3, 4, 5};  // the header's entry is never carried
  EXPECT_EQ(f.dragged(2), Rows{2});
  EXPECT_EQ(f.dragged(3), (Rows{1, 3, 5}));
  countedDrag v = f.dragValue(3);
  EXPECT_EQ(v.n, 3);
  const auto* d = std::any_cast<rowDrag>(&v.value);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->s, &s);
  EXPECT_EQ(d->rows, (Rows{1, 3, 5}));
  s.DragRows = [](const Rows& rows) { return std::any(static_cast<int>(rows.size()) * 100); };
  v = f.dragValue(5);
  EXPECT_EQ(std::any_cast<int>(v.value), 300);
  EXPECT_EQ(v.n, 3);
}

TEST_F(ListGestureTest, DropDestinations) {
  EXPECT_EQ(f.dropAt(50), 0);  // nothing built
  for (int i = 0; i < 6; i++) place(i, 20.0f * i);
  s.Header = [](int i) { return i == 0; };
  struct {
    float y;
    int dest;
  } cases[] = {{5, 1}, {85, 4}, {95, 5}, {1000, 6}};
  for (const auto& c : cases) EXPECT_EQ(f.dropAt(c.y), c.dest) << c.y;
  placeAll();
  EXPECT_EQ(f.dropAt(1000), 10);  // past the last row, never beyond the count
}

TEST_F(ListGestureTest, DropsReorderOnlyWhenTheOrderChanges) {
  placeAll();
  std::vector<std::pair<Rows, int>> calls;
  s.Reorder = [&](const Rows& rows, int d) { calls.emplace_back(rows, d); };
  // A drop on the list's element this frame, or a value drag hovering
  // over it, at (10, y).
  auto hold = [&](std::any value, float y, bool dropped) {
    rt.drag.reset();
    box_->hasDropped = false;
    if (dropped) {
      box_->hasDropped = true;
      box_->droppedValue = std::move(value);
      box_->dropX = 10;
      box_->dropY = y;
      return;
    }
    rt.drag = std::make_unique<valueDrag>(valueDrag{.value = std::move(value), .over = box_->id});
    rt.pointerX = 10;
    rt.pointerY = y;
  };
  ListState other;
  struct {
    std::any value;
    float y;
    bool dropped, called;
  } cases[] = {
      {rowDrag{&s, {4}}, 85, true, false},  // at its own index
      {rowDrag{&s, {4}}, 95, true, false},  // just after it
      {rowDrag{&s, {4}}, 5, true, true},     {countedDrag{rowDrag{&s, {4}}, 1}, 5, true, true},
      {rowDrag{&s, {2, 3}}, 85, true, true}, {rowDrag{&other, {4}}, 5, true, false},
      {std::any(7), 5, true, false},         {rowDrag{&s, {4}}, 5, false, false},  // still hovering
  };
  for (const auto& c : cases) {
    calls.clear();
    rt.consumed = false;
    hold(c.value, c.y, c.dropped);
    f.reorder();
    EXPECT_EQ(!calls.empty(), c.called) << c.y;
    EXPECT_EQ(rt.consumed, c.called);
  }
  hold(rowDrag{&s, {4}}, 5, true);
  calls.clear();
  f.reorder();
  EXPECT_EQ(calls, (std::vector<std::pair<Rows, int>>{{{4}, 0}}));
  EXPECT_FALSE(box_->hasDropped) << "the list consumes the drop";
  EXPECT_TRUE(f.e->rare().paintAfterFn);  // the hovering case asked for an indicator
  EXPECT_TRUE(box_->accepts(std::any(rowDrag{&s, {1}})));
  EXPECT_FALSE(box_->accepts(std::any(rowDrag{&other, {1}})));
  EXPECT_EQ(f.dropLine(3), 60);
  EXPECT_EQ(f.dropLine(10), 200);  // after the last row
  EXPECT_FALSE(f.dropLine(11));
}

// A drag carries the rows of the frame it started in, and the list may
// change before the drop: a keyed list finds the dragged rows again by their
// keys, and rows that went are left out, so that the drop moves the rows
// that were dragged and never names one past the end.
TEST_F(ListGestureTest, ADropMovesTheDraggedRowsWhereverTheyAreNow) {
  placeAll();
  std::vector<int> data;
  std::vector<std::pair<Rows, int>> calls;
  s.Reorder = [&](const Rows& rows, int d) { calls.emplace_back(rows, d); };
  struct {
    const char* name;
    bool keyed;
    std::vector<int> now;  // the keys of the rows at the drop
    Rows moved;            // empty: no reorder
  } cases[] = {
      {"two rows came above", true, {100, 101, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {6, 7, 10}},
      {"one dragged row went", true, {0, 1, 2, 5, 8}, {3, 4}},
      {"every dragged row went", true, {0, 1, 2}, {}},
      {"rows went past some", false, {0, 1, 2, 3, 4, 5}, {4, 5}},
      {"rows went past all", false, {0, 1, 2}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.n = 10;
    s.Key = nullptr;
    if (c.keyed) s.Key = [&](int i) { return Key(data.at(i)); };
    sel.keys = {4, 5, 8};
    countedDrag v = f.dragValue(4);
    data = c.now;
    f.n = static_cast<int>(data.size());
    calls.clear();
    rt.drag.reset();
    box_->hasDropped = true;
    box_->droppedValue = std::move(v.value);
    box_->dropX = 10;
    box_->dropY = 5;
    f.reorder();
    if (c.moved.empty()) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].first, c.moved);
    }
  }
}

TEST_F(ListGestureTest, RowAtFallsBackToTheEndRows) {
  EXPECT_EQ(f.rowAt(10, 10), -1);
  for (int i = 2; i < 6; i++) place(i, 20.0f * i);
  struct {
    float y;
    int row;
  } cases[] = {{45, 2}, {60, 3}, {119.5f, 5}, {-30, 2}, {500, 5}};
  for (const auto& c : cases) EXPECT_EQ(f.rowAt(10, c.y), c.row) << c.y;
}

TEST_F(ListGestureTest, PlainAndCommandPressDrags) {
  s.DragSelect = true;
  placeAll();
  sel.keys = {8};
  state* p = press(2, platform::ModNone);
  p->drag.far = false;
  pointAt(10, 110);
  f.dragSelect(p);
  EXPECT_FALSE(s.dragSel.on);  // not yet a drag
  p->drag.far = true;
  f.dragSelect(p);
  EXPECT_TRUE(s.dragSel.on);
  EXPECT_TRUE(s.DragSelecting());
  EXPECT_EQ(sel.keys, (std::set<uint64_t>{2, 3, 4, 5}));  // from the origin alone
  pointAt(10, 70);
  f.dragSelect(p);
  EXPECT_EQ(sel.keys, (std::set<uint64_t>{2, 3}));

  s.dragSel = {};
  sel.keys = {8};
  p = press(2, platform::ModSuper);
  pointAt(10, 110);
  f.dragSelect(p);
  EXPECT_EQ(sel.keys, (std::set<uint64_t>{2, 3, 4, 5, 8}));  // added to the selection

  rt.pressed = nullptr;
  std::erase_if(s.rows, [](const auto& built) { return built.first == 1002; });
  f.dragSelect(nullptr);
  EXPECT_FALSE(s.dragSel.on);  // its origin row is gone
  s.DragSelect = false;
  s.dragSel.on = true;
  f.dragSelect(p);
  EXPECT_FALSE(s.dragSel.on);
}

TEST_F(ListGestureTest, EdgeAutoScroll) {
  placeAll();
  s.DragSelect = true;
  state* p = press(2, platform::ModNone);
  s.dragSel = dragSelection{.on = true, .from = 2, .id = p->id};
  struct {
    float y;
    double moved;
  } cases[] = {{10, -11}, {-100, -32}, {150, 0}, {290, 11}, {600, 32}};
  for (const auto& c : cases) {
    box_->scrollY = 500;
    rt.animating = false;
    pointAt(10, c.y);
    scrollDragSelect(rt);
    EXPECT_DOUBLE_EQ(box_->scrollY - 500, c.moved) << c.y;
    EXPECT_EQ(rt.animating, c.moved != 0);
  }
  box_->scrollY = 500;
  p->pressButton = 1;
  pointAt(10, 10);
  scrollDragSelect(rt);
  EXPECT_EQ(box_->scrollY, 500);  // only the primary button selects
}

TEST_F(ListGestureTest, ARightClickChoosesAnUnselectedRowOnly) {
  placeAll();
  for (int i = 0; i < 10; i++) rt.lookState(1000 + i).first->flags = kFlagListChoice;
  rt.lookState(1007).first->flags |= kFlagDisabled;
  struct {
    uint64_t id;
    bool keeps;
    int frames;  // frames between the press and the build
    std::set<uint64_t> after;
  } cases[] = {
      {1003, false, 1, {2, 3}},                           // inside the selection
      {1006, false, 1, {6}},    {1006, true, 1, {2, 3}},  // MenuKeepsSelection
      {1006, false, 2, {2, 3}},                           // a stale pick
      {1007, false, 1, {2, 3}},                           // a disabled row
  };
  for (const auto& c : cases) {
    sel.keys = {2, 3};
    s.MenuKeepsSelection = c.keeps;
    chooseRowAt(rt, {42, c.id}, 10, 0);
    rt.frame += c.frames;
    f.pickForMenu();
    EXPECT_EQ(sel.keys, c.after) << c.id;
    EXPECT_FALSE(s.pick.set);
  }
}

TEST_F(ListGestureTest, EnterSubmitsOrAsksForAnEdit) {
  f.choose(3);
  key(platform::ModNone, platform::KeyEnter);
  EXPECT_TRUE(f.owner->st->submitted || f.owner->st->pendingSubmit);
  EXPECT_FALSE(s.editAsked);
  f.owner->st->submitted = f.owner->st->pendingSubmit = false;
  s.editables = true;
  for (platform::Key k : {platform::KeyEnter, platform::KeyF2}) {
    s.editAsked = false;
    key(platform::ModNone, k);
    EXPECT_TRUE(s.editAsked);
    EXPECT_EQ(s.editKey, s.entry(3));
  }
  EXPECT_FALSE(f.owner->st->submitted || f.owner->st->pendingSubmit);
}

// A list without keys that shrank below its cursor keeps the cursor's
// index, which names no row: Down then starts at the first row, as Up does,
// where it found no row after the cursor and moved nothing.
TEST_F(ListGestureTest, ArrowsFromACursorPastTheEndStartAtTheFirstRow) {
  s.Header = [](int i) { return i == 0; };
  int selected = -1;
  for (bool single : {true, false}) {
    for (platform::Key k : {platform::KeyArrowDown, platform::KeyArrowUp}) {
      SCOPED_TRACE(single ? "single" : "multiple");
      s.Selected = single ? &selected : nullptr;
      s.Selection = single ? nullptr : &sel;
      f.n = 10;
      f.choose(8);
      f.n = 4;
      key(platform::ModNone, k);
      EXPECT_EQ(s.cursor(), 1) << (k == platform::KeyArrowDown ? "Down" : "Up");
    }
  }
}

TEST_F(ListGestureTest, ExtendToActsAsAShiftClick) {
  f.choose(2);
  sel.keys.insert(8);
  s.ExtendTo(5);
  EXPECT_EQ(sel.keys, (std::set<uint64_t>{2, 3, 4, 5, 8}));
  s.ExtendTo(10);  // past the rows: nothing
  s.ExtendTo(-1);
  EXPECT_EQ(s.cursor(), 5);
}

TEST_F(ListGestureTest, CellBlockQueries) {
  table();
  s.Cells = ColumnRange{.Cursor = "a", .Anchor = "c"};
  sel.keys = {2};
  EXPECT_EQ(s.block(), std::make_pair(1, 3));
  EXPECT_EQ(s.SelectedColumns(), (std::vector<std::string>{"a", "b", "c"}));
  struct {
    int row, col;
    bool selected;
  } cases[] = {{2, 2, true}, {2, 0, false}, {3, 2, false}, {2, 9, false}, {-1, 2, false}};
  for (const auto& c : cases) EXPECT_EQ(s.CellSelected(c.row, c.col), c.selected) << c.col;
  s.Cells.All = true;
  EXPECT_TRUE(s.CellSelected(2, 0));
  s.Cells = ColumnRange{.Cursor = "a", .Anchor = "zz"};
  EXPECT_TRUE(s.SelectedColumns().empty());
  s.CellSelect = false;
  EXPECT_TRUE(s.CellSelected(2, 9));  // whole rows outside cell mode
}

TEST_F(ListGestureTest, ColumnKeys) {
  table();
  placeAll();
  f.choose(2);
  s.Cells = ColumnRange{.Cursor = "a", .Anchor = "a"};
  struct {
    platform::Modifiers mods;
    platform::Key key;
    ColumnRange cells;
  } steps[] = {
      {platform::ModShift, platform::KeyArrowRight, {.Cursor = "b", .Anchor = "a"}},
      {platform::ModNone, platform::KeyArrowRight, {.Cursor = "c", .Anchor = "c"}},
      {platform::ModShift, platform::KeyArrowLeft, {.Cursor = "b", .Anchor = "c"}},
      {platform::ModSuper, platform::KeyA, {.Cursor = "b", .Anchor = "c", .All = true}},
      {platform::ModNone, platform::KeyArrowDown, {.Cursor = "b", .Anchor = "b"}},
  };
  for (const auto& st : steps) {
    key(st.mods, st.key);
    EXPECT_EQ(s.Cells, st.cells) << int(st.key);
  }
  // Right at the last column stays there and collapses the rows.
  s.Cells = ColumnRange{.Cursor = "c", .Anchor = "a"};
  sel.keys = {2, 3, 4};
  s.lead = 3;
  key(platform::ModNone, platform::KeyArrowRight);
  EXPECT_EQ(s.Cells, (ColumnRange{.Cursor = "c", .Anchor = "c"}));
  EXPECT_EQ(sel.keys, (std::set<uint64_t>{3}));
}

TEST_F(ListGestureTest, ARevealedColumnScrollsTheTable) {
  table();
  box_->flags |= kFlagScrollX;
  box_->contentW = 600;
  rt.lookState(2003).first->x = 420;  // column c ends 70 points past the edge
  rt.consumed = false;
  f.revealColumn(3);
  EXPECT_DOUBLE_EQ(box_->scrollX, 70);
  EXPECT_TRUE(rt.consumed);
}

TEST_F(ListGestureTest, PressDragsOverColumns) {
  table();
  placeAll();
  // From b onto the row headers: the block ends at a, nearest towards b.
  state* p = press(2, platform::ModNone, 110);
  pointAt(10, 50);
  f.dragSelect(p);
  EXPECT_EQ(s.Cells, (ColumnRange{.Cursor = "a", .Anchor = "b"}));
  // A Shift-press-drag keeps the anchor column as its origin.
  s.dragSel = {};
  s.Cells = ColumnRange{.Cursor = "a", .Anchor = "c"};
  p = press(2, platform::ModShift, 60);
  pointAt(110, 50);
  f.dragSelect(p);
  EXPECT_EQ(s.Cells, (ColumnRange{.Cursor = "b", .Anchor = "c"}));
  // A press on the row headers selects every column.
  s.dragSel = {};
  p = press(4, platform::ModNone, 10);
  f.dragSelect(p);
  EXPECT_TRUE(s.Cells.All);
}

// The cell click and hit test a list uses unless a table view brings its
// own: a click takes the column under the pointer as the range; a point of a
// chosen row is chosen only inside the block.
TEST_F(ListGestureTest, ACellClickTakesItsColumnAndHitsFollowTheBlock) {
  table();
  sel.keys = {2};
  s.Cells = ColumnRange{.Cursor = "a", .Anchor = "c"};
  clickCell(f, 2, 110, 50);
  EXPECT_EQ(s.Cells, (ColumnRange{.Cursor = "b", .Anchor = "b"}));
  clickCell(f, 2, 10, 50);  // the row headers: every column
  EXPECT_TRUE(s.Cells.All);

  s.Cells = ColumnRange{.Cursor = "a", .Anchor = "b"};
  struct {
    float x;
    bool hit;
  } cases[] = {{60, true}, {110, true}, {160, false}, {10, false}, {400, false}};
  for (const auto& c : cases) EXPECT_EQ(cellHit(f, 2, c.x, 50), c.hit) << c.x;
  s.Cells.All = true;
  EXPECT_TRUE(cellHit(f, 2, 10, 50));

  // Without header cells no column is under any point: the row decides.
  s.SetColumns({});
  EXPECT_TRUE(cellHit(f, 2, 160, 50));
  clickCell(f, 2, 160, 50);
  EXPECT_TRUE(s.Cells.All);
}

}  // namespace
}  // namespace orvo::ui
