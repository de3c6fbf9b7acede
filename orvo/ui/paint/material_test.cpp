// The painter calls of shader effects: colours as floats, effect ops, the
// backdrop an effect reads and per-frame words.

#include "orvo/ui/paint/material.h"

#include <gtest/gtest.h>

#include <memory>

#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

// The painter has no runtime here, as EffectColor needs just the scene. The cases are a colour
// without a wide part, a wide one at alpha 0 and a visible wide one.
TEST(Material, EffectColorOfPlainAndWideColours) {
  scene::Scene s;
  Painter p(nullptr, s, 1);
  auto red = p.EffectColor(Color{255, 0, 0, 255});
  EXPECT_EQ(red[0], (scene::Float4{1, 0, 0, 1}));
  EXPECT_EQ(red[1], red[0]);
  // A wide colour that cannot be seen records nothing.
  auto clear = p.EffectColor(Color{255, 0, 0, 0, wideRGB{9000, -100, 0}});
  // Components are not premultiplied: red stays 1 although alpha is 0.
  EXPECT_EQ(clear[0], (scene::Float4{1, 0, 0, 0}));
  EXPECT_EQ(clear[1], clear[0]);
  EXPECT_TRUE(s.Wide.empty());

  Color wide{255, 0, 0, 255, wideRGB{9216, -512, 0}};
  auto both = p.EffectColor(wide);
  // The wide red of 1.125 and green of -0.0625 come back unclamped, and alpha comes from the byte
  // of the plain colour. Dividing by a power of two is exact here, so plain equality works.
  EXPECT_EQ(both[1], (scene::Float4{9216 / 8192.f, -512 / 8192.f, 0, 1}));
  ASSERT_EQ(s.Wide.size(), 1u);
  EXPECT_EQ(s.Wide[0].Set, scene::WideColors::kColor);
  EXPECT_EQ(s.Wide[0].Color, both[1]);
  p.EffectColor(wide);  // the same record again is shared
  EXPECT_EQ(s.Wide.size(), 1u);
}

TEST(Material, EffectAppendsOneOpAndItsParameters) {
  scene::Scene s;
  Painter p(nullptr, s, 2);
  p.opacity = 0.5f;
  auto frost = std::make_shared<scene::Effect>();
  EffectParams params{};
  params[2] = {1, 2, 3, 4};
  // The null effect and the zero width must both stop at the guard, before an op or a record is
  // appended.
  p.Effect(nullptr, {0, 0, 10, 10}, {}, 0, params);
  p.Effect(frost, {0, 0, 0, 10}, {}, 0, params);
  EXPECT_TRUE(s.Ops.empty());
  p.Effect(frost, {1.3f, 2, 10, 5}, {1, 2, 3, 4}, 6, params);
  ASSERT_EQ(s.Ops.size(), 1u);
  const scene::Op& op = s.Ops[0];
  EXPECT_EQ(op.Kind, scene::OpKind::kEffect);
  EXPECT_TRUE(op.Continuous);
  // At scale 2 the left edge is 1.3 * 2 = 2.6, which snaps to pixel 3; the width of 10 points
  // still gives 20 pixels.
  EXPECT_EQ(op.Rect, (scene::Rect{3, 4, 20, 10}));
  EXPECT_EQ(op.Radii, (scene::Radii{2, 4, 6, 8}));
  EXPECT_EQ(op.Start, 0);
  EXPECT_FLOAT_EQ(op.Opacity, 0.5f);
  ASSERT_EQ(s.Effects.size(), 1u);
  EXPECT_EQ(s.Effects[0].Effect, frost);
  // Six and not twelve: the scale of 2 applies to the radii above but not to the blur.
  EXPECT_FLOAT_EQ(s.Effects[0].Blur, 6);
  EXPECT_EQ(s.Effects[0].Params[2], (scene::Float4{1, 2, 3, 4}));
}

TEST(Material, EffectBackdropWithoutATransform) {
  scene::Scene s;
  // EffectBackdrop reads the frame size from the scene, so it has to be set before the call.
  s.Reset(400, 300, scene::Color{});
  Painter p(nullptr, s, 2);
  EffectBackdrop bd = p.EffectBackdrop({10, 20, 50, 40}, 8, {3, -2});
  // The snapped rect starts at pixel (20, 40).
  EXPECT_EQ(bd.ToFrame[0], (std::array<float, 3>{2, 0, 23}));
  EXPECT_EQ(bd.ToFrame[1], (std::array<float, 3>{0, 2, 38}));
  // The expected values come from the same BackdropOf, so this checks that the rectangle arrives
  // in pixels and the blur unscaled, not how the area is chosen.
  scene::Backdrop want = s.BackdropOf(400, 300, {20, 40, 100, 80}, 8);
  EXPECT_EQ(bd.Origin, (std::array<float, 2>{static_cast<float>(want.Area.Min.X),
                                             static_cast<float>(want.Area.Min.Y)}));
  EXPECT_EQ(bd.Down, want.Down);
  EXPECT_EQ(bd.W, want.Size().X);
  EXPECT_EQ(bd.H, want.Size().Y);
}

