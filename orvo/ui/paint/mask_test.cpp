/*
 * Checks self clips, path clips and the mask cache by reading back what the painter records. Most
 * painter tests put nodes at fixed places through clipPainter, call clipSelf or ClipPath, and
 * inspect the ops in the scene. Two tests run whole frames instead, one to see ops and hit-test
 * state together and one to read rendered pixels. The cache test sets the engine's paint counter
 * by hand, because entry age is counted in paint passes.
 */
#include "orvo/ui/paint/mask.h"

#include <gtest/gtest.h>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/shapes/path.h"

namespace orvo::ui {
namespace {

// A painter at scale 1 with an 800 x 600 clip. The painter is built from h and s, so both must
// stay declared before it.
struct clipPainter {
  layoutHarness h;
  scene::Scene s;
  Painter p{&h.rt, s, 1};
  clipPainter() {
    h.begin();
    p.clip = {0, 0, 800, 600};
  }
  // Writes the geometry straight into the node, so no layout has to run before painting.
  node* boxAt(float x, float y, float w, float h) {
    node* n = this->h.box();
    n->x = x;
    n->y = y;
    n->w = w;
    n->h = h;
    return n;
  }
  // The alpha of pixel (x, y) of a mask image.
  static uint8_t alpha(const scene::Image& img, int x, int y) {
    // Four bytes per pixel with alpha last: in an image 12 wide, pixel (1, 1) has its alpha at
    // byte (12 + 1) * 4 + 3 = 55.
    return img.Pix[(static_cast<size_t>(y) * img.W + x) * 4 + 3];
  }
};

Path square(float x0, float y0, float x1, float y1) {
  Path p;
  p.MoveTo(x0, y0).LineTo(x1, y0).LineTo(x1, y1).LineTo(x0, y1).Close();
  return p;
}

TEST(SelfClip, InsetsInPointsOrPercent) {
  clipPainter t;
  struct tc {
    bool percent;
    std::array<float, 5> inset;  // top, right, bottom, left, radius
    selfClipRect want;
  } cases[] = {
      {true, {10, 0, 10, 0, 0}, {true, {50, 70, 200, 80}, 0}},
      {false, {1, 2, 3, 4, 6}, {true, {54, 61, 194, 96}, 6}},
      {false, {0, 0, 0, 0, -3}, {true, {50, 60, 200, 100}, 0}},
      // Larger than the box: nothing shows.
      {false, {60, 0, 60, 0, 0}, {true, {50, 120, 200, 0}, 0}},
  };
  // In the first row 10 percent of the height 100 goes from top and bottom, giving y 70 and height
  // 80. In the second, left 4 and right 2 leave 200 - 6 = 194 of the width. A radius of -3 comes
  // back as 0. In the last row the insets total 120 of 100, so the height stops at 0 while y still
  // moves to 60 + 60.
  for (const tc& c : cases) {
    node* e = t.boxAt(50, 60, 200, 100);
    auto [top, right, bottom, left, radius] = c.inset;
    if (c.percent) {
      e->ClipInsetPercent(top, right, bottom, left, radius);
    } else {
      e->ClipInset(top, right, bottom, left, radius);
    }
    selfClipRect got = selfClip(*e);
    EXPECT_EQ(got.ok, c.want.ok);
    EXPECT_EQ(got.r, c.want.r);
    EXPECT_EQ(got.radius, c.want.radius);
  }
  // A box without clip settings reports no self clip.
  EXPECT_FALSE(selfClip(*t.boxAt(0, 0, 10, 10)).ok);
  // An element inside a text is painted with the text, unclipped.
  node* inText = t.boxAt(0, 0, 10, 10)->ClipInset(1, 1, 1, 1, 0);
  node* text = t.h.text("a");
  inText->parent = text;
  EXPECT_FALSE(selfClip(*inText).ok);
}

TEST(SelfClip, GradientMaskClipsToTheBoxWithSquareCorners) {
  clipPainter t;
  // A scale other than 1 tells points from pixels: the op's rectangle doubles, while the painter's
  // clip stays in points.
  t.p.scale = 2;
  node* e = t.boxAt(10, 10, 100, 50)->Radius({8});
  e->MaskLinearGradient({.From = RGBA(0, 0, 0, 255), .To = RGBA(0, 0, 0, 0), .Angle = 90});
  ASSERT_TRUE(selfClip(*e).ok);
  t.p.clipSelf(*e);
  ASSERT_EQ(t.s.Ops.size(), 1u);
  const scene::Op& op = t.s.Ops[0];
  EXPECT_EQ(op.Kind, scene::OpKind::kPushClip);
  EXPECT_EQ(op.Rect, (scene::Rect{20, 20, 200, 100}));
  EXPECT_EQ(op.Radii, (scene::Radii{0, 0, 0, 0}));
  EXPECT_EQ(op.Paint, scene::PaintKind::kLinear);
  // The fade spans the whole box, left to right, in pixels.
  EXPECT_EQ(op.Gradient, (scene::Float4{20, 70, 220, 70}));
  EXPECT_EQ(t.p.clip, (scene::Rect{10, 10, 100, 50}));
}

TEST(SelfClip, IsPushedAroundTheSubtreeByThePaintPassAndRecordedForHitTesting) {
  layoutHarness h;
  node* clipped = nullptr;
  h.drawFrame(200, 200, 1, [&] {
    clipped = h.box()->Size(100, 100)->ClipInset(10, 10, 10, 10, 4);
    h.children(clipped, [&] { h.box()->Size(100, 100)->Background(RGBA(255, 0, 0, 255)); });
    // The insets take 60 of a height of 50.
    h.box()->Size(50, 50)->ClipInset(30, 0, 30, 0, 0)->Background(RGBA(0, 0, 255, 255));
  });
  const std::vector<scene::Op>& ops = h.rt.scene.Ops;
  // The checks below index the ops, so a shorter list has to end the test here.
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0].Kind, scene::OpKind::kPushClip);
  EXPECT_EQ(ops[0].Rect, (scene::Rect{10, 10, 80, 80}));
  EXPECT_EQ(ops[0].Radii[0], 4);
  EXPECT_EQ(ops[1].Kind, scene::OpKind::kFill);
  EXPECT_EQ(ops[2].Kind, scene::OpKind::kPopClip);
  // The second element's inset leaves nothing: its clip is pushed and popped
  // and its background is not drawn.
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[3].Kind, scene::OpKind::kPushClip);
  EXPECT_EQ(ops[4].Kind, scene::OpKind::kPopClip);
  // The state is found by the node's id and holds the same rectangle and radius as the op.
  const state* st = h.rt.states.at(clipped->id).get();
  EXPECT_TRUE(st->selfClips);
  EXPECT_EQ(st->selfClip, (scene::Rect{10, 10, 80, 80}));
  EXPECT_EQ(st->selfRadius, 4);
}

