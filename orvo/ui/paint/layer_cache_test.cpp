// Canvases and kept layers: painting into a canvas, the area a cached
// element's layer covers, and re-rendering only on frames whose display
// list changed.

#include "orvo/ui/paint/layer_cache.h"

#include <gtest/gtest.h>

#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

constexpr Color kCanvasBlue{30, 60, 200, 255};
constexpr Color kRed{220, 30, 30, 255};

TEST(Canvas, DrawPaintsTheWholeCanvasAtScaleOne) {
  scene::Scene window;
  // The window runs at scale 2, so the scale of 1 seen inside the callback shows that a canvas
  // does not inherit it.
  Painter p(nullptr, window, 2);
  std::unique_ptr<Canvas> c = NewCanvas(100, 50);
  uint64_t before = c->img->Version();
  float scale = 0;
  scene::Rect clip;
  c->Draw(p, [&](Painter& q) {
    scale = q.Scale();
    clip = q.clip;
    q.Fill({0, 0, 100, 50}, kCanvasBlue, 0);
  });
  EXPECT_EQ(scale, 1);
  EXPECT_EQ(clip, (scene::Rect{0, 0, 100, 50}));
  // A drawn size of 0 x 0 is what a whole-canvas draw leaves; a part records its own size here
  // instead.
  EXPECT_EQ(c->img->Scene->Drawn, (scene::IPoint{0, 0}));
  ASSERT_EQ(c->img->Scene->Ops.size(), 1u);
  EXPECT_GT(c->img->Version(), before);
  ASSERT_EQ(window.Canvases.size(), 1u);
  EXPECT_EQ(window.Canvases[0], c->img);
}

TEST(Canvas, APartIsDrawnAloneAndClippedToIt) {
  scene::Scene window;
  Painter p(nullptr, window, 1);
  std::unique_ptr<Canvas> c = NewCanvas(64, 64);
  c->drawPart(
      p, 30, 20,
      [](Painter& q) {
        q.Fill({0, 0, 64, 64}, kCanvasBlue, 0);
      },
      1);
  const scene::Scene& s = *c->img->Scene;
  EXPECT_EQ(s.Drawn, (scene::IPoint{30, 20}));
  // The one fill arrives between a clip push and its pop, which keeps the 64 x 64 fill inside the
  // 30 x 20 part.
  ASSERT_EQ(s.Ops.size(), 3u);
  EXPECT_EQ(s.Ops[0].Kind, scene::OpKind::kPushClip);
  EXPECT_EQ(s.Ops[0].Rect, (scene::Rect{0, 0, 30, 20}));
  EXPECT_EQ(s.Ops[2].Kind, scene::OpKind::kPopClip);
  // Drawing the whole canvas again forgets the part.
  c->Draw(p, [](Painter&) {});
  EXPECT_EQ(c->img->Scene->Drawn, (scene::IPoint{0, 0}));
}

TEST(Canvas, SizesBelowOneBecomeOne) {
  std::unique_ptr<Canvas> c = NewCanvas(0, -3);
  EXPECT_EQ(c->Size(), std::make_pair(1, 1));
  uint64_t v = c->img->Version();
  // Resizing clamps each side on its own, so -5 becomes 1 while 40 stays, and the version must
  // move even though nothing was drawn.
  c->resize(-5, 40);
  EXPECT_EQ(c->Size(), std::make_pair(1, 40));
  EXPECT_EQ(c->img->Scene->Height, 40);
  EXPECT_GT(c->img->Version(), v);
}

