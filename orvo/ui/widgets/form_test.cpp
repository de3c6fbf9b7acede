/*
 * Checks the form helpers on nodes built by the layout harness, without a window or input events.
 * The tests call a helper and then read the node's fields directly. The theme tests depend on
 * order: the pass theme is set before the boxes are styled, and one subtree is styled only after
 * its build has ended, when the pass theme has already changed back.
 */
#include "orvo/ui/widgets/form.h"

#include <gtest/gtest.h>

#include <memory>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {
namespace {

class FormTest : public ::testing::Test, public layoutHarness {
 protected:
  // Opens the build before each test, so the bodies can call box() at once.
  void SetUp() override { begin(); }
};

TEST_F(FormTest, DescriptionsJoinAndTheErrorComesFirst) {
  node* control = box();
  addDescription(*control, "");
  EXPECT_EQ(control->rare().description, "");
  addDescription(*control, "A");
  addDescription(*control, "B");
  EXPECT_EQ(control->rare().description, "A\nB");
  EXPECT_FALSE(control->rare().invalid);
  addError(*control, "");
  // Nothing to report must not mark the control invalid; only the real error below does.
  EXPECT_FALSE(control->rare().invalid);
  addError(*control, "E");
  EXPECT_EQ(control->rare().description, "E\nA\nB");
  EXPECT_TRUE(control->rare().invalid);
}

TEST_F(FormTest, SelectedTakesTheAccentAndDropsAGradient) {
  Theme t;
  t.Accent = Color{10, 20, 30, 255};
  t.AccentText = Color{1, 2, 3, 255};
  t.InactiveAccent = t.Accent;  // the same whether the window is active or not
  rt.setPassTheme(t);
  // Pairs of the fill before and after selection: both gradients turn solid, while solid, stripes
  // and material stay as they are.
  struct {
    uint8_t fill;
    uint8_t after;
  } cases[] = {{kFillSolid, kFillSolid},
               {kFillLinear, kFillSolid},
               {kFillRadial, kFillSolid},
               {kFillStripes, kFillStripes},
               {kFillMaterial, kFillMaterial}};
  for (const auto& c : cases) {
    node* n = box();
    n->fill = c.fill;
    setSelected(*n, true);
    EXPECT_EQ(n->checked, kChecked);
    EXPECT_EQ(n->fill, c.after) << int(c.fill);
    EXPECT_EQ(n->bg, t.Accent);
    EXPECT_EQ(n->ts.color, t.AccentText);
    EXPECT_NE(n->ts.set & kTextColor, 0u);
  }
  // A new box, so no style from the loop above can hide that switching off leaves the text colour
  // unset.
  node* off = box();
  setSelected(*off, false);
  EXPECT_EQ(off->checked, 1);
  EXPECT_EQ(off->ts.set & kTextColor, 0u);
}

TEST_F(FormTest, SelectedInASubtreeWithItsOwnThemeTakesThatTheme) {
  Theme window;
  window.Accent = window.InactiveAccent = Color{10, 20, 30, 255};
  window.AccentText = Color{1, 2, 3, 255};
  rt.windowTheme = window;
  rt.setPassTheme(window);
  auto own = std::make_shared<Theme>(window);
  own->Accent = own->InactiveAccent = Color{200, 0, 0, 255};
  own->AccentText = Color{9, 9, 9, 255};
  node* panel = box();
  panel->moreExtra().themed = own;
  node* inside = nullptr;
  Color during;
  children(panel, [&] {
    // One box without a theme lies between the panel and the inner box, so the search for a theme
    // has to climb more than one parent.
    children(box(), [&] { inside = box(); });
    during = rt.passTheme.AccentText;
  });
  EXPECT_EQ(during, own->AccentText) << "the subtree builds with its theme";
  EXPECT_EQ(rt.passTheme, window) << "and the pass's comes back after it";
  // The pass theme is the window's again here, so reading it alone would give the text colour 1,
  // 2, 3 instead of the panel's 9, 9, 9.
  setSelected(*inside, true);  // after the subtree was built
  EXPECT_EQ(inside->bg, own->Accent);
  EXPECT_EQ(inside->ts.color, own->AccentText);
  // Has no themed ancestor, so it falls back to the pass theme.
  node* outside = box();
  setSelected(*outside, true);
  EXPECT_EQ(outside->ts.color, window.AccentText);

  // A window theme set inside the subtree holds after it.
  Theme later = window;
  later.AccentText = Color{4, 5, 6, 255};
  // Leaving a themed subtree puts the earlier theme back; that must not overwrite the one set
  // meanwhile, or the old text colour 1, 2, 3 would return.
  children(panel, [&] { setTheme(rt, &later); });
  EXPECT_EQ(rt.passTheme, later);
}

TEST_F(FormTest, SplitResetOnlyOnASplit) {
  node* split = box();
  split->moreExtra().widget = "Split";
  node* other = box();
  setSplitReset(*split, 240);
  setSplitReset(*other, 240);
  // Must use the same type and key as setSplitReset to reach the same settings.
  auto* s = coreLocal<splitResetSettings>(*split->st, Key("splitReset"),
                                          [] { return splitResetSettings{}; });
  EXPECT_EQ(s->now, 240);
  EXPECT_TRUE(s->nowSet);
  EXPECT_FALSE(s->shownSet);
  // The early return comes before any settings are created, so the plain box has no locals at all.
  EXPECT_EQ(other->st->locals, nullptr);
}

}  // namespace
}  // namespace orvo::ui
