// Shader effects and custom element effects: ShaderEffect's op and inputs,
// ShaderFill turning monochrome glyphs into an effect mask, and an Effect
// drawing an element from its layer bitmap.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/effect_layer.h"
#include "orvo/ui/paint/material.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_image.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {
namespace {

// Four bytes a pixel, all 255, with no padding between rows: side 4 gives a stride of 16 and 64
// bytes.
Bitmap square(int side) {
  auto pic = std::make_shared<scene::Picture>();
  pic->W = side;
  pic->H = side;
  pic->Stride = 4 * side;
  pic->Pix.assign(static_cast<size_t>(4 * side * side), 255);
  return NewBitmap(pic);
}

// The vertical extent is fixed at 10.6 to 22.6, off the pixel grid, so the expected effect box has
// to widen to 10..23.
scene::Glyph glyphAt(float x, float w, bool colored) {
  scene::Glyph g;
  g.X = x;
  g.Y = 10.6f;
  g.W = w;
  g.H = 12;
  g.Colored = colored;
  g.Color = {0, 0, 0, 255};
  return g;
}

TEST(ShaderEffect, AppendsTheOpWithItsInputsAndLeavesMissingImagesEmpty) {
  scene::Scene s;
  Painter p(nullptr, s, 2);
  auto ripple = std::make_shared<scene::Effect>();
  ShaderInput in;
  in.Uniforms = {1, 2, 3};
  in.WideUniforms = {4};
  in.Images[0] = square(4);
  in.Images[2] = square(2);
  in.Blur = 3;
  // A null effect and a box of zero height must each append nothing, neither an op nor an effect
  // entry.
  p.ShaderEffect(nullptr, {0, 0, 10, 10}, 2, in);
  p.ShaderEffect(ripple, {0, 0, 10, 0}, 2, in);
  EXPECT_TRUE(s.Ops.empty());
  p.ShaderEffect(ripple, {1, 2, 10, 5}, 3, in);
  ASSERT_EQ(s.Ops.size(), 1u);
  EXPECT_EQ(s.Ops[0].Kind, scene::OpKind::kEffect);
  // At scale 2 the box {1, 2, 10, 5} and the radius 3 are stored doubled, in pixels, while Blur
  // further down is passed on as given.
  EXPECT_EQ(s.Ops[0].Rect, (scene::Rect{2, 4, 20, 10}));
  EXPECT_EQ(s.Ops[0].Radii, (scene::Radii{6, 6, 6, 6}));
  ASSERT_EQ(s.Effects.size(), 1u);
  const scene::EffectOp& eo = s.Effects[0];
  EXPECT_EQ(eo.Effect, ripple);
  EXPECT_EQ(eo.Uniforms, in.Uniforms);
  EXPECT_EQ(eo.WideUniforms, in.WideUniforms);
  EXPECT_FLOAT_EQ(eo.Blur, 3);
  EXPECT_EQ(eo.Images[0], in.Images[0].img());
  EXPECT_EQ(eo.Images[1], nullptr);  // the renderer binds a transparent texture
  EXPECT_EQ(eo.Images[2], in.Images[2].img());
  EXPECT_FALSE(eo.Masked());
}

// Holds the scene that the tests' painters must be built on: draw fills through the painter but
// pushes its glyph run straight into s.
class ShaderFillTest : public ::testing::Test {
 protected:
  // A glyph run as text painting appends it, with one colour glyph (an
  // emoji) among three letters, preceded by a fill.
  void draw(Painter& p, const scene::Affine& run) {
    p.Fill({0, 0, 4, 4}, Color{9, 9, 9, 255}, 0);
    // Taken before the pushes, so the run covers first up to, not including, the new size,
    // wherever in the list it starts.
    auto first = static_cast<int32_t>(s.Glyphs.size());
    s.Glyphs.push_back(glyphAt(10.7f, 7, false));
    s.Glyphs.push_back(glyphAt(18, 7, false));
    // Sitting between the letters, it leaves them at places 0, 1 and 3 of the run, so they cannot
    // be masked as one range without being gathered.
    s.Glyphs.push_back(glyphAt(26, 16, true));
    s.Glyphs.push_back(glyphAt(43, 7, false));
    scene::Op op;
    op.Kind = scene::OpKind::kGlyphs;
    op.Start = first;
    op.End = static_cast<int32_t>(s.Glyphs.size());
    op.Transform = run;
    s.Ops.push_back(op);
  }
  scene::Scene s;
  // A default effect is enough, since the tests only compare which effect an op carries and never
  // render it.
  std::shared_ptr<scene::Effect> gradient = std::make_shared<scene::Effect>();
};

TEST_F(ShaderFillTest, LettersBecomeOneMaskedEffectAndTheEmojiStaysARun) {
  Painter p(nullptr, s, 2);
  p.opacity = 0.75f;
  // Set so the test can see ShaderFill clear it while the callback runs and put it back
  // afterwards.
  p.opaque = true;
  bool sawOpaque = true;
  ShaderInput in;
  in.Uniforms = {7};
  p.ShaderFill(gradient, {5, 3, 40, 10}, in, [&] {
    sawOpaque = p.opaque;
    draw(p, {});
  });
  EXPECT_FALSE(sawOpaque);
  EXPECT_TRUE(p.opaque);
  ASSERT_EQ(s.Ops.size(), 3u);
  EXPECT_EQ(s.Ops[0].Kind, scene::OpKind::kFill);  // not a glyph run: as it was
  const scene::Op& fill = s.Ops[1];
  EXPECT_EQ(fill.Kind, scene::OpKind::kEffect);
  EXPECT_FALSE(fill.Continuous);
  EXPECT_FLOAT_EQ(fill.Opacity, 0.75f);
  // The union of the letters' boxes: x 10 to 51, y 10 to 23.
  EXPECT_EQ(fill.Rect, (scene::Rect{10, 10, 41, 13}));
  ASSERT_EQ(s.Effects.size(), 1u);
  const scene::EffectOp& eo = s.Effects[static_cast<size_t>(fill.Start)];
  EXPECT_EQ(eo.Effect, gradient);
  EXPECT_EQ(eo.Uniforms, in.Uniforms);
  // The three letters must form one unbroken range, though the emoji came before the last of them.
  ASSERT_EQ(eo.Glyphs[1] - eo.Glyphs[0], 3);
  for (int32_t gi = eo.Glyphs[0]; gi < eo.Glyphs[1]; gi++) {
    EXPECT_FALSE(s.Glyphs[static_cast<size_t>(gi)].Colored);
  }
  // The effect's rectangle in pixels, the run having the painter's transform.
  EXPECT_EQ(eo.Origin, (std::array<float, 2>{10, 6}));
  // The colour glyph keeps its own colours, so it stays in an ordinary run, drawn after the
  // effect.
  const scene::Op& emoji = s.Ops[2];
  EXPECT_EQ(emoji.Kind, scene::OpKind::kGlyphs);
  ASSERT_EQ(emoji.End - emoji.Start, 1);
  EXPECT_TRUE(s.Glyphs[static_cast<size_t>(emoji.Start)].Colored);
}

TEST_F(ShaderFillTest, ARunWithAnotherTransformGetsTheOriginInItsOwnPixels) {
  Painter p(nullptr, s, 2);
  p.ShaderFill(gradient, {5, 3, 40, 10}, {}, [&] { draw(p, scene::Translation(100, 50)); });
  ASSERT_EQ(s.Effects.size(), 1u);
  // The rectangle starts at 5 · 2 = 10 and 3 · 2 = 6 pixels; taking off the run's shift gives 10 −
  // 100 = −90 and 6 − 50 = −44.
  EXPECT_EQ(s.Effects[0].Origin, (std::array<float, 2>{-90, -44}));
  EXPECT_EQ(s.Ops[1].Transform, scene::Translation(100, 50));
}

TEST_F(ShaderFillTest, NothingToMaskLeavesTheDrawingAsItWas) {
  Painter p(nullptr, s, 1);
  // The callback still runs and its fill stays, but without a glyph there is no mask and so no
  // effect.
  p.ShaderFill(gradient, {0, 0, 10, 10}, {}, [&] { p.Fill({0, 0, 4, 4}, Color{9, 9, 9, 255}, 0); });
  ASSERT_EQ(s.Ops.size(), 1u);
  EXPECT_EQ(s.Ops[0].Kind, scene::OpKind::kFill);
  EXPECT_TRUE(s.Effects.empty());
  // With no effect the callback must not run at all; a null callback is likewise ignored, so the
  // op count stays at 1.
  p.ShaderFill(nullptr, {0, 0, 10, 10}, {}, [&] { ADD_FAILURE() << "no effect: not run"; });
  p.ShaderFill(gradient, {0, 0, 10, 10}, {}, nullptr);
  EXPECT_EQ(s.Ops.size(), 1u);
}

// Draws the element from its layer unchanged, over the box grown by its
// margin, and remembers what it was given.
class passThrough : public Effect {
 public:
  explicit passThrough(Point margin) : margin(margin) {}
  Point EffectMargin() override { return margin; }
  void PaintEffect(Painter& p, const scene::Rect& box, const Bitmap& layer, Point offset) override {
    calls++;
    given = box;
    layerSize = layer.Size();
    at = offset;
    // Negative margins count as 0, matching how the layer was sized; growing the box by the raw
    // margin would squeeze the bitmap.
    float mx = std::max(margin.X, 0.f), my = std::max(margin.Y, 0.f);
    auto [w, h] = layer.Size();
    // The source is the whole layer in its own pixels, the destination the grown box in points, so
    // the layer lands at its original size.
    p.ImageRegion(layer, {0, 0, static_cast<float>(w), static_cast<float>(h)},
                  {box.X - mx, box.Y - my, box.W + 2 * mx, box.H + 2 * my}, {});
  }
  Point margin;
  int calls = 0;
  scene::Rect given;
  std::pair<int, int> layerSize;
  // Where the element's box starts inside the layer, in pixels.
  Point at;
};

TEST(CustomEffect, MarginsClampAndTheLayerBitmapIsThePaintedPart) {
  layoutHarness h;
  passThrough fx({-5, 10});
  h.drawFrame(200, 200, 2, [&] {
    h.box()
        ->Margin({20, 0, 0, 20})
        ->Width(40)
        ->Height(30)
        ->Background(Color{0, 90, 0, 255})
        ->Effect(&fx);
  });
  // Checked first because the remembered values are only filled in by a call.
  ASSERT_EQ(fx.calls, 1);
  // The box arrives in points and without the effect's margin: 40 by 30, not the 80 by 60 pixels
  // it covers at scale 2.
  EXPECT_EQ(fx.given, (scene::Rect{20, 20, 40, 30}));
  // 0 points wider (the negative margin counts as 0) and 10 taller on each
  // side: 80 x 100 pixels of a 128 x 128 canvas, the box 20 pixels down.
  EXPECT_EQ(fx.layerSize, (std::pair{80, 100}));
  EXPECT_EQ(fx.at, (Point{0, 20}));
  ASSERT_EQ(h.rt.scene.Canvases.size(), 1u);
}

TEST(CustomEffect, APassThroughEffectShowsTheElementAsPaintedDirectly) {
  // Each call has its own harness, so no state passes between the two renderings. The rounded,
  // bordered card with a child gives the layer soft corner pixels as well as flat areas.
  auto frame = [](Effect* fx) {
    layoutHarness h;
    return h.drawFrame(120, 80, 2, [&] {
      node* card = h.box()->Margin({10, 0, 0, 10})->Width(60)->Height(40)->Radius({6});
      card->Background(Color{230, 120, 40, 255})->Border(2, Color{20, 20, 120, 255})->Effect(fx);
      h.children(card, [&] { h.box()->Width(20)->Height(10)->Background(Color{0, 0, 0, 255}); });
    });
  };
  passThrough fx({0, 0});
  raster::Image direct = frame(nullptr);
  raster::Image through = frame(&fx);
  // Without this the comparison could pass merely because the effect was never used.
  EXPECT_EQ(fx.calls, 1);
  ASSERT_EQ(direct.W(), through.W());
  ASSERT_EQ(direct.H(), through.H());
  // The sizes are asserted equal above, so one index serves both images. A difference of 1 per
  // byte is allowed for rounding on the way through the layer.
  int worst = 0;
  std::span<const uint8_t> a = direct.Pix(), b = through.Pix();
  for (size_t i = 0; i < a.size(); i++) worst = std::max(worst, std::abs(a[i] - b[i]));
  EXPECT_LE(worst, 1);
}

TEST(CustomEffect, RemovingTheEffectDropsTheLayer) {
  layoutHarness h;
  passThrough fx({0, 0});
  node* e = nullptr;
  h.drawFrame(100, 100, 1, [&] { e = h.box()->Width(10)->Height(10)->Effect(&fx); });
  ASSERT_NE(e->st->effectLayer, nullptr);
  // The same harness paints again, so the element keeps its state and the layer from the first
  // frame has to be dropped, not just never made.
  h.drawFrame(100, 100, 1, [&] { e = h.box()->Width(10)->Height(10)->Effect(nullptr); });
  EXPECT_EQ(e->st->effectLayer, nullptr);
  // Still 1: the second frame did not call the removed effect.
  EXPECT_EQ(fx.calls, 1);
}

TEST(PainterTheme, OwnThemeElseThePassThemeElseTheLightOne) {
  layoutHarness h;
  h.rt.passTheme.Accent = Color{1, 2, 3, 255};
  h.rt.prefs.ReduceMotion = true;
  h.rt.prefsKnown = true;
  Painter p(&h.rt, h.rt.scene, 1);
  EXPECT_EQ(p.Theme().Accent, (Color{1, 2, 3, 255}));
  EXPECT_TRUE(p.Preferences().ReduceMotion);
  Theme own = DarkTheme();
  p.theme = &own;
  // Compares addresses: Theme() returns the painter's own theme by reference, so that theme must
  // outlive its use.
  EXPECT_EQ(&p.Theme(), &own);

  // Without a runtime there is no pass theme and there are no stored preferences, so the defaults
  // apply.
  scene::Scene s;
  Painter alone(nullptr, s, 1);
  EXPECT_EQ(alone.Theme(), LightTheme());
  EXPECT_EQ(alone.Preferences(), Preferences{});
}

}  // namespace
}  // namespace orvo::ui
