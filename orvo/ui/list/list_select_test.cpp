/*
 * Drives the selection methods of a listFrame directly, without building rows. The fixture opens a
 * harness pass, uses one box as both scroll container and owner, and points the frame at a
 * ListState with ten rows. Each test binds Selection or Selected, then checks the chosen keys, the
 * cursor or the returned row. No Key function is set, so keys equal row indexes.
 */
#include <gtest/gtest.h>

#include <set>

#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/list/list_test_support.h"

namespace orvo::ui {
namespace {

// A list frame over n rows in a harness pass, its owner holding a state.
class ListSelectTest : public ::testing::Test, public layoutHarness {
 protected:
  void SetUp() override {
    rt.inFrame = true;
    begin();
    node* o = box();
    f.c = &c;
    f.e = f.owner = o;
    f.s = &s;
    f.n = 10;
  }
  void TearDown() override { rt.inFrame = false; }
  std::set<uint64_t> chosen() const { return sel.keys; }

  ListState s;
  keySet sel;
  listFrame f;
};

TEST_F(ListSelectTest, ClicksShiftClicksAndCommandClicks) {
  s.Selection = &sel;
  using platform::ModShift;
  using platform::ModSuper;
  // The steps share one state, so their order matters. Toggling 8 moves the pivot there, which is
  // why Shift on 6 adds 6 to 8 and leaves 2 and 3 alone. The last step shrinks that range to row
  // 8, as Shift outranks Super.
  struct {
    int row;
    platform::Modifiers mods;
    std::set<uint64_t> selected;
  } steps[] = {
      {2, platform::ModNone, {2}},
      {5, ModShift, {2, 3, 4, 5}},
      {3, ModShift, {2, 3}},
      {8, ModSuper, {2, 3, 8}},
      {6, ModShift, {2, 3, 6, 7, 8}},
      {8, static_cast<platform::Modifiers>(ModShift | ModSuper), {2, 3, 8}},
  };
  for (const auto& st : steps) {
    // Cleared so that each click has to set it anew.
    rt.consumed = false;
    f.click(st.row, st.mods);
    EXPECT_EQ(chosen(), st.selected) << "click " << st.row;
    EXPECT_EQ(s.cursor(), st.row);
    EXPECT_TRUE(rt.consumed);
    EXPECT_TRUE(s.req.near);  // the cursor scrolls into view
  }
  EXPECT_TRUE(f.owner->st->changed);
}

TEST_F(ListSelectTest, SingleModeChoosesTheRowOnly) {
  int selected = -1;
  s.Selected = &selected;
  f.click(4, platform::ModShift);
  EXPECT_EQ(selected, 4);
  EXPECT_TRUE(f.owner->st->changed);
}

TEST_F(ListSelectTest, KeyTargetsSkipHeaders) {
  s.Selection = &sel;
  s.Header = [](int i) { return i == 0 || i == 5; };
  EXPECT_EQ(f.step(-1, 1), 1);  // Down without a cursor: the first selectable row
  EXPECT_EQ(f.step(4, 1), 6);
  EXPECT_EQ(f.step(6, -1), 4);
  EXPECT_EQ(f.step(1, -1), -1);  // Up on the first selectable row: none
  EXPECT_EQ(f.step(10, -1), 9);  // End
  f.chooseAll();
  EXPECT_EQ(chosen(), (std::set<uint64_t>{1, 2, 3, 4, 6, 7, 8, 9}));
}

TEST_F(ListSelectTest, PageDownGoesToTheLastVisibleRowThenAViewportOn) {
  s.Selection = &sel;
  f.n = 100;
  s.heights.resize(100);
  s.heights.def = 20;
  s.laidOut = true;
  s.first = 10;
  s.last = 24;
  f.e->st->h = 300;
  f.choose(15);
  int target = f.page(1);
  EXPECT_EQ(target, 24);
  f.choose(target);
  // Row 24 starts at 24 * 20 = 480; adding 300 gives 780, the top of row 39.
  EXPECT_EQ(f.page(1), 39);  // 300 points below row 24
  // page only returns a target, so the cursor is still on 24 and Page Up goes to the first visible
  // row.
  EXPECT_EQ(f.page(-1), 10);
}

TEST_F(ListSelectTest, TypeAheadCyclesByRepeatedLetterAndMatchesPrefixes) {
  const char* labels[] = {"Apple", "Banana", "Berry", "Blue"};
  s.Label = [&](int i) { return std::string(labels[i]); };
  int selected = 0;
  s.Selected = &selected;
  f.n = 4;
  // Each choose moves the cursor, so the next search starts one row further on.
  for (const char* typed : {"b", "bb", "bbb"}) {
    int row = f.typed(typed);
    f.choose(row);
  }
  EXPECT_EQ(selected, 3);  // Banana, Berry, Blue in turn
  selected = 0;
  EXPECT_EQ(f.typed("be"), 2);
  EXPECT_EQ(f.typed("BLU"), 3);  // case folded
  EXPECT_EQ(f.typed("c"), -1);
}

}  // namespace
}  // namespace orvo::ui
