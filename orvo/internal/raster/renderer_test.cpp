#include "orvo/internal/raster/renderer.h"

#include <gtest/gtest.h>

#include "orvo/internal/raster/drawer.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster {
namespace {

using testing::AddFill;
using testing::At;
using testing::Draw;
using testing::NewScene;
using testing::Pixel;

// An effect program of one flat colour.
class flatPixels : public scene::EffectPixels {
 public:
  explicit flatPixels(std::array<float, 4> c) : c_(c) {}
  void Begin(const scene::EffectOp&, const scene::Rect&, const scene::Radii&) override {}
  std::array<float, 4> Color(float, float, const scene::BackdropImage*) const override {
    return c_;
  }

 private:
  std::array<float, 4> c_;
};

std::shared_ptr<scene::Effect> flatEffect(std::array<float, 4> c) {
  auto e = std::make_shared<scene::Effect>();
  e->Name = "flat";
  e->Pixels = [c] { return std::make_unique<flatPixels>(c); };
  return e;
}

scene::Op& addEffect(scene::Scene& s, scene::Rect r, std::shared_ptr<scene::Effect> e) {
  scene::EffectOp& eop = s.Effects.emplace_back();
  eop.Effect = std::move(e);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kEffect;
  op.Rect = r;
  op.Start = static_cast<int32_t>(s.Effects.size() - 1);
  return op;
}

TEST(Renderer, FirstRenderDrawsWholeFrame) {
  scene::Scene s = NewScene(40, 30, {255, 0, 0, 255});
  Renderer r;
  std::span<const scene::IRect> damage = r.Render(s);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0], (scene::IRect{{0, 0}, {40, 30}}));
  EXPECT_EQ(r.Image().W(), 40);
  EXPECT_EQ(r.Image().H(), 30);
  EXPECT_EQ(r.Image().Stride(), 160);
  EXPECT_EQ(At(r.Image(), 39, 29), (Pixel{0, 0, 255, 255}));
}

TEST(Renderer, IdenticalSceneDrawsNothing) {
  scene::Scene s = NewScene(40, 30);
  AddFill(s, {5, 5, 10, 10}, {0, 255, 0, 255});
  Renderer r;
  r.Render(s);
  EXPECT_TRUE(r.Render(s).empty());
}

TEST(Renderer, DamageOfHalfTheFrameRedrawsWhole) {
  scene::Scene s = NewScene(100, 100);
  // Bounds grow by one pixel and are cut to the frame: (0, 0)-(100, 50).
  AddFill(s, {0, 0, 100, 49}, {0, 0, 255, 255});
  AddFill(s, {10, 80, 10, 10}, {0, 0, 255, 255});
  Renderer r;
  r.Render(s);
  s.Ops[0].Color.R = 1;
  std::span<const scene::IRect> damage = r.Render(s);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0], (scene::IRect{{0, 0}, {100, 100}}));
  // A small change draws only its own bounds.
  s.Ops[1].Color.R = 1;
  damage = r.Render(s);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0], (scene::IRect{{9, 79}, {21, 91}}));
}

TEST(Renderer, InvalidateAndReleaseDrawWhole) {
  scene::Scene s = NewScene(20, 20);
  Renderer r;
  r.Render(s);
  r.Invalidate();
  EXPECT_EQ(r.Render(s).size(), 1u);
  r.Release();
  EXPECT_EQ(r.Image().W(), 0);
  std::span<const scene::IRect> damage = r.Render(s);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(r.Image().W(), 20);
  // A size change draws whole.
  s.Width = 30;
  damage = r.Render(s);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0].Max.X, 30);
}

