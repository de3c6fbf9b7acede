/*
 * Checks placement at two levels: alongTarget as plain arithmetic on one axis, and whole layouts
 * through the harness, where layout() reaches layoutAbsolute by the installed hooks. The expected
 * numbers follow from the window inset of 4 points and the sizes given in each test.
 */
#include "orvo/ui/layout/placement.h"

#include <gtest/gtest.h>

#include <limits>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

// isAutoMargin recognises this value; the test writes it straight into the margin fields.
constexpr float kAutoMargin = std::numeric_limits<float>::infinity();

TEST(AlongTarget, FlipsSlidesOrStays) {
  struct row {
    float t, tl, ft, fo, l, v;
    bool flipped;
    float at;
  };
  // In the centred row the position is 2 + 10 - 50 = -38; its mirror image is the same, so it
  // cannot flip and slides to 4. In the last row 40 overflows by 144 and the mirrored -780 by 784,
  // so 40 stays.
  const row rows[] = {
      {100, 20, 1, 0, 50, 700, false, 120},     // below the target, fits
      {650, 20, 1, 0, 100, 700, true, 550},     // below overflows: flips above
      {2, 20, 0.5f, 0.5f, 100, 700, false, 4},  // centred, slid in from the top
      {690, 20, 1, 0, 100, 700, true, 590},     // edge to edge only flips
      {20, 20, 1, 0, 800, 700, false, 40},      // too large both ways: no slide, no flip
  };
  for (const row& r : rows) {
    auto [flipped, at] = alongTarget(r.t, r.tl, r.ft, r.fo, r.l, 0, r.v);
    EXPECT_EQ(flipped, r.flipped) << r.t;
    EXPECT_FLOAT_EQ(at, r.at) << r.t;
  }
}

class Placement : public ::testing::Test {
 protected:
  // begin and layout do not install the hooks themselves; without this the absolute children would
  // not be placed.
  void SetUp() override { installPlacement(h.rt.hooks); }
  layoutHarness h;
};

TEST_F(Placement, InsetPositionedChildren) {
  h.begin(800, 600);
  node *stretched = nullptr, *right = nullptr, *centred = nullptr, *rtl = nullptr,
       *bottom = nullptr;
  node* panel = h.box()->Width(300)->Height(200);
  h.children(panel, [&] {
    // Width is 300 less insets of 10 and margins of 5 on both sides, 270; x is 10 + 5.
    stretched = h.box()->Absolute()->Left(10)->Right(10)->Margin({0, 5, 0, 5})->Height(10);
    right = h.box()->Absolute()->Right(20)->Width(100)->Height(10);
    centred = h.box()->Absolute()->Left(0)->Right(0)->Width(100)->Height(10);
    // The free 200 points are split evenly between the two auto margins, so x is 100.
    centred->margin[1] = centred->margin[3] = kAutoMargin;
    rtl = h.box()->Absolute()->Left(10)->Right(10)->Width(100)->Height(10);
    rtl->dir = kDirRTL | kDirExplicit;
    // No top inset, so y is 200 - 10 - 30 = 160.
    bottom = h.box()->Absolute()->Bottom(10)->Height(30)->Width(10);
  });
  h.layout();
  EXPECT_FLOAT_EQ(stretched->w, 270);
  EXPECT_FLOAT_EQ(stretched->x, 15);
  EXPECT_FLOAT_EQ(right->x, 180);
  EXPECT_FLOAT_EQ(centred->x, 100);
  EXPECT_FLOAT_EQ(rtl->x, 190);
  EXPECT_FLOAT_EQ(bottom->y, 160);
}

TEST_F(Placement, MenuFlipsAboveItsButton) {
  h.begin(800, 600);
  node* button = nullptr;
  node* menu = nullptr;
  node* root = h.box()->Width(800)->Height(600);
  h.children(root, [&] {
    node* spacer = h.box()->Height(560);
    (void)spacer;
    button = h.box()->Width(80)->Height(20);
    menu = h.box()->Width(120)->Height(100);
    // Below the button the menu would span 580 to 680 and pass the limit of 596 by 84; above it
    // starts at 460 and fits.
    menu->AttachTo(button, 6, 0);  // below the button, left edges together
  });
  h.layout();
  EXPECT_EQ(menu->placed, packAttachment(0, 6));
  EXPECT_FLOAT_EQ(menu->y, 560 - 100);
  EXPECT_FLOAT_EQ(menu->x, 4);  // left edges together would touch the window edge: slid in
}

TEST_F(Placement, TooltipSlidesDownAndRTLStartIsRight) {
  h.begin(800, 600);
  node* target = nullptr;
  node* tip = nullptr;
  node* root = h.box()->Width(800)->Height(600);
  h.children(root, [&] {
    target = h.box()->Width(40)->Height(10);
    tip = h.box()->Width(50)->Height(60);
    // Centring gives y = 5 - 30 = -25, which slides to 4. The horizontal axis is edge to edge and
    // fits at 40.
    tip->AttachTo(target, 5, 3);  // right of the target, centred vertically
  });
  h.layout();
  EXPECT_FLOAT_EQ(tip->x, 40);
  EXPECT_FLOAT_EQ(tip->y, 4);
  node rtlNode;
  rtlNode.dir = kDirRTL;
  // Under right-to-left the target fraction of this start anchor resolves to x = 1, the right
  // side.
  rtlNode.attach = packAttachment(9, 0);
  std::array<float, 4> f = attachFractions(rtlNode);
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[1], 0);
}

TEST_F(Placement, ScrollingPopupIsCappedByTheRoomAroundItsTarget) {
  h.begin(800, 700);
  node* popup = nullptr;
  node* root = h.box()->Width(800)->Height(700);
  h.children(root, [&] {
    h.box()->Height(500);
    node* target = h.box()->Width(80)->Height(20);
    popup = h.box()->Width(120)->Height(900)->Margin({3, 0, 2, 0});
    // The cap in attachToTarget applies only to popups with this flag.
    popup->flags |= kFlagScrollY;
    popup->AttachTo(target, 6, 0);  // below the target, edge to edge
  });
  h.layout();
  // The larger room is the 500 points above the target: less 4, less the
  // vertical margins.
  EXPECT_FLOAT_EQ(popup->h, 500 - 4 - 5);
}

TEST_F(Placement, HiddenTargetHidesThePopup) {
  h.begin(800, 600);
  node* tip = nullptr;
  node* root = h.box();
  h.children(root, [&] {
    // The target itself is hidden here; hiddenChain would also find a hidden ancestor.
    node* target = h.box()->Width(40)->Height(10)->Hidden(true);
    tip = h.box()->Width(50)->Height(60);
    tip->AttachTo(target, 7, 1);
  });
  h.layout();
  EXPECT_TRUE(tip->hidden);
}

}  // namespace
}  // namespace orvo::ui
