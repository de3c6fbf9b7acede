// Effect layers: the extent and pixel size of a blurred element's layer,
// reuse of its canvas, and painting a transformed element unrotated inside.

#include "orvo/ui/paint/effect_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

constexpr Color kBlue{30, 60, 200, 255};

// The fill ops of a scene, without the clip of a layer's drawn part.
std::vector<scene::Op> fills(const scene::Scene& s) {
  std::vector<scene::Op> out;
  for (const scene::Op& op : s.Ops)
    if (op.Kind == scene::OpKind::kFill) out.push_back(op);
  return out;
}

const scene::Op* imageOp(const scene::Scene& s) {
  for (const scene::Op& op : s.Ops)
    if (op.Kind == scene::OpKind::kImage) return &op;
  return nullptr;
}

TEST(EffectLayer, BlurGrowsTheLayerByThreeTimesItAndScalesTheOpsBlur) {
  layoutHarness h;
  h.drawFrame(200, 100, 2, [&] {
    h.box()->Margin({20, 0, 0, 20})->Width(40)->Height(30)->Background(kBlue)->Blur(4);
  });
  const scene::Op* op = imageOp(h.rt.scene);
  ASSERT_NE(op, nullptr);
  // (20 - 12) x 2 and (40 + 24) x 2 pixels.
  EXPECT_EQ(op->Rect, (scene::Rect{16, 16, 128, 108}));
  EXPECT_EQ(op->Src, (scene::Rect{0, 0, 128, 108}));
  EXPECT_FLOAT_EQ(op->Blur, 8);
  EXPECT_TRUE(op->Image->Transient);
  ASSERT_EQ(h.rt.scene.Canvases.size(), 1u);
  // Inside, the element's background lies 12 points in.
  const scene::Scene& inside = *op->Image->Scene;
  EXPECT_EQ(inside.Drawn, (scene::IPoint{128, 108}));  // of a 128 x 128 canvas
  std::vector<scene::Op> drawn = fills(inside);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].Rect, (scene::Rect{24, 24, 80, 60}));
  EXPECT_EQ(inside.Scale, 2);
}

TEST(EffectLayer, PixelExtentAtScaleTwo) {
  layoutHarness h;
  node* e = nullptr;
  h.drawFrame(100, 100, 2, [&] { e = h.box()->Width(5)->Height(5); });
  Painter p(&h.rt, h.rt.scene, 2);
  std::optional<layerSlot> l = layer(p, *e, {10.3f, 0, 5, 4});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->ox, 20);  // floor(20.6)
  EXPECT_EQ(l->w, 11);   // ceil(30.6) - 20
  EXPECT_EQ(l->oy, 0);
  EXPECT_EQ(l->h, 8);
  EXPECT_FALSE(layer(p, *e, {0, 0, 4097, 10}));  // past 8192 pixels
  EXPECT_FALSE(layer(p, *e, {0, 0, 0, 10}));
}

TEST(EffectLayer, CanvasIsReusedWithSlackAndResizedInSteps) {
  layoutHarness h;
  node* e = nullptr;
  h.drawFrame(100, 100, 1, [&] { e = h.box()->Width(5)->Height(5); });
  Painter p(&h.rt, h.rt.scene, 1);
  struct step {
    float w, h;
    int canvasW, canvasH;
  };
  Canvas* first = nullptr;
  for (step s : {step{300, 100, 320, 128}, step{250, 100, 320, 128}, step{190, 100, 192, 128},
                 step{192, 129, 192, 192}}) {
    std::optional<layerSlot> l = layer(p, *e, {0, 0, s.w, s.h});
    ASSERT_TRUE(l);
    if (first == nullptr) first = l->canvas;
    EXPECT_EQ(l->canvas, first) << s.w;  // one canvas, resized in place
    EXPECT_EQ(l->canvas->Size(), std::make_pair(s.canvasW, s.canvasH)) << s.w;
    EXPECT_EQ(l->w, static_cast<int>(s.w));
  }
}

