/*
 * Checks how stacks of mask layers are stored on a node, combined into one alpha image, placed in
 * the clip op and reused. Each test sets masks on a node, and most then push its self clip through
 * layerPainter and read the recorded op and its image. Several use a padding-box layer on an
 * element without a border: the box is the same as the element's, but the layer still takes the
 * stack path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/mask.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

constexpr Color kOpaque = RGBA(0, 0, 0, 255);
constexpr Color kClear = RGBA(0, 0, 0, 0);

LinearGradient solid() { return {.From = kOpaque, .To = kOpaque}; }
// Opaque at the start edge fading to clear: angle 90 runs left to right,
// 180 top to bottom.
LinearGradient fade(float angle) { return {.From = kOpaque, .To = kClear, .Angle = angle}; }

struct layerPainter {
  layoutHarness h;
  scene::Scene s;
  Painter p{&h.rt, s, 1};
  layerPainter() {
    h.begin();
    // Wide enough that the 5000 wide box below is not cut by the painter's clip.
    p.clip = {0, 0, 10000, 10000};
  }
  node* boxAt(float x, float y, float w, float hh) {
    node* n = h.box();
    n->x = x;
    n->y = y;
    n->w = w;
    n->h = hh;
    return n;
  }
  // Pushes e's self clip and returns the op.
  const scene::Op& push(node& e) {
    p.clipSelf(e);
    // The reference points into s.Ops, so a later push may invalidate it. A test that pushes twice
    // copies the image pointer out first.
    return s.Ops.back();
  }
  static uint8_t alpha(const scene::Image& img, int x, int y) {
    return img.Pix[(static_cast<size_t>(y) * img.W + x) * 4 + 3];
  }
};

TEST(Masks, OneBorderBoxGradientIsAPlainGradientMask) {
  layerPainter t;
  node* e = t.h.box()->Masks({{.Image = fade(90)}});
  ASSERT_NE(e->extra().clipSettings, nullptr);
  EXPECT_EQ(e->extra().clipSettings->mask, kMaskLinear);
  EXPECT_EQ(e->extra().clipSettings->linear, fade(90));
  e->Masks({{.Image = fade(90), .Box = MaskPaddingBox}});
  EXPECT_EQ(e->extra().clipSettings->mask, kMaskLayers);
  EXPECT_EQ(e->extra().clipSettings->layers.size(), 1u);
  e->Masks({{.Image = std::monostate{}}});
  EXPECT_EQ(e->extra().clipSettings->mask, kMaskNone);
  // An empty list removes the mask but keeps the inset set just before.
  e->ClipInset(1, 1, 1, 1, 0)->Masks({});
  EXPECT_EQ(e->extra().clipSettings->mask, kMaskNone);
  EXPECT_TRUE(e->extra().clipSettings->insetSet);
}

TEST(Masks, CompositesOfOpaqueLayers) {
  struct tc {
    MaskComposite op;
    uint8_t want;
  } cases[] = {{MaskAdd, 255}, {MaskSubtract, 0}, {MaskIntersect, 255}, {MaskExclude, 0}};
  // With both alphas at 1, subtract gives 1 * (1 - 1) = 0 and exclude 0 + 0 = 0, while add and
  // intersect stay at 1. The second layer's composite has no effect because nothing follows it.
  for (const tc& c : cases) {
    layerPainter t;
    node* e =
        t.boxAt(0, 0, 8, 8)->Masks({{.Image = solid(), .Composite = c.op}, {.Image = solid()}});
    const scene::Op& op = t.push(*e);
    ASSERT_NE(op.Image, nullptr);
    EXPECT_EQ(layerPainter::alpha(*op.Image, 4, 4), c.want) << int(c.op);
  }
}

TEST(Masks, IntersectedFadesMultiply) {
  layerPainter t;
  node* e = t.boxAt(0, 0, 64, 64)
                ->Masks({{.Image = fade(90), .Composite = MaskIntersect}, {.Image = fade(180)}});
  const scene::Op& op = t.push(*e);
  ASSERT_NE(op.Image, nullptr);
  ASSERT_EQ(op.Image->W, 64);
  for (int y : {0, 16, 40, 63}) {
    for (int x : {0, 20, 33, 63}) {
      // Each fade alone, at this pixel's centre.
      float across = 1 - (x + 0.5f) / 64;
      float down = 1 - (y + 0.5f) / 64;
      float want = across * down * 255;
      // At (20, 16) the fades are 1 - 20.5 / 64 = 0.680 and 1 - 16.5 / 64 = 0.742, which multiply
      // to about 129 of 255. The tolerance leaves room for rounding each layer to 8 bits.
      EXPECT_NEAR(layerPainter::alpha(*op.Image, x, y), want, 2.5) << x << "," << y;
    }
  }
}

TEST(Masks, ALayerOverAnInnerBoxLeavesTheRestClear) {
  layerPainter t;
  // The content box runs from 10 to 30, so (5, 5) and (35, 20) fall outside it and (20, 20)
  // inside.
  node* e = t.boxAt(0, 0, 40, 40)->Padding({10});
  e->Masks({{.Image = solid(), .Box = MaskContentBox}});
  const scene::Op& op = t.push(*e);
  ASSERT_NE(op.Image, nullptr);
  EXPECT_EQ(layerPainter::alpha(*op.Image, 5, 5), 0);
  EXPECT_EQ(layerPainter::alpha(*op.Image, 20, 20), 255);
  EXPECT_EQ(layerPainter::alpha(*op.Image, 35, 20), 0);
}

TEST(Masks, WideBoxesAreMaskedFromAtMost4096Pixels) {
  layerPainter t;
  node* e = t.boxAt(0, 0, 5000, 10)->Masks({{.Image = fade(90), .Box = MaskPaddingBox}});
  const scene::Op& op = t.push(*e);
  EXPECT_EQ(op.Kind, scene::OpKind::kPushClip);
  EXPECT_TRUE(op.Continuous);
  ASSERT_NE(op.Image, nullptr);
  EXPECT_EQ(op.Image->W, 4096);
  EXPECT_EQ(op.Image->H, 10);
  // The clip keeps its full size and only the image shrinks; the source rectangle is in image
  // pixels, 5000 * 0.8192 = 4096.
  EXPECT_EQ(op.Rect, (scene::Rect{0, 0, 5000, 10}));
  EXPECT_FLOAT_EQ(op.Src.W, 4096);
  EXPECT_FLOAT_EQ(op.Src.H, 10);
}

TEST(Masks, AnInsetClipSamplesItsPartOfTheMask) {
  layerPainter t;
  node* e = t.boxAt(100, 50, 80, 40)->ClipInset(5, 10, 5, 20, 3);
  e->Masks({{.Image = fade(90), .Composite = MaskIntersect}, {.Image = solid()}});
  const scene::Op& op = t.push(*e);
  ASSERT_NE(op.Image, nullptr);
  // The image spans the whole box, not the 50 wide clip, so the inset cuts the fade without
  // squeezing it.
  EXPECT_EQ(op.Image->W, 80);
  EXPECT_EQ(op.Rect, (scene::Rect{120, 55, 50, 30}));
  // The clip starts at (120, 55) and the box at (100, 50), so sampling starts at (20, 5).
  EXPECT_EQ(op.Src, (scene::Rect{20, 5, 50, 30}));
  EXPECT_EQ(op.Radii[0], 3);
  EXPECT_EQ(t.p.clip, (scene::Rect{120, 55, 50, 30}));
}

TEST(Masks, UnchangedLayersReuseTheirImageAndTinyBoxesShowNothing) {
  layerPainter t;
  node* e = t.boxAt(0, 0, 30, 30)->Masks({{.Image = fade(90), .Box = MaskPaddingBox}});
  auto first = t.push(*e).Image;
  // Moves to the next paint pass, in which an entry from the last one is still kept.
  t.h.rt.paints++;
  EXPECT_EQ(t.push(*e).Image, first);
  EXPECT_EQ(t.h.rt.masks.pathClips.size(), 1u);

  // A width of 0.4 snaps to no pixels at all, so no image is drawn and the pushed clip is empty.
  node* tiny = t.boxAt(0, 0, 0.4f, 30)->Masks({{.Image = fade(90), .Box = MaskPaddingBox}});
  const scene::Op& none = t.push(*tiny);
  EXPECT_EQ(none.Image, nullptr);
  EXPECT_EQ(none.Rect, (scene::Rect{}));
  EXPECT_TRUE(t.p.clip.Empty());
}

}  // namespace
}  // namespace orvo::ui
