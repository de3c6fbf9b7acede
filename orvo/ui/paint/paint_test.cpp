/*
 * Checks the painter in two ways: single drawing calls on a Painter with a scene of its own, and
 * whole frames whose paint step is the real paint function. Both kinds mostly run at scale 2, so
 * an expected pixel value is twice the points passed in, after rounding. The assertions read the
 * op list by index, which makes the order of the ops part of what is tested.
 */
#include "orvo/ui/paint/paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"

namespace orvo::ui {
namespace {

using scene::OpKind;

constexpr Color kPaintRed{255, 0, 0, 255};
constexpr Color kPaintBlue{0, 0, 255, 255};

// A painter over a scene of its own, for the drawing calls.
struct painterFixture : ::testing::Test {
  scene::Scene s;
  // The engine is null here, so the calls tested with this painter must work without one.
  Painter p{nullptr, s, 2};
  void SetUp() override { p.clip = {0, 0, 1000, 1000}; }
};

using PainterCalls = painterFixture;

TEST_F(PainterCalls, SnapRoundsBothEdges) {
  // Each edge is scaled and rounded by itself, and the size is their difference. Here 0.3 becomes
  // 0.6 and rounds to 1, while the right edge 0.7 becomes 1.4 and also rounds to 1, so the width
  // is 0.
  EXPECT_EQ(p.snap(0.3f, 0, 0.4f, 0), (scene::Rect{1, 0, 0, 0}));
  // The left edge 20.5 rounds to 21 and the right edge 41.5 to 42, which gives a width of 21.
  EXPECT_EQ(p.snap(10.25f, 0.75f, 10.5f, 2), (scene::Rect{21, 2, 21, 4}));
  // Adjacent boxes share their edge exactly.
  scene::Rect a = p.snap(0, 0, 10.3f, 1);
  scene::Rect b = p.snap(10.3f, 0, 10, 1);
  EXPECT_EQ(a.X + a.W, b.X);
}

// A border of 0.3 points is 0.6 pixels and is lifted to 1, and 1.6 points is 3.2 and rounds to 3,
// but a width of 0 stays 0. Radii are only scaled, so 1.3 stays a fractional 2.6.
TEST_F(PainterCalls, FillKeepsRadiiUnroundedAndBordersAtLeastOnePixel) {
  p.opacity = 0.5f;
  p.fill({1, 1, 10, 10}, 0.3f, {1.3f, 0, 2.2f, 0}, kPaintRed, kPaintBlue);
  p.Stroke({0, 0, 10, 10}, kPaintBlue, 0, 1.6f);
  p.Stroke({0, 0, 10, 10}, kPaintBlue, 0, 0);
  ASSERT_EQ(s.Ops.size(), 3u);
  const scene::Op& f = s.Ops[0];
  EXPECT_EQ(f.Kind, OpKind::kFill);
  EXPECT_TRUE(f.Continuous);
  EXPECT_EQ(f.Rect, (scene::Rect{2, 2, 20, 20}));
  EXPECT_FLOAT_EQ(f.Radii[0], 2.6f);
  EXPECT_FLOAT_EQ(f.Radii[2], 4.4f);
  EXPECT_EQ(f.Border, (scene::Float4{1, 1, 1, 1}));
  EXPECT_EQ(f.Color, (scene::Color{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(f.Opacity, 0.5f);
  EXPECT_EQ(s.Ops[1].Border, (scene::Float4{3, 3, 3, 3}));
  // A stroke is a fill op with a transparent colour, so only its border shows.
  EXPECT_EQ(s.Ops[1].Color.A, 0);
  EXPECT_EQ(s.Ops[2].Border, (scene::Float4{0, 0, 0, 0}));
}

TEST_F(PainterCalls, OpsCarryThePainterTranslationInPixels) {
  p.transform = scene::Translation(3, 4);
  p.Fill({0, 0, 5, 5}, kPaintRed, 0);
  p.Shadow({0, 0, 5, 5}, 0, 0, 0, 2, 0, kPaintRed);
  for (const scene::Op& op : s.Ops) {
    ASSERT_TRUE(op.Transform.Set);
    EXPECT_FLOAT_EQ(op.Transform.X, 6);
    EXPECT_FLOAT_EQ(op.Transform.Y, 8);
  }
}

TEST_F(PainterCalls, ShadowsGrowRadiiAndCastFromTheBox) {
  p.Shadow({10, 10, 20, 20}, 3, 1, 2, 4, -4, kPaintRed);
  p.shadow({10, 10, 20, 20}, {0, 3, 3, 3}, 0, 0, 0, 5, kPaintRed);
  ASSERT_EQ(s.Ops.size(), 2u);
  const scene::Op& a = s.Ops[0];
  EXPECT_EQ(a.Kind, OpKind::kShadow);
  EXPECT_FALSE(a.Inset);
  // The offset moves the box to 11, 12 and the spread of -4 pulls each side in by 4, to 15, 16 and
  // 12 x 12 points, which is then doubled.
  EXPECT_EQ(a.Rect, (scene::Rect{30, 32, 24, 24}));
  EXPECT_EQ(a.Radii, (scene::Radii{0, 0, 0, 0}));  // 3 - 4 stops at 0
  EXPECT_FLOAT_EQ(a.Blur, 8);
  EXPECT_EQ(a.Cast, (scene::Rect{20, 20, 40, 40}));
  // A round corner grows by the spread, 3 + 5 = 8 points or 16 pixels.
  EXPECT_EQ(s.Ops[1].Radii, (scene::Radii{0, 16, 16, 16}));  // a square corner stays square
}

TEST_F(PainterCalls, InsetShadowSitsInsideThePaddingBox) {
  p.insetShadow({0, 0, 20, 20}, {}, {1, 1, 1, 1}, 1, 0, 2, 1, kPaintRed);
  p.insetShadow({0, 0, 1, 1}, {}, {1, 1, 1, 1}, 0, 0, 0, 0, kPaintRed);  // no inner box: nothing
  ASSERT_EQ(s.Ops.size(), 1u);
  const scene::Op& op = s.Ops[0];
  EXPECT_TRUE(op.Inset);
  // The border of 1 is taken off first, leaving 18 x 18 points from 1, 1. The shadow's inner box
  // then moves by the offset of 1 and shrinks by the spread of 1 per side, to 3, 2 and 16 x 16
  // points.
  EXPECT_EQ(op.Cast, (scene::Rect{2, 2, 36, 36}));
  EXPECT_EQ(op.Rect, (scene::Rect{6, 4, 32, 32}));
}

TEST_F(PainterCalls, LinesAreAxisAligned) {
  p.Line(0, 0, 10, 10, 2, kPaintRed);  // equal spans count as horizontal
  p.Line(5, 0, 5, 10, 2, kPaintRed);
  // The thickness is centred on the line: 2 points around y 0 run from -1 to 1, or -2 to 2 in
  // pixels.
  EXPECT_EQ(s.Ops[0].Rect, (scene::Rect{0, -2, 20, 4}));
  EXPECT_EQ(s.Ops[1].Rect, (scene::Rect{8, 0, 4, 20}));
}

TEST_F(PainterCalls, ClipPushesAndPopsAroundItsFunction) {
  p.Clip({10, 10, 50, 50}, 4, [&] {
    EXPECT_EQ(p.clip, (scene::Rect{10, 10, 50, 50}));
    p.Fill({0, 0, 100, 100}, kPaintRed, 0);
  });
  EXPECT_EQ(p.clip, (scene::Rect{0, 0, 1000, 1000}));
  ASSERT_EQ(s.Ops.size(), 3u);
  EXPECT_EQ(s.Ops[0].Kind, OpKind::kPushClip);
  EXPECT_TRUE(s.Ops[0].Continuous);
  EXPECT_EQ(s.Ops[0].Radii, (scene::Radii{8, 8, 8, 8}));
  EXPECT_EQ(s.Ops[2].Kind, OpKind::kPopClip);
}

TEST_F(PainterCalls, TransformAboutAnOriginAndVisible) {
  p.Transform(Rotation(90), 10, 10, [&] {
    p.Fill({0, 0, 10, 10}, kPaintRed, 0);
    // Visible is the clip seen from inside the transform. A quarter turn about 10, 10 maps clip x
    // to 20 - x on the inner y axis, so 0 to 1000 becomes -980 to 20.
    EXPECT_EQ(p.Visible(), (scene::Rect{0, -980, 1000, 1000}));
  });
  EXPECT_FALSE(p.transform.Set);
  // The corner 0, 0 turns about 10, 10 to 20, 0 in points, which is 40, 0 in pixels.
  scene::Vec2 corner = s.Ops[0].Transform.Point(0, 0);
  EXPECT_NEAR(corner.X, 40, 1e-3);
  EXPECT_NEAR(corner.Y, 0, 1e-3);
  // A matrix of zeros cannot be inverted, so Visible falls back to the clip as it stands.
  p.transform = scene::Affine{0, 0, 0, 0, 0, 0, 0, 0, true};
  EXPECT_EQ(p.Visible(), p.clip);
}

TEST_F(PainterCalls, GradientsAndStops) {
  scene::Op op;
  op.Rect = {0, 0, 100, 50};
  LinearGradient g{kPaintRed, kPaintBlue, 45};
  p.gradient(op, g);
  // Half the gradient line is half of width * sin + height * cos, here 0.5 * 150 * 0.7071, so that
  // the line spans the box at this angle.
  float half = 0.5f * (100 * std::sin(std::numbers::pi_v<float> / 4) +
                       50 * std::cos(std::numbers::pi_v<float> / 4));
  EXPECT_NEAR(half, 53.03f, 0.01f);
  EXPECT_EQ(op.Paint, scene::PaintKind::kLinear);
  EXPECT_NEAR(op.Gradient[2] - op.Gradient[0], 2 * half * std::sin(std::numbers::pi_v<float> / 4),
              1e-3);
  // A degenerate span ends half a pixel past its start.
  op.Rect = {0, 0, 10, 10};
  p.gradient(op, LinearGradient{kPaintRed, kPaintBlue, 90, 0.5f, 0.5f});
  EXPECT_NEAR(op.Gradient[2] - op.Gradient[0], 0.5f, 1e-5);
  std::vector<GradientStop> list{{kPaintRed, 0.2f}, {kPaintRed, 0.1f}, {kPaintRed, 0.8f}};
  for (int i = 0; i < 40; i++) list.push_back({kPaintBlue, 1});
  std::array<int32_t, 2> range = p.stops(list);
  // The list holds 43 stops and is cut to 32. The second one, at 0.1, lies before its neighbour
  // and is raised to 0.2, so positions never run backwards.
  EXPECT_EQ(range[1] - range[0], 32);
  EXPECT_FLOAT_EQ(s.Stops[1].At, 0.2f);
  // A radial gradient without a radius reaches the farthest corner.
  op.Rect = {0, 0, 40, 30};
  p.radial(op, list, false, {}, 0);
  // An all-zero centre stands for the middle of the box, whose corners are sqrt(20 * 20 + 15 * 15)
  // = 25 away.
  EXPECT_FLOAT_EQ(op.Gradient[2], 25);
  // A centre that is not quite zero is taken as a fraction of the box, so this one sits at the top
  // left corner and the farthest corner is 50 away.
  p.radial(op, list, false, {0.0001f, 0}, 0);
  EXPECT_NEAR(op.Gradient[2], 50, 0.01f);
}

TEST_F(PainterCalls, ConicAndRadialFillsAndRotatedOffsets) {
  p.FillConicGradient({0, 0, 10, 20},
                      ConicGradient{{{kPaintRed, 0}, {kPaintBlue, 1}}, {}, 90, false}, 2);
  p.FillRadialGradient({0, 0, 10, 20},
                       RadialGradient{{{kPaintRed, 0}, {kPaintBlue, 1}}, {0, 0}, 5, true}, 0);
  ASSERT_EQ(s.Ops.size(), 2u);
  EXPECT_EQ(s.Ops[0].Paint, scene::PaintKind::kConicStops);
  EXPECT_EQ(s.Ops[0].Gradient[0], 10);  // centre of the 20 x 40 pixel box
  EXPECT_EQ(s.Ops[0].Gradient[1], 20);
  EXPECT_EQ(s.Ops[0].Radii, (scene::Radii{4, 4, 4, 4}));
  EXPECT_EQ(s.Ops[1].Paint, scene::PaintKind::kRadialStopsOklab);
  EXPECT_EQ(s.Ops[1].Gradient[2], 10);
  Point turned = rotate(100, 50, 90)(10, 0);
  EXPECT_NEAR(turned.X, 100, 1e-4);
  // The offset 10, 0 turns to point down, to y 60, because y grows downwards.
  EXPECT_NEAR(turned.Y, 60, 1e-4);
  EXPECT_FALSE(p.Accelerated());  // no host to ask
}

TEST_F(PainterCalls, HolesEraseAndPierceTheOpaqueBackdrop) {
  p.under.push_back({{0, 0, 100, 100}, 0});
  p.clip = {0, 0, 100, 100};
  p.Hole({50, 50, 80, 80}, {4, 4, 4, 4});
  p.Hole({500, 500, 10, 10}, {});  // outside the clip: erased but not remembered
  ASSERT_EQ(s.Ops.size(), 2u);
  EXPECT_EQ(s.Ops[0].Kind, OpKind::kHole);
  EXPECT_TRUE(s.Ops[0].Continuous);
  EXPECT_EQ(s.Ops[0].Rect, (scene::Rect{100, 100, 160, 160}));
  ASSERT_EQ(p.holes.size(), 1u);
  // The hole is remembered in points and cut to the clip, 50 to 100 instead of 50 to 130, while
  // the op above keeps its full size in pixels.
  EXPECT_EQ(p.holes[0], (scene::Rect{50, 50, 50, 50}));
  EXPECT_FALSE(p.covered({60, 60, 5, 5}));
  EXPECT_TRUE(p.covered({10, 10, 5, 5}));
}

// Paints through real frames of an engine.
class PaintPass : public frametest::frameFixture {
 protected:
  void SetUp() override {
    frametest::frameFixture::SetUp();
    // Set after the base SetUp, so that frames run by these tests end in the real paint.
    rt->steps.paint = &paint;
  }
  const std::vector<scene::Op>& ops() { return rt->scene.Ops; }
};

TEST_F(PaintPass, OpaqueRootSetsTheBackground) {
  build = [&](context& c) { c.root->Background(kPaintBlue); };
  rt->runFrame();
  EXPECT_EQ(rt->scene.Background, (scene::Color{0, 0, 255, 255}));
  EXPECT_EQ(rt->scene.Width, 800);
  build = [&](context& c) { c.root->Background(Color{0, 0, 255, 254}); };
  // Asks for another build, so that the next frame uses the new view. Its alpha of 254 is not
  // opaque, and the scene's background falls back to the default.
  rt->changed();
  rt->runFrame();
  EXPECT_EQ(rt->scene.Background, (scene::Color{}));
}

TEST_F(PaintPass, ShadowBackgroundDrawCallbacksAndBorderInOrder) {
  std::vector<int> order;
  build = [&](context& c) {
    node* root = box(c);
    c.Children(root, [&] {
      box(c)
          ->Height(40)
          ->Shadow(0, 2, 4, 0, kPaintRed)
          ->Background(kPaintBlue)
          ->Radius({6})
          ->Border(1, kPaintRed)
          ->Draw([&](Painter& p, Rect r) {
            p.Fill({r.X, r.Y, 4, 4}, kPaintRed, 0);
            p.Line(r.X, r.Y, r.X + 10, r.Y, 1, kPaintRed);
          })
          ->DrawOver([&](Painter& p, Rect r) { p.Stroke(r, kPaintRed, 0, 1); });
    });
  };
  rt->runFrame();
  ASSERT_EQ(ops().size(), 5u);
  EXPECT_EQ(ops()[0].Kind, OpKind::kShadow);
  EXPECT_EQ(ops()[1].Color, (scene::Color{0, 0, 255, 255}));  // background with its border
  EXPECT_EQ(ops()[1].Border, (scene::Float4{2, 2, 2, 2}));
  EXPECT_EQ(ops()[1].Radii, (scene::Radii{12, 12, 12, 12}));
  EXPECT_EQ(ops()[2].Rect.W, 8);  // the Draw callback's ops, in order
  EXPECT_EQ(ops()[3].Rect.H, 2);
  EXPECT_EQ(ops()[4].Color.A, 0);  // DrawOver last
}

TEST_F(PaintPass, ClippingChildrenAndTheBorderAboveThem) {
  build = [&](context& c) {
    node* panel = box(c)->Height(50)->Clip()->Border(2, kPaintRed)->Radius({10});
    c.Children(panel, [&] { box(c)->Height(200)->Background(kPaintBlue); });
  };
  rt->runFrame();
  ASSERT_EQ(ops().size(), 4u);
  EXPECT_EQ(ops()[0].Kind, OpKind::kPushClip);
  // The border of 2 points takes 4 pixels from each side, 800 - 8 and 100 - 8, and the inner
  // radius is 10 - 2 = 8 points. The border op comes after the pop, so children cannot cover it.
  EXPECT_EQ(ops()[0].Rect, (scene::Rect{4, 4, 792, 92}));  // inside the border
  EXPECT_EQ(ops()[0].Radii, (scene::Radii{16, 16, 16, 16}));
  EXPECT_EQ(ops()[1].Color, (scene::Color{0, 0, 255, 255}));
  EXPECT_EQ(ops()[2].Kind, OpKind::kPopClip);
  EXPECT_EQ(ops()[3].Border, (scene::Float4{4, 4, 4, 4}));  // drawn over the children
}

// The open axis gets a span far wider than a window, from -1000000 to 1000000. The radii drop to
// 0, as a rounded corner has no place on a side that does not clip.
TEST_F(PaintPass, OneAxisClipIsUnboundedOnTheOther) {
  node n;
  n.x = 10;
  n.y = 20;
  n.w = 30;
  n.h = 40;
  n.radius = {5, 5, 5, 5};
  n.ClipY();
  clipShape c = clipRect(n);
  EXPECT_EQ(c.r, (scene::Rect{-1000000, 20, 2000000, 40}));
  EXPECT_EQ(c.radii, (scene::Radii{0, 0, 0, 0}));
}

// Of the four children, the nearly transparent one and the one turned away with a hidden back emit
// nothing. Being disabled halves the opacity at each level, so 0.5 * 0.5 leaves 0.25 for the first
// child.
TEST_F(PaintPass, OpacityDimmingAndBackfaces) {
  build = [&](context& c) {
    node* outer = box(c)->Height(50)->Disabled(true);
    c.Children(outer, [&] {
      box(c)->Height(10)->Background(kPaintRed)->Disabled(true);
      box(c)->Height(10)->Background(kPaintRed)->Opacity(0.0005f);
      box(c)->Height(10)->Background(kPaintRed)->RotateY(180)->BackfaceHidden();
      box(c)->Height(10)->Background(kPaintRed)->RotateY(180);
    });
  };
  rt->runFrame();
  ASSERT_EQ(ops().size(), 2u);
  EXPECT_FLOAT_EQ(ops()[0].Opacity, 0.25f);  // dimmed twice: the child is disabled too
  EXPECT_FLOAT_EQ(ops()[1].Opacity, 0.5f);   // the faint sibling left the opacity alone
  EXPECT_LT(ops()[1].Transform.A, 0);        // the unculled half turn paints mirrored
}

// The absolute child is declared first and still comes last in the ops.
TEST_F(PaintPass, AbsoluteChildrenPaintAboveTheFlow) {
  build = [&](context& c) {
    node* root = box(c);
    c.Children(root, [&] {
      box(c)->Absolute()->Top(0)->Left(0)->Width(5)->Height(5)->Background(kPaintRed);
      box(c)->Height(10)->Background(kPaintBlue);
    });
  };
  rt->runFrame();
  ASSERT_EQ(ops().size(), 2u);
  EXPECT_EQ(ops()[0].Color, (scene::Color{0, 0, 255, 255}));
  EXPECT_EQ(ops()[1].Color, (scene::Color{255, 0, 0, 255}));
}

TEST(PaintInline, FragmentsCountThroughTheirTransforms) {
  scene::Scene s;
  Painter p(nullptr, s, 1);
  p.clip = {0, 0, 100, 100};
  node text;
  node link;
  node nested;
  // The tree is linked by hand, with no layout: the text has no fragments itself, so the search
  // has to go down through link to nested.
  text.first = &link;
  link.first = &nested;
  link.moreExtra().frags = {{200, 0, 20, 10}};  // outside the clip
  EXPECT_FALSE(p.inlineVisible(text));
  nested.moreExtra().frags = {{200, 0, 20, 10}};
  // The fragment starts at 200 and moves to 50, inside the 100 wide clip. With -100 it would start
  // at exactly 100, which shares an edge but no area.
  nested.world = scene::Translation(-150, 0);  // moved into view
  EXPECT_TRUE(p.inlineVisible(text));
  nested.world = scene::Translation(-100, 0);  // touches the clip's edge only
  EXPECT_FALSE(p.inlineVisible(text));
}

TEST(PaintCovered, HolesPierceOpaqueBoxes) {
  scene::Scene s;
  Painter p(nullptr, s, 1);
  p.under.push_back({{0, 0, 100, 100}, 0});
  p.holes.push_back({50, 50, 10, 10});
  // This box lies within the opaque one but overlaps the hole from 50 to 60, and a single overlap
  // is enough to uncover it. The box at 90 fails for another reason: it reaches 110, past the
  // opaque edge.
  EXPECT_FALSE(p.covered({40, 40, 20, 20}));
  EXPECT_TRUE(p.covered({0, 0, 20, 20}));
  EXPECT_FALSE(p.covered({90, 90, 20, 20}));
  EXPECT_TRUE(p.covered({5, 5, 0, 0}));
}

}  // namespace
}  // namespace orvo::ui
