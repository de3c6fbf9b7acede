/*
 * Runs whole frames through build, layout, commit and paint, then looks for focus rings, dividers
 * and debug outlines among the scene's ops. Ops are picked out by colour, so each test depends on
 * colours that nothing else in its frame uses. The fixture sets the theme's ring colour and
 * offset, and everything is painted at scale 1, so the expected rectangles read directly as layout
 * coordinates.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/opacity_group.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

// Must differ from each other: one test checks that the element's colour has replaced the theme's.
constexpr Color kFocus{0, 122, 255, 255};
constexpr Color kLine{200, 200, 200, 255};

class Outlines : public ::testing::Test {
 protected:
  void SetUp() override {
    h.rt.steps.transformAt = transformAt;
    h.rt.paintLook.Focus = kFocus;
    h.rt.paintLook.FocusRingOffset = 1;
  }
  // Builds with fn, then lays out, commits and paints at scale 1.
  void frame(const std::function<void()>& fn) {
    h.begin(400, 300);
    fn();
    h.layout();
    h.rt.commit(h.c.root, 400, 300);
    paint(h.rt, h.c.root, 400, 300, 1);
  }
  // Matches the fill or the border colour, since a ring has its colour in the border and a divider
  // in the fill. It returns copies, which stay valid when another frame replaces the ops.
  std::vector<scene::Op> opsOfColour(Color c) {
    std::vector<scene::Op> found;
    for (const scene::Op& op : h.rt.scene.Ops) {
      if (op.Color == scene::Color{c.R, c.G, c.B, c.A} ||
          op.BorderColor == scene::Color{c.R, c.G, c.B, c.A}) {
        found.push_back(op);
      }
    }
    return found;
  }
  layoutHarness h;
};

TEST_F(Outlines, FocusRingOnlyForShownFocusInAFocusedWindow) {
  struct ringCase {
    const char* name;
    bool windowFocused;
    bool focusVisible;
    bool ringOff;
    bool drawn;
    // Whether painting marked the focus as read. That is expected even when an unfocused window
    // keeps the ring away, but not when the focus came from the pointer or the ring is off.
    bool read;
  };
  const ringCase cases[] = {
      {"shown", true, true, false, true, true},
      {"window not focused", false, true, false, false, true},
      {"focus from the pointer", true, false, false, false, false},
      {"ring switched off", true, true, true, false, false},
  };
  for (const ringCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.rt.windowFocused = c.windowFocused;
    h.rt.focusVisible = c.focusVisible;
    // The harness is shared by all cases, so a flag left from the one before would hide a missing
    // read.
    h.rt.focusRead = false;
    node* button = nullptr;
    frame([&] {
      button = h.box()->Width(40)->Height(20)->Margin({10, 0, 0, 10})->Radius({4})->Focusable();
      if (c.ringOff) button->FocusRing(false);
      // The id exists once the button is built, and focus must be in place before paint, so it is
      // set inside the build step.
      h.rt.focused = button->id;
    });
    std::vector<scene::Op> rings = opsOfColour(kFocus);
    // A fatal check, because rings[0] is read below.
    ASSERT_EQ(rings.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(h.rt.focusRead, c.read);
    if (!c.drawn) continue;
    // Width 2 at offset 1: three points outside the box, radii grown by 3.
    EXPECT_EQ(rings[0].Rect, (scene::Rect{7, 7, 46, 26}));
    EXPECT_EQ(rings[0].Border, (scene::Float4{2, 2, 2, 2}));
    EXPECT_FLOAT_EQ(rings[0].Radii[0], 7);
    // The fill is transparent, so the ring doesn't cover the button.
    EXPECT_EQ(rings[0].Color.A, 0);
  }
}

TEST_F(Outlines, ElementRingOffsetAndColourWin) {
  h.rt.windowFocused = true;
  h.rt.focusVisible = true;
  frame([&] {
    node* b =
        h.box()->Width(40)->Height(20)->Focusable()->FocusRingOffset(-2)->FocusRingColor(kLine);
    h.rt.focused = b->id;
  });
  std::vector<scene::Op> rings = opsOfColour(kLine);
  ASSERT_EQ(rings.size(), 1u);
  // With the theme's offset of 1 the ring would start at -3 and be 46 wide.
  EXPECT_EQ(rings[0].Rect, (scene::Rect{0, 0, 40, 20}));  // 2 + (-2): on the box's edge
  EXPECT_TRUE(opsOfColour(kFocus).empty());
}

TEST_F(Outlines, DividersBetweenChildrenOfALine) {
  frame([&] {
    node* row = h.box()->Row()->Width(300)->Height(20)->Gap(10)->Dividers(2, kLine);
    h.children(row, [&] {
      // With gaps of 10 the children in flow span 0 to 50, 60 to 120 and 130 to 200.
      h.box()->Width(50);
      h.box()->Width(50)->Absolute();  // out of flow: no divider
      h.box()->Width(60);
      h.box()->Width(70);
    });
  });
  std::vector<scene::Op> bars = opsOfColour(kLine);
  ASSERT_EQ(bars.size(), 2u);
  // Midway in each gap (55 and 125), 2 pixels thick, the row's full height.
  EXPECT_EQ(bars[0].Rect, (scene::Rect{54, 0, 2, 20}));
  EXPECT_EQ(bars[1].Rect, (scene::Rect{124, 0, 2, 20}));
  EXPECT_FALSE(bars[0].Continuous);
}

TEST_F(Outlines, NoDividerBetweenWrappedLines) {
  frame([&] {
    node* row = h.box()->Row()->Wrap()->Width(100)->Dividers(1, kLine);
    h.children(row, [&] {
      h.box()->Width(40)->Height(10);
      h.box()->Width(40)->Height(10);
      h.box()->Width(40)->Height(10);  // wraps onto the second line
    });
  });
  std::vector<scene::Op> bars = opsOfColour(kLine);
  ASSERT_EQ(bars.size(), 1u);
  // Two children fill 80 of the 100, and a third would need 120. The bar is centred on 40, and 40
  // - 0.5 rounds up to 40.
  EXPECT_EQ(bars[0].Rect.X, 40);
}

TEST_F(Outlines, DebugOverlayOutlinesMarginContentAndBox) {
  // The outlines overlap, which would send the faded element through a
  // group layer; painted flat, they show that they ignore its opacity.
  struct flatGroups {
    // The stages are shared beyond this test. linkGroups() runs before the copy is taken, so the
    // linked state is what gets restored, and the destructor does that even when an ASSERT leaves
    // the test early.
    flatGroups() {
      linkGroups();
      saved = stages();
      stages().groupBegin = nullptr;
      stages().groupEnd = nullptr;
    }
    ~flatGroups() { stages() = saved; }
    paintStages saved;
  } flat;
  frame([&] {
    // The margin puts the box at (10, 5), and the padding of 4 puts its content at (14, 9), 92 x
    // 42.
    node* outer = h.box()->Width(100)->Height(50)->Margin({5, 0, 0, 10})->Padding({4})->Debug();
    outer->Opacity(0.5f);
    h.children(outer, [&] { h.box()->Height(10); });
  });
  std::vector<scene::Op> margin = opsOfColour({249, 115, 22, 204});
  std::vector<scene::Op> content = opsOfColour({34, 197, 94, 204});
  std::vector<scene::Op> box = opsOfColour({59, 130, 246, 230});
  // The child has no margin, border or padding, so it adds a box outline and neither of the other
  // two.
  ASSERT_EQ(margin.size(), 1u);
  EXPECT_EQ(margin[0].Rect, (scene::Rect{0, 0, 110, 55}));
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0].Rect, (scene::Rect{14, 9, 92, 42}));
  ASSERT_EQ(box.size(), 2u);  // the element and its child
  // The child comes after its parent and, having no width of its own, spans the content's 92.
  EXPECT_EQ(box[1].Rect, (scene::Rect{14, 9, 92, 10}));
  EXPECT_FLOAT_EQ(box[0].Opacity, 1);  // outlines ignore the element's opacity
}

}  // namespace
}  // namespace orvo::ui