TEST(EffectLayer, RotatedElementIsPaintedUnrotatedInside) {
  layoutHarness h;
  node* e = nullptr;
  h.drawFrame(200, 200, 1, [&] {
    e = h.box()->Margin({50, 0, 0, 50})->Width(40)->Height(20)->Background(kBlue)->Blur(2);
    e->Rotate(30);
    h.children(e, [&] { h.box()->Width(10)->Height(10)->Background(kBlue)->Rotate(45); });
  });
  const scene::Op* op = imageOp(h.rt.scene);
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->Transform.Set);
  EXPECT_NE(op->Transform.B, 0);
  std::vector<scene::Op> drawn = fills(*op->Image->Scene);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FALSE(drawn[0].Transform.Set);
  EXPECT_EQ(drawn[0].Rect, (scene::Rect{6, 6, 40, 20}));
  // The child keeps only its own rotation, about its own centre moved in.
  scene::Vec2 centre = drawn[1].Transform.Point(11, 11);
  EXPECT_NEAR(centre.X, 11, 1e-3);
  EXPECT_NEAR(centre.Y, 11, 1e-3);
  EXPECT_NEAR(drawn[1].Transform.B, std::sqrt(0.5f), 1e-4);
  // Everything moved and rebased is put back.
  EXPECT_EQ(e->world, e->st->world);
  EXPECT_EQ(e->first->world, e->first->st->world);
  EXPECT_EQ(e->x, 50);
  EXPECT_FALSE(e->effecting);
}

// The element itself has no transform, so nothing about it needs
// un-transforming; its rotated child must still follow the move into the
// layer.
TEST(EffectLayer, TransformedChildOfAnUntransformedElementFollowsItIntoTheLayer) {
  layoutHarness h;
  h.drawFrame(200, 200, 1, [&] {
    node* e = h.box()->Margin({50, 0, 0, 50})->Width(40)->Height(20)->Blur(2);
    h.children(e, [&] { h.box()->Width(10)->Height(10)->Background(kBlue)->Rotate(45); });
  });
  const scene::Op* op = imageOp(h.rt.scene);
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->Transform.Set);
  std::vector<scene::Op> drawn = fills(*op->Image->Scene);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].Rect, (scene::Rect{6, 6, 10, 10}));
  scene::Vec2 centre = drawn[0].Transform.Point(11, 11);
  EXPECT_NEAR(centre.X, 11, 1e-3);
  EXPECT_NEAR(centre.Y, 11, 1e-3);
}

TEST(EffectLayer, NearlyInvisibleBlurPaintsNothingAndAllocatesNoLayer) {
  layoutHarness h;
  node* e = nullptr;
  h.drawFrame(100, 100, 1, [&] {
    e = h.box()->Width(40)->Height(20)->Background(kBlue)->Blur(3)->Opacity(0.0005f);
  });
  EXPECT_TRUE(h.rt.scene.Ops.empty());
  EXPECT_EQ(e->st->effectLayer, nullptr);
}

TEST(EffectLayer, ShiftMovesTheSubtreeAndRestoreVisualPutsWorldsBack) {
  layoutHarness h;
  node* e = nullptr;
  h.drawFrame(100, 100, 1, [&] {
    e = h.box()->Width(40)->Height(20)->Rotate(10);
    h.children(e, [&] { h.box()->Width(10)->Height(10); });
  });
  node* kid = e->first;
  kid->moreExtra().frags.push_back({1, 2, 3, 4});
  shift(*e, 5, -2);
  EXPECT_EQ(e->x, 5);
  EXPECT_EQ(kid->y, -2);
  EXPECT_EQ(kid->extra().frags[0], (scene::Rect{6, 0, 3, 4}));
  e->world = scene::Affine{};
  kid->world = scene::Translation(3, 3);
  restoreVisual(*e);
  EXPECT_EQ(e->world, e->st->world);
  EXPECT_EQ(kid->world, kid->st->world);
}

// A layer painted inside another puts back the worlds that the outer one
// rebased. In the first frame an opacity group is drawn flat and then,
// its parts overlapping, again through its own layer: a cached child lies
// where the frames after, which go to the group's layer at once, draw it.
TEST(EffectLayer, ANestedLayerLeavesTheOuterLayersWorldsAsItFoundThem) {
  layoutHarness h;
  auto build = [&] {
    node* outer = h.box()->Translate(6, -6)->Cache()->Padding({10});
    h.children(outer, [&] {
      node* group = h.box()->Row()->Translate(6, -6)->Opacity(0.5f);
      h.children(group, [&] {
        h.box()->Size(20, 20)->Background(kBlue)->Cache();
        h.box()->Size(20, 20)->Background(kBlue)->Margin({0, 0, 0, -10});
      });
    });
  };
  raster::Image first = h.drawFrame(120, 80, 1, build);
  ASSERT_TRUE(h.c.root->first->first->st->grouped);
  raster::Image later = h.drawFrame(120, 80, 1, build);
  EXPECT_TRUE(std::ranges::equal(first.Pix(), later.Pix()));
}

}  // namespace
}  // namespace orvo::ui