TEST(Renderer, EffectAsFirstOpStillClears) {
  scene::Scene s = NewScene(20, 20, {0, 0, 255, 255});
  addEffect(s, {5, 5, 10, 10}, flatEffect({0, 1, 0, 1}));
  Image img = NewImage(20, 20);
  std::fill(img.Pix().begin(), img.Pix().end(), uint8_t{77});
  Render(&img, s);
  EXPECT_EQ(At(img, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(At(img, 10, 10), (Pixel{0, 255, 0, 255}));
}

TEST(Renderer, EffectWithoutProgramDrawsNothing) {
  scene::Scene s = NewScene(20, 20);
  auto e = std::make_shared<scene::Effect>();
  addEffect(s, {0, 0, 20, 20}, e);
  AddFill(s, {0, 0, 5, 5}, {255, 255, 255, 255});
  Image img = Draw(s);
  EXPECT_EQ(At(img, 10, 10), Pixel{});
  EXPECT_EQ(At(img, 2, 2), (Pixel{255, 255, 255, 255}));
}

TEST(Renderer, RunAfterPushClipIsClipped) {
  // The effect splits the ops into two runs; the second run's fill is still
  // inside the clip pushed in the first.
  scene::Scene s = NewScene(30, 30);
  scene::Op& clip = s.Ops.emplace_back();
  clip.Kind = scene::OpKind::kPushClip;
  clip.Rect = {0, 0, 10, 30};
  addEffect(s, {0, 0, 5, 5}, flatEffect({1, 0, 0, 1}));
  AddFill(s, {0, 10, 30, 10}, {255, 255, 255, 255});
  s.Ops.emplace_back().Kind = scene::OpKind::kPopClip;
  s.Ops.emplace_back().Kind = scene::OpKind::kPopClip;  // nothing pushed: ignored
  AddFill(s, {0, 25, 30, 5}, {0, 0, 255, 255});
  Image img = Draw(s);
  EXPECT_EQ(At(img, 5, 15), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(At(img, 20, 15), Pixel{});
  EXPECT_EQ(At(img, 2, 2), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(At(img, 20, 27), (Pixel{255, 0, 0, 255}));
}

TEST(Renderer, WorkersByArea) {
  // 100 x 100 on 8 processors: 10000 / 131072 is 0, so one worker.
  detail::bandSplit small = detail::splitBands(scene::IRect::FromXYWH(0, 0, 100, 100), 64, 8);
  EXPECT_EQ(small.workers, 1);
  EXPECT_EQ(small.bands, 2);
  // 2000 x 1000: 16 bands of 64 rows (the last 40), at most 8 workers.
  detail::bandSplit large = detail::splitBands(scene::IRect::FromXYWH(0, 0, 2000, 1000), 64, 8);
  EXPECT_EQ(large.bands, 16);
  EXPECT_EQ(large.workers, 8);
  EXPECT_EQ(detail::splitBands(scene::IRect::FromXYWH(0, 0, 2000, 1000), 64, 3).workers, 3);
}

TEST(Image, RGBASwapsRedAndBlue) {
  Image img = NewImage(1, 1);
  uint8_t* p = img.Pix().data();
  p[0] = 1;
  p[1] = 2;
  p[2] = 3;
  p[3] = 4;
  EXPECT_EQ(img.RGBA(), (std::vector<uint8_t>{3, 2, 1, 4}));
}

TEST(Image, ResizeKeepsMemoryThatFits) {
  Image img = NewImage(4, 4);
  img.Pix()[0] = 9;
  img.Resize(2, 2);
  EXPECT_EQ(img.Pix().size(), 16u);
  EXPECT_EQ(img.Pix()[0], 9);
  img.Resize(8, 8);
  EXPECT_EQ(img.Pix()[0], 0);
  img.Resize(-3, 5);
  EXPECT_EQ(img.W(), 0);
  EXPECT_TRUE(img.Pix().empty());
}

// Sizes past the pixel limit (a window reported at 100,000 by 100,000 points
// and scale 0.5 asked for 10 GB) take no memory; Resize does not touch the
// pages it maps, so the test costs nothing where the limit is missing.
TEST(Image, ResizePastThePixelLimitTakesNoMemory) {
  const std::pair<int, int> sizes[] = {{1 << 15, (1 << 14) + 1}, {50000, 50000}};
  for (auto [w, h] : sizes) {
    Image img = NewImage(2, 2);
    img.Resize(w, h);
    EXPECT_EQ(img.W(), 0) << w << "x" << h;
    EXPECT_TRUE(img.Pix().empty()) << w << "x" << h;
  }
}

TEST(Renderer, CanvasesAreDrawnWhenStale) {
  auto canvas = scene::NewCanvas(4, 4);
  canvas->Scene->Reset(4, 4, {0, 255, 0, 255});
  scene::Scene s = NewScene(8, 8);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kImage;
  op.Rect = {0, 0, 8, 8};
  op.Image = canvas;
  op.Src = {0, 0, 4, 4};
  Image img = Draw(s);
  EXPECT_EQ(canvas->PixVersion, canvas->Version());
  ASSERT_EQ(canvas->Pix.size(), 64u);
  EXPECT_EQ(canvas->Pix[1], 255);  // R, G, B, A order
  EXPECT_EQ(At(img, 4, 4), (Pixel{0, 255, 0, 255}));
  // Current pixels are kept; pixels shorter than the size are drawn again.
  canvas->Pix[1] = 7;
  Draw(s);
  EXPECT_EQ(canvas->Pix[1], 7);
  canvas->Pix.resize(8);
  Draw(s);
  ASSERT_EQ(canvas->Pix.size(), 64u);
  EXPECT_EQ(canvas->Pix[1], 255);
}

}  // namespace
}  // namespace orvo::raster
