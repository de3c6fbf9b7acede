/*
 * Checks the z-order from three sides: the list paintOrder returns, the hit regions left by a
 * commit, and the fills in the painted scene. Children are built inside a harness frame and given
 * indexes through Element, which is also what switches their parent to z-ordered painting. Orders
 * are compared as build positions, ids or fill colours.
 */
#include "orvo/ui/layout/zindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

// A child of the parent being built.
struct kid {
  int32_t z = 0;
  bool absolute = false;
  // Non-zero marks an exit ghost, and order() then sets the parent's ghosts flag, without which
  // paintOrder would not put it first.
  uint8_t leaving = 0;
};

class ZIndexTest : public ::testing::Test {
 protected:
  // Builds a parent with the given children (with exit ghosts marked when
  // any leaves) and answers their paint order as indexes into kids.
  std::vector<int> order(const std::vector<kid>& kids) {
    std::vector<int> out;
    s.frame([&] {
      node* parent = s.box();
      std::vector<node*> made;
      s.children(parent, [&] {
        for (const kid& k : kids) {
          node* n = s.box()->Height(10);
          if (k.absolute) n->Absolute();
          n->leaving = k.leaving;
          if (k.leaving != 0) parent->ghosts = true;
          Element::of(n).ZIndex(k.z);
          made.push_back(n);
        }
      });
      std::vector<node*> painted;
      // Called while the frame is still being built, so the result depends on the flags and
      // indexes alone, not on layout.
      paintOrder(*parent, painted);
      for (node* n : painted) {
        // A node's place in made equals its index in kids, since both grow together.
        out.push_back(static_cast<int>(std::find(made.begin(), made.end(), n) - made.begin()));
      }
    });
    return out;
  }

  scrollHarness s;
};

TEST_F(ZIndexTest, PaintOrderTable) {
  struct row {
    const char* name;
    std::vector<kid> kids;
    std::vector<int> want;
  };
  // In the last row the ghost, the in-flow and the absolute child share index 0 and paint as 2, 1,
  // 0; child 3 follows because index 1 outweighs those groups.
  const row rows[] = {
      {"indexes 0, -1, 2", {{0}, {-1}, {2}}, {1, 0, 2}},
      {"ties keep tree order", {{1}, {0}, {1}, {-1}}, {3, 1, 0, 2}},
      {"absolute after in-flow of the same index", {{0, true}, {0}, {-1, true}}, {2, 1, 0}},
      {"exit ghosts before both", {{0, true}, {0}, {0, false, 1}, {1}}, {2, 1, 0, 3}},
  };
  for (const row& r : rows) EXPECT_EQ(order(r.kids), r.want) << r.name;
}

TEST_F(ZIndexTest, ZeroEverywhereDoesNotSwitch) {
  s.frame([&] {
    node* parent = s.box();
    s.children(parent, [&] {
      Element::of(s.box()).ZIndex(0);
      Element::of(s.box()).ZIndex(0);
    });
    // An index of 0 leaves the parent on the ordinary paint path.
    EXPECT_FALSE(parent->zOrder);
  });
}

TEST_F(ZIndexTest, TheOverlayStaysAboveEveryIndex) {
  s.frame([&] {
    node* root = s.rt.c.root;
    // The highest index is given to an ordinary child, which sorting alone would put last.
    Element::of(s.box()).ZIndex(100);
    node* overlay = s.rt.c.overlayRoot();
    s.rt.c.add(root, overlay);
    Element::of(s.box()).ZIndex(-5);
    std::vector<node*> painted;
    paintOrder(*root, painted);
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted.back(), overlay);
  });
}

TEST_F(ZIndexTest, HitRegionsFollowThePaintOrder) {
  std::vector<uint64_t> ids;
  s.frame([&] {
    node* parent = s.box()->Height(100);
    s.children(parent, [&] {
      // Built out of order, so ids in build order differ from the expected 1, 2, 0.
      for (int z : {2, -1, 0}) {
        node* n = s.box()->Height(10);
        Element::of(n).ZIndex(z);
        ids.push_back(n->id);
      }
    });
  });
  std::vector<uint64_t> hit;
  for (const ui::hit& h : s.rt.hits) {
    // Only regions of the three children count; other elements of the frame may have added their
    // own.
    if (std::find(ids.begin(), ids.end(), h.st->id) != ids.end()) hit.push_back(h.st->id);
  }
  EXPECT_EQ(hit, (std::vector<uint64_t>{ids[1], ids[2], ids[0]}));
}

TEST_F(ZIndexTest, DividersGoBeforeTheFirstRaisedChild) {
  constexpr Color kLine = RGBA(1, 2, 3, 255);
  // The red channel tells the fills apart: 10, 20 and 30 for the children in build order, 1 for a
  // divider.
  const Color fills[] = {RGBA(10, 0, 0, 255), RGBA(20, 0, 0, 255), RGBA(30, 0, 0, 255)};
  s.frame([&] {
    node* parent = s.box()->Row()->Dividers(1, kLine);
    s.children(parent, [&] {
      int z[] = {1, -1, 0};
      for (int i = 0; i < 3; i++) {
        node* n = s.box()->Width(20)->Height(10)->Background(fills[i]);
        Element::of(n).ZIndex(z[i]);
      }
    });
  });
  // Paints the frame just built at scale 1, which records the fills in the scene in paint order.
  paint(s.rt, s.rt.c.root, s.w, s.ht, 1);
  std::vector<uint8_t> reds;
  for (const scene::Op& op : s.rt.scene.Ops) {
    if (op.Kind == scene::OpKind::kFill && op.Color.A == 255) reds.push_back(op.Color.R);
  }
  // -1 (the second child), 0 (the third), both dividers, then +1.
  EXPECT_EQ(reds, (std::vector<uint8_t>{20, 30, 1, 1, 10}));
}

}  // namespace
}  // namespace orvo::ui
