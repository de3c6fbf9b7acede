/*
 * Builds small element trees and checks the sizes, flags and lists that the layout steps leave on
 * them. The toolbar, column and form records live in the test body, are attached to an element
 * through more(), and take effect either by a direct call or when layout() reaches that element.
 * Two further tests cover form controls: how a label names, focuses and clicks its control, and
 * which colour an input's border takes. Those read and reset the focus, hover and click state in
 * rt, which the cases of one test share.
 */
#include "orvo/ui/layout/layout_extras.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/widgets/form.h"

namespace orvo::ui {
namespace {

class LayoutExtrasTest : public ::testing::Test, public layoutHarness {
 protected:
  void SetUp() override { begin(); }

  // A clickable toolbar button w points wide.
  node* button(float w, const char* label = "") {
    node* b = box()->Width(w)->Height(20);
    // The press target flag makes appendToolbarItems treat the button as a single entry instead of
    // descending into its children.
    b->flags |= kFlagPressTarget;
    b->moreExtra().label = label;
    return b;
  }
  // A box whose max-content width is w (a child of that width).
  node* measured(float w) {
    // The width sits on the child because tableFit::apply clears the cell's own width before it
    // measures; set on the outer box, it would be lost.
    return children(box(), [&] { box()->Width(w)->Height(10); });
  }
};

TEST_F(LayoutExtrasTest, ToolbarItemsOverflowFromTheFirstThatDoesNotFit) {
  std::vector<toolbarItem> entries;
  node* bar = nullptr;
  node* items[3] = {};
  node* more = nullptr;
  children(box(), [&] {
    bar = box()->Row()->GapX(8)->Width(100);
    bar->more().overflow = &entries;
    children(bar, [&] {
      for (auto*& item : items) item = button(40, "item");
      more = button(24);
    });
  });
  // The order of the cases matters, as all run on the same toolbar: the narrow one collapses two
  // items, and the last passes only if they are shown again and the entry list is emptied.
  struct {
    float width;
    bool shown[3];
    bool button;
    size_t entries;
  } cases[] = {
      {136, {true, true, true}, false, 0},     // 40 + 8 + 40 + 8 + 40 = 136
      {100, {true, false, false}, true, 2},    // 88 > 100 - 24 - 8 + 0.5
      {136.5f, {true, true, true}, false, 0},  // restored again
  };
  for (const auto& c : cases) {
    layoutToolbar(*bar, c.width);
    for (int i = 0; i < 3; i++) EXPECT_EQ(!items[i]->hidden, c.shown[i]) << c.width << " " << i;
    EXPECT_EQ(!more->hidden, c.button) << c.width;
    EXPECT_EQ(entries.size(), c.entries) << c.width;
  }
  // Three items of 40 and two gaps of 8 make 136; a visible button would add another 32.
  EXPECT_EQ(contentWidth(*bar, /*max=*/true), 136);  // the overflow button is left out
  // The layout pass runs it: at 100 points the button follows the first item.
  layout();
  EXPECT_TRUE(items[1]->hidden);
  // The first item's 40 plus one gap of 8 gives 48, so collapsed items take up neither width nor
  // gaps.
  EXPECT_FLOAT_EQ(more->x - items[0]->x, 48);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, items[1]->id);
}

TEST_F(LayoutExtrasTest, OverflowEntriesAndTheirGroups) {
  node* bar = box()->Row();
  node *a = nullptr, *b1 = nullptr, *b2 = nullptr, *cut = nullptr, *toggle = nullptr;
  children(bar, [&] {
    a = button(10, "A");
    node* group = box();
    // The flag is set on the group alone, so its buttons can only come out disabled through the
    // walk up their ancestors.
    group->flags |= kFlagDisabled;
    children(group, [&] {
      b1 = button(10, "B1");
      b2 = button(10, "B2");
    });
    // The empty label forces the fallback to the text shown inside the button.
    cut = children(button(10), [&] { text("Cut"); });
    toggle = button(10, "Wrap");
    toggle->flags |= kFlagToggle;
    toggle->checked = kChecked;
  });
  std::vector<toolbarItem> entries;
  appendToolbarItems(entries, *bar);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[1].id, b1->id);
  EXPECT_TRUE(entries[1].disabled && entries[2].disabled);
  EXPECT_FALSE(entries[0].disabled);
  EXPECT_EQ(entries[3].label, "Cut");  // its shown text
  EXPECT_TRUE(entries[4].toggle && entries[4].checked);