TEST(Material, EffectWordsAreZeroedSceneStorage) {
  scene::Scene s;
  // Words already in the scene make the start offset visible: the new span must begin at index 2
  // and leave both sevens alone.
  s.Words = {7, 7};
  Painter p(nullptr, s, 1);
  std::span<uint32_t> w = p.EffectWords(3);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w.data(), s.Words.data() + 2);
  EXPECT_EQ(s.Words, (std::vector<uint32_t>{7, 7, 0, 0, 0}));
  // Zero is a valid count and gives an empty span; a negative one ends the process.
  EXPECT_TRUE(p.EffectWords(0).empty());
  EXPECT_DEATH(p.EffectWords(-1), "ui: EffectWords of a negative count");
}

// Fills the box in its colour; remembers what it was asked to paint.
class tint : public Material {
 public:
  explicit tint(Color c) : colour(c) {}
  void PaintMaterial(Painter& p, const scene::Rect& box, const scene::Radii& radii) override {
    painted = box;
    corners = radii;
    p.FillRadii(box, radii, colour);
  }
  Color colour;
  scene::Rect painted;
  scene::Radii corners{};
};

// Makes a tint per element, darker for each one.
class shades : public MaterialBuilder {
 public:
  std::shared_ptr<Material> BuildMaterial(Element) override {
    builds++;
    // The counter has gone up already, so the first tint has blue 200 - 50 = 150 and the second
    // 100. Four builds reach 0, the lowest value that fits the byte.
    return std::make_shared<tint>(Color{0, 0, static_cast<uint8_t>(200 - 50 * builds), 255});
  }
  // The base leaves this pure virtual, so it must exist; reaching it means the builder was painted
  // in place of the material it made.
  void PaintMaterial(Painter&, const scene::Rect&, const scene::Radii&) override {
    ADD_FAILURE() << "a builder is never painted itself";
  }
  int builds = 0;
};

TEST(Material, PaintsTheBackgroundUnderTheBorder) {
  layoutHarness h;
  auto glass = std::make_shared<tint>(Color{0, 200, 0, 255});
  node* e = nullptr;
  h.drawFrame(200, 100, 1, [&] {
    e = h.box()->Width(50)->Height(20)->Radius({4})->Border(2, Color{255, 0, 0, 255});
    e->Background(Color{0, 0, 255, 255})->Material(glass);
  });
  // The material wins although the element also has a background colour.
  EXPECT_EQ(e->fill, kFillMaterial);
  // The box handed over is the full 50 x 20, with the 2-point border not subtracted.
  EXPECT_EQ(glass->painted, (scene::Rect{0, 0, 50, 20}));
  EXPECT_EQ(glass->corners, (scene::Radii{4, 4, 4, 4}));
  const std::vector<scene::Op>& ops = h.rt.scene.Ops;
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].Color, (scene::Color{0, 200, 0, 255}));  // the material, not the colour
  EXPECT_EQ(ops[1].Color, scene::Color{});                  // the border alone, over it
  EXPECT_EQ(ops[1].BorderColor, (scene::Color{255, 0, 0, 255}));
}

TEST(Material, ABuilderMakesTheMaterialOfEachElement) {
  layoutHarness h;
  auto builder = std::make_shared<shades>();
  // One builder shared by two elements must run once for each, in build order, which the two blue
  // values below show.
  h.drawFrame(200, 100, 1, [&] {
    h.box()->Width(10)->Height(10)->Material(builder);
    h.box()->Width(10)->Height(10)->Material(builder);
  });
  EXPECT_EQ(builder->builds, 2);
  ASSERT_EQ(h.rt.scene.Ops.size(), 2u);
  EXPECT_EQ(h.rt.scene.Ops[0].Color.B, 150);
  EXPECT_EQ(h.rt.scene.Ops[1].Color.B, 100);
}

}  // namespace
}  // namespace orvo::ui