TEST(ClipPath, DrawsInsideAMaskOfThePath) {
  clipPainter t;
  int calls = 0;
  t.p.ClipPath(square(10, 10, 20, 20), [&] {
    calls++;
    // The mask reaches one pixel past the path on each side: 10 to 20 becomes 9 to 21, 12 wide.
    EXPECT_EQ(t.p.clip, (scene::Rect{9, 9, 12, 12}));
  });
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(t.s.Ops.size(), 2u);
  const scene::Op& push = t.s.Ops[0];
  EXPECT_EQ(push.Kind, scene::OpKind::kPushClip);
  EXPECT_EQ(push.Rect, (scene::Rect{9, 9, 12, 12}));
  EXPECT_EQ(push.Src, (scene::Rect{0, 0, 12, 12}));
  ASSERT_NE(push.Image, nullptr);
  EXPECT_EQ(clipPainter::alpha(*push.Image, 0, 0), 0);
  // Mask pixel (1, 1) lies at 9 + 1 = 10, the first pixel inside the square, and (10, 10) is the
  // last. Pixels 0 and 11 are the clear margin.
  EXPECT_EQ(clipPainter::alpha(*push.Image, 1, 1), 255);
  EXPECT_EQ(clipPainter::alpha(*push.Image, 10, 10), 255);
  EXPECT_EQ(clipPainter::alpha(*push.Image, 11, 11), 0);
  EXPECT_EQ(t.s.Ops[1].Kind, scene::OpKind::kPopClip);
  // The clip narrowed for the callback is put back afterwards.
  EXPECT_EQ(t.p.clip, (scene::Rect{0, 0, 800, 600}));
}

TEST(ClipPath, PathsWithNothingToShowPushAnEmptyClip) {
  struct tc {
    const char* name;
    Path path;
  } cases[] = {
      {"no points", Path()},
      {"outside the clip", square(900, 10, 950, 50)},
  };
  for (const tc& c : cases) {
    clipPainter t;
    t.p.ClipPath(c.path, [&] { EXPECT_TRUE(t.p.clip.Empty()) << c.name; });
    // A push and a pop are recorded even with nothing to show, so the clips stay paired.
    ASSERT_EQ(t.s.Ops.size(), 2u) << c.name;
    EXPECT_EQ(t.s.Ops[0].Kind, scene::OpKind::kPushClip);
    EXPECT_EQ(t.s.Ops[0].Rect, (scene::Rect{})) << c.name;
    EXPECT_EQ(t.s.Ops[0].Image, nullptr) << c.name;
    EXPECT_EQ(t.s.Ops[1].Kind, scene::OpKind::kPopClip);
  }
}

TEST(ClipPath, SharesMasksByQuantisedContentAndRule) {
  clipPainter t;
  auto maskOf = [&](const Path& p) {
    t.p.ClipPath(p, [] {});
    // The empty callback records nothing, so the push sits just before the pop at the end of the
    // list.
    return t.s.Ops[t.s.Ops.size() - 2].Image;
  };
  // 10.05 and 10.1 lie on the same quarter-pixel grid point.
  auto a = maskOf(square(2, 2, 10.05f, 8));
  auto b = maskOf(square(2, 2, 10.1f, 8));
  // Compares pointers, so equal pixels in two separate images would not pass.
  EXPECT_EQ(a, b);
  // 10.3 * 4 = 41.2 lies on the next quarter, while 10.05 and 10.1 give 40.2 and 40.4.
  EXPECT_NE(a, maskOf(square(2, 2, 10.3f, 8)));
  Path evenOdd = square(2, 2, 10.05f, 8);
  evenOdd.FillRule(kFillEvenOdd);
  // Both rules cover the same pixels of this square, but the rule is part of the key.
  EXPECT_NE(a, maskOf(evenOdd));
  EXPECT_EQ(t.h.rt.masks.pathClips.size(), 3u);
}