  // All overflowing: the two-button item starts a group, and so does the
  // item after it.
  std::vector<toolbarItem> overflow;
  bar->more().overflow = &overflow;
  // Added last, this button takes the role of the overflow button and so yields no entry of its
  // own.
  children(bar, [&] { button(24); });
  // A width of 1 less the button's 24 puts the limit below zero, so not even the first item stays.
  layoutToolbar(*bar, 1);
  ASSERT_EQ(overflow.size(), 5u);
  // A adds one entry; the box adds B1 and B2, so B1 starts a group; Cut follows a multiple item
  // and starts another; the last button follows a single one and does not.
  bool groups[] = {false, true, false, true, false};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(overflow[i].startsGroup, groups[i]) << i;
  EXPECT_EQ(overflow[2].id, b2->id);
  EXPECT_EQ(overflow[4].id, toggle->id);
  EXPECT_NE(cut, nullptr);
}

TEST_F(LayoutExtrasTest, ColumnFitWritesTheWidestIntoAFreshTable) {
  TableLayout columns;
  auto shared = std::make_shared<std::unordered_map<std::string, float>>();
  (*shared)["other"] = 5;
  columns.Widths = shared;
  tableDrag drag{.fit = "name"};
  tableFit fit{.layout = &columns, .drag = &drag};
  fit.id = "name";
  node* table = box();
  children(table, [&] {
    // The widest cell is in the middle, so taking the first or last width would fail. Grow(1) is
    // there to be reset to 0 by the fit.
    for (float w : {80.0f, 120.0f, 95.0f}) {
      node* row = box()->Row();
      children(row, [&] { fit.cells.push_back(measured(w)->Grow(1)); });
    }
  });
  table->more().colFit = &fit;
  layout();
  for (node* cell : fit.cells) EXPECT_FLOAT_EQ(cell->w, 120);
  EXPECT_EQ(fit.cells[0]->grow, 0);
  EXPECT_EQ(shared->size(), 1u);  // the application's table is left alone
  // The pointer must change as well as the contents: the new map carries "other" over and adds
  // "name", while the old one keeps its single entry.
  ASSERT_NE(columns.Widths, shared);
  EXPECT_EQ(columns.Widths->at("name"), 120);
  EXPECT_EQ(columns.Widths->at("other"), 5);
  EXPECT_EQ(drag.fit, "");
  // Without cells the widest stays at its initial 0, which is still recorded; the missing drag is
  // skipped.
  tableFit empty{.id = "none", .layout = &columns};
  empty.apply();
  EXPECT_EQ(columns.Widths->at("none"), 0);
}

TEST_F(LayoutExtrasTest, LabelsFocusAndToggleUsableControls) {
  node* radios = box();
  node *first = nullptr, *chosen = nullptr;
  children(radios, [&] {
    first = box();
    chosen = box();
  });
  first->flags |= kFlagFocusable;
  chosen->flags |= kFlagFocusable;
  chosen->checked = kChecked;
  node* checkbox = box();
  checkbox->flags |= kFlagFocusable | kFlagToggle;
  node* off = box();
  off->flags |= kFlagFocusable | kFlagToggle | kFlagDisabled;
  struct {
    node* control;
    uint64_t focused;
    bool queued;
  } cases[] = {
      {radios, chosen->id, false},     // the checked radio, not the first
      {checkbox, checkbox->id, true},  // focused and clicked
      {off, 0, false},                 // a disabled control ignores its label
  };
  for (const auto& c : cases) {
    rt.focused = 0;
    rt.clickLater.clear();
    node* label = box();
    // Stands in for a click on the label, which labelledBy passes on to the control as focus and,
    // for the checkbox, a queued click.
    label->st->clicks = 1;
    labelledBy(c.control, label);
    // Naming does not depend on focus: the disabled control still gets its label, and for the
    // radios the name goes to the group, not to the chosen one.
    EXPECT_EQ(c.control->rare().nameFrom, label);
    EXPECT_TRUE(c.control->rare().labelledBy);
    EXPECT_NE(label->flags & kFlagPressTarget, 0u);
    EXPECT_EQ(rt.focused, c.focused);
    EXPECT_EQ(!rt.clickLater.empty(), c.queued);
  }
  // Focus forwarding names the element that takes focus.
  node* outer = box();
  outer->moreExtra().focusTo = checkbox;
  node* label = box();
  // Removes the name given by the loop above, so the check below sees only what this call sets.
  checkbox->more().nameFrom = nullptr;
  labelledBy(outer, label);
  EXPECT_EQ(checkbox->rare().nameFrom, label);
  EXPECT_EQ(outer->rare().nameFrom, nullptr);
  labelledBy(label, label);  // the same element: nothing
  EXPECT_EQ(label->rare().nameFrom, nullptr);
  EXPECT_EQ(focusIn(*box()), nullptr);
}

