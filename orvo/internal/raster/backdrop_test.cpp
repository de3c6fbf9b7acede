/*
 * Checks the backdrop at two levels. The first tests fill a small frame by hand and call read
 * directly, comparing texels with values worked out from the input. The later ones draw whole
 * scenes with an effect op and look at the finished pixels, which also covers the order of ops and
 * the choice of glyphs.
 */
#include "orvo/internal/raster/backdrop.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster {
namespace {

// The target points into the image's own pixels, so img has to outlive its use.
detail::target targetOf(Image& img) { return {img.Pix().data(), img.W(), img.H(), img.Stride()}; }

void setPixel(Image& img, int x, int y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  uint8_t* p = img.At(x, y);
  p[0] = b;
  p[1] = g;
  p[2] = r;
  p[3] = a;
}

// The columns hold red 0, 50, 100, 150 and 200. Blocks of two average to 25 and 125, and the odd
// fifth column fills a third texel alone.
TEST(Backdrop, AveragesBlocksAndRepeatsTheLastColumn) {
  Image frame = NewImage(5, 2);
  for (int x = 0; x < 5; x++) {
    for (int y = 0; y < 2; y++) setPixel(frame, x, y, 0, 0, static_cast<uint8_t>(x * 50), 255);
  }
  detail::backdrop bd;
  // Zero sigma and radius stop read after the averaging pass, so the texels are plain block means.
  scene::Backdrop geometry{scene::IRect{{0, 0}, {5, 2}}, 2, 0, 0};
  bd.read(targetOf(frame), geometry, 0);
  ASSERT_EQ(bd.img.W, 3);
  ASSERT_EQ(bd.img.H, 1);
  // Red comes first: the frame's B, G, R, A bytes are read as R, G, B, A.
  EXPECT_FLOAT_EQ(bd.img.Pix[0], detail::unit(25));
  EXPECT_FLOAT_EQ(bd.img.Pix[4], detail::unit(125));
  // The last texel stands for columns 4 and (repeated) 4.
  EXPECT_FLOAT_EQ(bd.img.Pix[8], detail::unit(200));
  EXPECT_FLOAT_EQ(bd.img.Pix[3], 1);
}

// Weights divided by their sum must give a constant colour back, also at the borders where edge
// texels repeat.
TEST(Backdrop, BlurKeepsAUniformBackdropUniform) {
  Image frame = NewImage(64, 48);
  for (int y = 0; y < 48; y++) {
    for (int x = 0; x < 64; x++) setPixel(frame, x, y, 30, 140, 200, 255);
  }
  // An infinite blur too, which reaches as far as the widest.
  for (float blur : {9.0f, INFINITY}) {
    // One worker runs the lines on the calling thread; four send them through the team.
    for (int workers : {1, 4}) {
      detail::backdrop bd;
      scene::Backdrop geometry = scene::BackdropOf(64, 48, {10, 10, 40, 20}, blur);
      // With a radius of 0 the blur passes would be skipped and the checks below would pass
      // without testing them.
      ASSERT_GT(geometry.Radius, 0);
      bd.read(targetOf(frame), geometry, workers);
      for (size_t i = 0; i < bd.img.Pix.size(); i += 4) {
        // The tolerance is one eight-bit level, as each pass rounds to such levels, plus a little
        // for float error.
        ASSERT_NEAR(bd.img.Pix[i], detail::unit(200), 1.0f / 255 + 1e-6f) << blur << " " << i;
        ASSERT_NEAR(bd.img.Pix[i + 1], detail::unit(140), 1.0f / 255 + 1e-6f) << blur << " " << i;
        ASSERT_NEAR(bd.img.Pix[i + 3], 1, 1.0f / 255 + 1e-6f) << blur << " " << i;
      }
    }
  }
}

// A program that shows the backdrop's red as is.
class showBackdrop : public scene::EffectPixels {
 public:
  void Begin(const scene::EffectOp&, const scene::Rect&, const scene::Radii&) override {}
  std::array<float, 4> Color(float x, float y, const scene::BackdropImage* b) const override {
    // Blue occurs nowhere else in the scene that uses this program, so a backdrop that was not
    // passed shows up as a wrong colour.
    if (b == nullptr) return {0, 0, 1, 1};
    std::array<float, 3> c = b->Sample(x, y);
    return {c[0], c[1], c[2], 1};
  }
};

// The effect sits between a red fill of the whole frame and a green fill of one corner. Its centre
// must show the earlier red, 200, and the corner, which lies outside the effect, must show that
// drawing goes on after it.
TEST(Backdrop, EffectSeesEveryEarlierOpAndNoLaterOne) {
  scene::Scene s = testing::NewScene(64, 64, {0, 0, 0, 255});
  testing::AddFill(s, {0, 0, 64, 64}, {200, 0, 0, 255});
  auto effect = std::make_shared<scene::Effect>();
  effect->Backdrop = true;
  effect->Pixels = [] { return std::make_unique<showBackdrop>(); };
  s.Effects.emplace_back().Effect = effect;
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kEffect;
  op.Rect = {16, 16, 32, 32};
  testing::AddFill(s, {0, 0, 8, 8}, {0, 255, 0, 255});
  // The picture must not depend on how many workers share it.
  for (int workers : {1, 7}) {
    Renderer r;
    r.SetWorkers(workers);
    r.Render(s);
    testing::Pixel p = testing::At(r.Image(), 32, 32);
    EXPECT_EQ(p, (testing::Pixel{0, 0, 200, 255})) << workers;
    EXPECT_EQ(testing::At(r.Image(), 2, 2), (testing::Pixel{0, 255, 0, 255}));
  }
}

TEST(Backdrop, MaskedEffectSkipsColorGlyphs) {
  testing::GlyphAtlases a = testing::NewGlyphAtlases();
  scene::Scene s = testing::NewScene(40, 20);
  s.MaskAtlas = a.mask;
  s.ColorAtlas = a.color;
  scene::Glyph& mask = s.Glyphs.emplace_back();
  mask.X = 2;
  mask.Y = 2;
  mask.U = static_cast<uint16_t>(a.maskAt[0].X);
  mask.V = static_cast<uint16_t>(a.maskAt[0].Y);
  mask.UW = testing::GlyphAtlases::kGlyphW;
  mask.VH = testing::GlyphAtlases::kGlyphH;
  // The copy is taken before push_back, which may move the vector's elements and leave the mask
  // reference dangling.
  scene::Glyph color = mask;
  color.X = 20;
  color.Colored = true;
  color.U = static_cast<uint16_t>(a.emojiAt.X);
  color.V = static_cast<uint16_t>(a.emojiAt.Y);
  s.Glyphs.push_back(color);
  scene::EffectOp& eop = s.Effects.emplace_back();
  eop.Effect = testing::RampEffect();
  // The range takes in both glyphs, so leaving out the coloured one is up to the renderer.
  eop.Glyphs = {0, 2};
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kEffect;
  op.Rect = {0, 0, 40, 20};
  Image img = testing::Draw(s);
  int drawnLeft = 0;
  int drawnRight = 0;
  for (int y = 0; y < 20; y++) {
    for (int x = 0; x < 40; x++) {
      if (testing::At(img, x, y).A == 0) continue;
      (x < 20 ? drawnLeft : drawnRight)++;
    }
  }
  // Without this check an effect that draws nothing at all would pass.
  EXPECT_GT(drawnLeft, 0);
  EXPECT_EQ(drawnRight, 0);
}

}  // namespace
}  // namespace orvo::raster
