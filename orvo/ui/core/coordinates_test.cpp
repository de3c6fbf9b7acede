/*
 * Checks the conversion between element and window coordinates on one laid out and committed
 * element, including a transform without an inverse and a node without a state.
 */
#include <gtest/gtest.h>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

class Coordinates : public ::testing::Test {
 protected:
  // A 40 x 20 element at (10, 10) with the given transform, committed.
  node* commitOne(const Transform& t) {
    // Installed before the layout and commit that follow, which place the element and its
    // transform.
    h.rt.steps.transformAt = transformAt;
    h.begin(200, 200);
    node* n =
        h.box()->Width(40)->Height(20)->Margin({10, 0, 0, 10})->TransformOrigin(0, 0)->Transform(t);
    h.layout();
    h.rt.commit(h.c.root, 200, 200);
    return n;
  }
  layoutHarness h;
};

TEST_F(Coordinates, LocalAndWindowPointsThroughTheWorldTransform) {
  node* n = commitOne(Scaling(2, 3));
  EXPECT_EQ(n->LayoutBounds(), (Rect{10, 10, 40, 20}));
  // Scaling about the top left corner leaves (10, 10) fixed and gives 40 * 2 by 20 * 3.
  EXPECT_EQ(n->Bounds(), (Rect{10, 10, 80, 60}));
  // 10 + 5 * 2 = 20 and 10 + 5 * 3 = 25.
  Point w = n->LocalToWindow(5, 5);
  EXPECT_FLOAT_EQ(w.X, 20);
  EXPECT_FLOAT_EQ(w.Y, 25);
  std::optional<Point> back = n->WindowToLocal(w.X, w.Y);
  ASSERT_TRUE(back.has_value());
  EXPECT_FLOAT_EQ(back->X, 5);
  EXPECT_FLOAT_EQ(back->Y, 5);
  // A drag of (4, 6) window points is (2, 2) in the element.
  scene::Vec2 moved = n->st->vector(20, 25, 4, 6);
  // A vector is only divided by the scale, 4 / 2 and 6 / 3; the element's position plays no part.
  EXPECT_FLOAT_EQ(moved.X, 2);
  EXPECT_FLOAT_EQ(moved.Y, 2);
}

TEST_F(Coordinates, ASingularTransformHasNoLocalPoints) {
  // An x scale of 0 has no inverse: WindowToLocal answers nothing, while vector and local fall
  // back to 0.
  node* n = commitOne(Scaling(0, 1));
  EXPECT_FALSE(n->WindowToLocal(10, 10).has_value());
  EXPECT_EQ(n->st->vector(10, 10, 1, 1).X, 0);
  EXPECT_EQ(n->st->local(10, 10).X, 0);
}

TEST_F(Coordinates, AnElementWithoutAStateAnswersZero) {
  node loose;
  EXPECT_EQ(loose.LayoutBounds(), Rect{});
  EXPECT_EQ(loose.LocalToWindow(3, 4).X, 0);
  EXPECT_FALSE(loose.WindowToLocal(3, 4).has_value());
}

}  // namespace
}  // namespace orvo::ui