TEST_F(LayoutExtrasTest, InputBorderDangerWinsOverFocusAndHover) {
  Theme t;
  t.Danger = Color{200, 0, 0, 255};
  t.Accent = Color{0, 0, 200, 255};
  t.Border = Color{100, 100, 100, 255};
  t.Text = Color{0, 0, 0, 255};
  Color set{1, 2, 3, 255};
  // Each case drops the strongest remaining condition, so the expected colours spell out the order
  // of precedence: invalid, focused, hovered, then the colour already set.
  struct {
    bool invalid, focused, hovered;
    Color border;
  } cases[] = {
      {true, true, true, t.Danger},
      {false, true, true, t.Accent},
      {false, false, true, t.Border.Mix(t.Text, 0.25f)},
      {false, false, false, set},
  };
  for (const auto& c : cases) {
    node* control = box();
    control->more().invalid = c.invalid;
    rt.focused = c.focused ? control->id : 0;
    rt.hover.clear();
    if (c.hovered) rt.hover.push_back(control->id);
    control->borderC = set;
    inputBorder(t, *control, *control);
    EXPECT_EQ(control->borderC, c.border) << c.invalid << c.focused << c.hovered;
  }
}

TEST_F(LayoutExtrasTest, FormLabelsTakeTheWidestShownWidth) {
  formLabels form;
  node* f = box();
  f->more().form = &form;
  children(f, [&] {
    for (float w : {40.0f, 72.0f, 55.0f, 100.0f}) {
      node* row = box()->Row();
      children(row, [&] { form.labels.push_back(measured(w)); });
    }
  });
  // The row is hidden, not the label itself, so visibility has to be judged through the parent.
  // Counting this label would give 100 instead of 72.
  form.labels[3]->parent->hidden = true;  // a hidden label does not count
  layout();
  // All four labels receive the width, the one in the hidden row included, though it did not count
  // towards the widest.
  for (node* label : form.labels) EXPECT_FLOAT_EQ(label->width.v, 72);
  EXPECT_FLOAT_EQ(form.labels[0]->w, 72);
  EXPECT_TRUE(form.done);
}

TEST_F(LayoutExtrasTest, BaselineRowLinesUpTextsAndAnIcon) {
  node *small = nullptr, *large = nullptr, *icon = nullptr;
  node* row = box()->Row();
  row->align = kAlignStart;
  row->baselines = true;
  children(row, [&] {
    small = text("Ab")->FontSize(13);
    large = text("Ab")->FontSize(20);
    icon = box()->Width(10)->Height(10);
  });
  layout();
  ASSERT_NE(small->tl, nullptr);
  ASSERT_NE(large->tl, nullptr);
  const text::Line& a = small->tl->Lines.front();
  const text::Line& b = large->tl->Lines.front();
  float line = small->y + a.Baseline;
  // Guards the next check: with equal baselines the texts would line up without being moved.
  EXPECT_GT(b.Baseline, a.Baseline);
  EXPECT_FLOAT_EQ(large->y + b.Baseline, line);
  // The icon has no text, so its middle, 5 below its top, is what lines up. It sits half of ascent
  // minus descent above the shared baseline, using the small text's line: with 10 and 2, that is 4
  // above.
  EXPECT_FLOAT_EQ(icon->y + (a.Ascent - a.Descent) / 2 + 5, line);
  // Children are only moved down, so the topmost one stays at the row's upper edge.
  EXPECT_FLOAT_EQ(std::min({small->y, large->y, icon->y}), 0);
}

}  // namespace
}  // namespace orvo::ui