TEST(MaskCache, EvictsEntriesUnusedForTwoPassesAtTheNextMiss) {
  clipPainter t;
  engine& rt = t.h.rt;
  auto img = scene::NewImageRGBA(1, 1, {0, 0, 0, 255});
  rt.paints = 5;
  keepMask(rt, 1, img);
  keepMask(rt, 2, img);
  rt.paints = 6;
  // A hit counts as use: entry 2 is now marked with pass 6, while entry 1 stays at 5.
  EXPECT_EQ(keptMask(rt, 2), img);
  EXPECT_EQ(keptMask(rt, 3), nullptr);  // a miss in the next pass keeps both
  EXPECT_EQ(rt.masks.pathClips.size(), 2u);
  rt.paints = 7;
  EXPECT_EQ(keptMask(rt, 3), nullptr);  // entry 1 was last used two passes ago
  EXPECT_EQ(rt.masks.pathClips.size(), 1u);
  EXPECT_EQ(keptMask(rt, 2), img);
}

TEST(ClipPath, TransformedPainterLimitsTheMaskByTheClipInItsOwnSpace) {
  clipPainter t;
  t.p.transform = {.A = 2, .D = 2, .Set = true};
  t.p.clip = {0, 0, 20, 20};
  t.p.ClipPath(square(0, 0, 50, 50), [&] {
    // Mask (-1, -1, 12, 12) in local pixels covers window points -2 to 22.
    EXPECT_EQ(t.p.clip, (scene::Rect{0, 0, 20, 20}));
  });
  ASSERT_EQ(t.s.Ops.size(), 2u);
  // A clip of 20 window points is 10 local points under the scale of 2. The mask therefore ends at
  // 10 plus its margin, not at the path's 50.
  EXPECT_EQ(t.s.Ops[0].Rect, (scene::Rect{-1, -1, 12, 12}));
  EXPECT_EQ(t.s.Ops[0].Transform.A, 2);

  // Under perspective the clip does not limit the mask.
  clipPainter persp;
  // A non-zero G makes the transform a perspective one, so the mask covers the whole path, 50 plus
  // a pixel on each side.
  persp.p.transform = {.A = 1, .D = 1, .G = 0.001f, .Set = true};
  persp.p.clip = {0, 0, 20, 20};
  persp.p.ClipPath(square(0, 0, 50, 50), [] {});
  EXPECT_EQ(persp.s.Ops[0].Rect, (scene::Rect{-1, -1, 52, 52}));
}

TEST(ClipsAndMasks, RenderThroughTheSoftwareRenderer) {
  layoutHarness h;
  raster::Image img = h.drawFrame(100, 40, 1, [&] {
    // The row places the second box at x = 40, right of the circle's box.
    h.c.root->Row();
    h.box()->Size(40, 40)->Draw([](Painter& p, Rect r) {
      Path circle;
      circle.Circle(r.X + 20, r.Y + 20, 15);
      p.ClipPath(circle, [&] { p.Fill(r, RGBA(255, 0, 0, 255), 0); });
    });
    h.box()
        ->Size(60, 40)
        ->Background(RGBA(0, 0, 255, 255))
        ->Masks(
            {{.Image =
                  LinearGradient{.From = RGBA(0, 0, 0, 255), .To = RGBA(0, 0, 0, 0), .Angle = 90},
              .Composite = MaskIntersect},
             {.Image = LinearGradient{.From = RGBA(0, 0, 0, 255), .To = RGBA(0, 0, 0, 255)}}});
  });
  auto alphaAt = [&](int x, int y) { return img.At(x, y)[3]; };
  // Red is byte 2 of a pixel, blue byte 0 and alpha byte 3.
  EXPECT_EQ(img.At(20, 20)[2], 255);  // red inside the circle
  EXPECT_EQ(alphaAt(20, 20), 255);
  EXPECT_EQ(alphaAt(2, 2), 0);  // outside it
  EXPECT_EQ(alphaAt(38, 20), 0);
  // The blue box fades left to right.
  EXPECT_EQ(img.At(41, 20)[0], alphaAt(41, 20));
  // The centre of pixel 41 is 1.5 into the 60 wide box, so alpha is about 255 * (1 - 1.5 / 60) =
  // 249. Pixel 70 gives about 125 and pixel 98 about 6. The opaque second layer leaves the fade
  // unchanged under intersect.
  EXPECT_GT(alphaAt(41, 20), 240);
  EXPECT_NEAR(alphaAt(70, 20), 128, 6);
  EXPECT_LT(alphaAt(98, 20), 10);
}

}  // namespace
}  // namespace orvo::ui
