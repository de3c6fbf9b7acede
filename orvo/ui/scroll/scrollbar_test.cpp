#include "orvo/ui/scroll/scrollbar.h"

#include <gtest/gtest.h>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

TEST(ScrollbarValue, ThumbOffsetAndVisibility) {
  struct showCase {
    float content;
    bool scrolls;
  };
  for (const showCase& c : {showCase{100.4f, false}, showCase{100.6f, true}}) {
    EXPECT_EQ((Scrollbar{{0, 0, 10, 100}, false, 100, c.content, 0}.Scrolls()), c.scrolls)
        << c.content;
  }
  // A long content gets the shortest thumb; it travels the rest of the
  // track less the two end gaps.
  Scrollbar bar{{0, 0, 10, 100}, false, 100, 10000, 0};
  EXPECT_EQ(bar.Thumb(), (std::pair<float, float>{2, 24}));
  bar.Offset = 9900;
  EXPECT_EQ(bar.Thumb(), (std::pair<float, float>{74, 24}));
  EXPECT_EQ(bar.thumbRect(6), (scene::Rect{1, 74, 6, 24}));
  EXPECT_EQ(bar.OffsetAt(-50), 0);
  EXPECT_EQ(bar.OffsetAt(500), 9900);
  EXPECT_FLOAT_EQ(bar.OffsetAt(2 + 36), 4950);
}

TEST(ScrollbarGeometry, CornerRightToLeftAndThumbSize) {
  constexpr uint32_t kBoth = kFlagScrollX | kFlagScrollY;
  scene::Rect box{0, 0, 200, 100};
  barGeometry one = scrollBars(kFlagScrollY, false, box, 200, 400, 0, 0, 6, {});
  barGeometry both = scrollBars(kBoth, false, box, 400, 400, 0, 0, 6, {});
  ASSERT_TRUE(one.vertical.shows);
  EXPECT_FALSE(one.horizontal.shows);
  EXPECT_EQ(one.vertical.track, (scene::Rect{188, 0, 12, 100}));
  EXPECT_EQ(one.vertical.thumb, (scene::Rect{191, 2, 6, 24}));  // 100 x 96 / 400 = 24
  // Both bars leave the corner: each track is 6 + 3 points shorter.
  EXPECT_EQ(both.vertical.track.H, 91);
  EXPECT_EQ(both.horizontal.track.W, 191);

  // Right to left: the vertical bar runs along the left edge and an
  // unscrolled horizontal thumb sits at the right end of its track.
  barGeometry rtl = scrollBars(kBoth, true, box, 400, 400, 0, 0, 6, {1, 2, 3, 4});
  EXPECT_EQ(rtl.vertical.track.X, 4);
  EXPECT_EQ(rtl.vertical.thumb.X, 7);
  const scene::Rect& track = rtl.horizontal.track;
  const scene::Rect& thumb = rtl.horizontal.thumb;
  EXPECT_EQ(track.X, 4 + 9);
  EXPECT_FLOAT_EQ(thumb.X + thumb.W, track.X + track.W - 2);
}

class ElementBars : public ::testing::Test {
 protected:
  // A 100 x 100 scrolling panel over 400 points of content, painted.
  node* paintPanel(const std::function<void(node*)>& setup) {
    h.rt.steps.transformAt = transformAt;
    h.rt.paintLook.Scrollbar = Color{0, 0, 0, 128};
    h.begin(300, 300);
    node* panel = h.box()->Width(100)->Height(100);
    panel->flags |= kFlagScrollY;
    h.children(panel, [&] { h.box()->Height(400); });
    setup(panel);
    h.layout();
    h.rt.commit(h.c.root, 300, 300);
    paint(h.rt, h.c.root, 300, 300, 1);
    return panel;
  }
  layoutHarness h;
};

TEST_F(ElementBars, ShownWhenHoveredKeptOrDragged) {
  struct barCase {
    const char* name;
    std::function<void(node*)> setup;
    bool shown;
  };
  const barCase cases[] = {
      {"idle", [](node*) {}, false},
      {"hovered", [&](node* n) { h.rt.hover = {n->id}; }, true},
      {"kept", [](node* n) { n->KeepScrollbars(true); }, true},
      {"kept but hidden", [](node* n) { n->KeepScrollbars(true)->Scrollbars(false); }, false},
      // Another element's settings apply, and this one's own are ignored.
      {"kept by the element it follows",
       [&](node* n) {
         n->Scrollbars(false);
         n->moreExtra().barsFrom = h.box()->KeepScrollbars(true);
       },
       true},
      {"hidden by the element it follows",
       [&](node* n) {
         h.rt.hover = {n->id};
         n->moreExtra().barsFrom = h.box()->Scrollbars(false);
       },
       false},
  };
  for (const barCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.rt.hover.clear();
    node* panel = paintPanel(c.setup);
    EXPECT_EQ(panel->st->barsShown, c.shown);
    // The thumb is the last op: a pill of the theme's colour.
    const scene::Op& last = h.rt.scene.Ops.back();
    bool thumb = last.Color == scene::Color{0, 0, 0, 128};
    EXPECT_EQ(thumb, c.shown);
    if (thumb) {
      EXPECT_EQ(last.Rect, (scene::Rect{91, 2, 6, 24}));
    }
    // The pointer finds the bar only where it was painted.
    EXPECT_EQ(onScrollbar(*panel->st, 95, 10), c.shown);
    EXPECT_FALSE(onScrollbar(*panel->st, 50, 10));
  }
}

TEST_F(ElementBars, ADraggedThumbKeepsItsSizeWhileContentGrows) {
  node* panel = paintPanel([&](node* n) {
    h.rt.scrollDrag = n->st;
    h.rt.dragContentW = 100;
    h.rt.dragContentH = 200;  // the content was half as long when the drag began
  });
  h.rt.scrollDrag = nullptr;
  const scene::Op& thumb = h.rt.scene.Ops.back();
  // Thumb for 100 of 200: 48 long; active, it grows 2 points inwards and
  // rounds one point more.
  EXPECT_EQ(thumb.Rect, (scene::Rect{89, 2, 8, 48}));
  EXPECT_FLOAT_EQ(thumb.Radii[0], 4);
  EXPECT_TRUE(panel->st->barsShown);
}

}  // namespace
}  // namespace orvo::ui