TEST(KeptLayer, ReRendersOnlyOnFramesWhoseListChanged) {
  layoutHarness h;
  auto view = [&h](Color c) {
    return [&h, c] {
      node* e = h.box()->Width(100)->Height(40)->Cache();
      h.children(e, [&] {
        h.box()->Width(50)->Height(20)->Background(c);
        h.text("cached words");
      });
    };
  };
  raster::Image first = h.drawFrame(200, 100, 1, view(kCanvasBlue));
  // The first frame has no earlier list to match, so the layer has to be listed for rendering.
  ASSERT_EQ(h.rt.scene.Canvases.size(), 1u);
  std::shared_ptr<scene::Image> img = h.rt.scene.Canvases[0];
  uint64_t v1 = img->Version();
  EXPECT_FALSE(img->Transient);
  // Equal versions mean the renderer has caught up with the image.
  EXPECT_EQ(img->PixVersion, v1);

  // The same view is built again from scratch, so only the display list can tell the keeper that
  // nothing changed.
  raster::Image second = h.drawFrame(200, 100, 1, view(kCanvasBlue));
  EXPECT_TRUE(h.rt.scene.Canvases.empty());
  EXPECT_EQ(img->Version(), v1);
  // The box and the text are both inside the layer, leaving the window a single image op.
  ASSERT_EQ(h.rt.scene.Ops.size(), 1u);
  EXPECT_EQ(h.rt.scene.Ops[0].Image, img);
  EXPECT_TRUE(std::equal(first.Pix().begin(), first.Pix().end(), second.Pix().begin()));

  // Only the colour differs here, which is enough to list the layer again. The image object stays
  // the same and just its version moves on.
  h.drawFrame(200, 100, 1, view(kRed));
  ASSERT_EQ(h.rt.scene.Canvases.size(), 1u);
  EXPECT_EQ(h.rt.scene.Canvases[0], img);
  EXPECT_GT(img->Version(), v1);
  EXPECT_EQ(img->PixVersion, img->Version());
}

// Each case: the children of a 100 x 100 cached element at the origin, and
// the layer area it must get.
struct areaCase {
  const char* name;
  std::function<void(layoutHarness&, node*)> build;
  scene::Rect want;
};

// Areas are in the element's layout coordinates. With no shadow the margin is 4 a side, so a 100
// point box gives -4 and a size of 108.
TEST(KeptLayer, AreaCoversWhatTheSubtreePaints) {
  std::vector<areaCase> cases = {
      {"own box and margin", [](layoutHarness&, node*) {}, {-4, -4, 108, 108}},
      {"a child's shadow reaches 10 + 5 + 4",
       [](layoutHarness& h, node*) {
         // The reach ignores the shadow's direction: 10 + 0 + 5 + 0 is 15, plus 4 is 19 on all
         // four sides, so each side measures 100 + 38 = 138.
         h.box()->Width(100)->Height(100)->Shadow(10, 0, 5, 0, kCanvasBlue);
       },
       {-19, -19, 138, 138}},
      {"an overflowing child of a clipping element",
       [](layoutHarness& h, node* e) {
         // A clipping element returns its own box before any child is looked at.
         e->Clip();
         h.box()->Absolute()->Left(150)->Width(50)->Height(50);
       },
       {-4, -4, 108, 108}},
      {"an overflowing child, one cut by its clipping parent",
       [](layoutHarness& h, node*) {
         // The box at 150 is cut to nothing by its parent's clip, which ends at 100. The one at
         // 120 ends at 150, or 154 with its margin, so the width from -4 is 158.
         node* clip = h.box()->Width(100)->Height(100)->Clip();
         h.children(clip, [&] { h.box()->Absolute()->Left(150)->Width(50)->Height(50); });
         h.box()->Absolute()->Left(120)->Width(30)->Height(30);
       },
       {-4, -4, 158, 108}},
      {"a world that cannot be inverted",
       [](layoutHarness& h, node* e) {
         // A zero scale has no inverse, so the child cannot be mapped back and the area falls back
         // to the element's own box.
         e->Scale(0, 0);
         h.box()->Absolute()->Left(150)->Width(50)->Height(50);
       },
       {-4, -4, 108, 108}},
  };
  for (const areaCase& c : cases) {
    layoutHarness h;
    node* e = nullptr;
    h.drawFrame(400, 300, 1, [&] {
      e = h.box()->Width(100)->Height(100);
      h.children(e, [&] { c.build(h, e); });
    });
    scene::Rect got = keptLayer::area(*e);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace orvo::ui
