#include "orvo/internal/raster/painter.h"

#include <gtest/gtest.h>

#include "orvo/internal/gamut/pixel.h"

namespace orvo::raster::detail {
namespace {

using scene::PaintKind;

scene::Op gradientOp(PaintKind paint, scene::Color a, scene::Color b) {
  scene::Op op;
  op.Rect = {0, 0, 100, 10};
  op.Paint = paint;
  op.Color = a;
  op.Color2 = b;
  op.Gradient = {0, 0, 100, 0};
  return op;
}

TEST(Painter, LinearTwoColours) {
  scene::Op op = gradientOp(PaintKind::kLinear, {255, 0, 0, 255}, {0, 0, 255, 255});
  painter p = newPainter(op, {}, 1);
  color4 mid = p.at(50, 5);
  EXPECT_FLOAT_EQ(mid[0], 0.5f);
  EXPECT_FLOAT_EQ(mid[2], 0.5f);
  EXPECT_FLOAT_EQ(p.at(-10, 0)[0], 1);  // clamped before the start
  // Coinciding start and end points show Color everywhere.
  op.Gradient = {30, 30, 30, 30};
  painter same = newPainter(op, {}, 1);
  EXPECT_EQ(same.at(90, 2), same.c1);
}

TEST(Painter, OpacityIsFoldedIn) {
  scene::Op op;
  op.Color = {255, 255, 255, 255};
  painter p = newPainter(op, {}, 0.5f);
  EXPECT_FLOAT_EQ(p.at(0, 0)[3], 0.5f);
  EXPECT_FLOAT_EQ(p.at(0, 0)[0], 0.5f);
}

TEST(Painter, OklabGradients) {
  // Between two transparent colours: nothing.
  painter clear =
      newPainter(gradientOp(PaintKind::kLinearOklab, {255, 0, 0, 0}, {0, 0, 255, 0}), {}, 1);
  EXPECT_FALSE(clear.visible());
  EXPECT_EQ(clear.at(50, 0), kTransparent);
  // Opaque red to transparent keeps red's hue instead of passing through grey.
  painter fade =
      newPainter(gradientOp(PaintKind::kLinearOklab, {255, 0, 0, 255}, {0, 0, 255, 0}), {}, 1);
  color4 c = fade.at(50, 0);
  EXPECT_NEAR(c[3], 0.5f, 1e-5f);
  EXPECT_NEAR(c[0] / c[3], 1, 0.01f);
  EXPECT_NEAR(c[2] / c[3], 0, 0.01f);
  // The float Oklab conversions invert each other.
  for (scene::Color col : {scene::Color{255, 255, 255, 255}, scene::Color{12, 200, 77, 255},
                           scene::Color{0, 0, 0, 255}}) {
    std::array<float, 3> lab = gamut::OklabOf8Bit(col.R, col.G, col.B);
    std::array<float, 3> rgb = gamut::EncodedSRGBOfOklab(lab[0], lab[1], lab[2]);
    EXPECT_NEAR(rgb[0] * 255, col.R, 0.05f);
    EXPECT_NEAR(rgb[1] * 255, col.G, 0.05f);
    EXPECT_NEAR(rgb[2] * 255, col.B, 0.05f);
  }
}

TEST(Painter, Stops) {
  std::vector<scene::Stop> stops;
  for (int i = 0; i < 40; i++) {
    stops.push_back({{static_cast<uint8_t>(i * 6), 0, 0, 255}, static_cast<float>(i) / 39});
  }
  scene::Op op = gradientOp(PaintKind::kLinearStops, {}, {});
  op.Stops = {0, 40};
  painter p = newPainter(op, stops, 1);
  // More than 32 stops: the first 32 are used; past the last, its colour.
  EXPECT_EQ(p.count, kMaxStops);
  EXPECT_FLOAT_EQ(p.at(100, 0)[0], static_cast<float>(31 * 6) / 255);
  // Between two stops the colours mix.
  float at = (stops[1].At + stops[2].At) / 2 * 100;
  EXPECT_NEAR(p.at(at, 0)[0], 9.0f / 255, 1e-5f);
  // An invalid range gives a transparent paint.
  for (std::array<int32_t, 2> bad : {std::array<int32_t, 2>{-1, 3}, std::array<int32_t, 2>{3, 3},
                                     std::array<int32_t, 2>{5, 2}, std::array<int32_t, 2>{0, 41}}) {
    op.Stops = bad;
    painter q = newPainter(op, stops, 1);
    EXPECT_FALSE(q.visible());
    EXPECT_EQ(q.at(50, 0), kTransparent);
  }
}

TEST(Painter, ConicStartsUpAndTurnsClockwise) {
  EXPECT_FLOAT_EQ(conicT(0, -1, 0), 0);
  EXPECT_FLOAT_EQ(conicT(1, 0, 0), 0.25f);
  EXPECT_FLOAT_EQ(conicT(0, 1, 0), 0.5f);
  EXPECT_NEAR(conicT(-1, 0, 0), 0.75f, 1e-6f);
}

TEST(Painter, Stripes) {
  scene::Op op = gradientOp(PaintKind::kStripes, {255, 0, 0, 255}, {0, 0, 255, 255});
  op.Gradient = {1, 0, 4, 10};  // along x: 4 pixels of Color every 10
  painter p = newPainter(op, {}, 1);
  EXPECT_FLOAT_EQ(p.at(2, 0)[0], 1);
  EXPECT_FLOAT_EQ(p.at(7, 0)[2], 1);
  EXPECT_FLOAT_EQ(p.at(12, 0)[0], 1);
  EXPECT_FLOAT_EQ(p.at(4, 0)[0], 0.5f);  // on the stripe's edge
}

TEST(Painter, Dash) {
  // A 30-pixel top side of width 1: 6 dashes and 5 gaps of 30/11 each.
  scene::Rect r{0, 0, 30, 30};
  scene::Float4 widths{1, 1, 1, 1};
  float seg = 30.0f / 11;
  EXPECT_FLOAT_EQ(dash(r, seg * 0.5f, 0.5f, widths), 1);
  EXPECT_FLOAT_EQ(dash(r, seg * 1.5f, 0.5f, widths), 0);
  EXPECT_FLOAT_EQ(dash(r, seg * 10.5f, 0.5f, widths), 1);
  // A side shorter than three widths is one dash.
  scene::Rect small{0, 0, 5, 40};
  scene::Float4 thick{2, 0, 0, 0};
  for (float x = 0.5f; x < 5; x += 1) EXPECT_FLOAT_EQ(dash(small, x, 0.5f, thick), 1) << x;
}

TEST(Painter, BorderPaint) {
  scene::Op op = gradientOp(PaintKind::kLinear, {255, 0, 0, 255}, {0, 0, 255, 255});
  op.BorderPaint = true;
  borderPainters b = borderPainter(op, {}, 1);
  ASSERT_TRUE(b.border.has_value());
  EXPECT_TRUE(b.inside.solid());
  // The border takes the gradient tinted by BorderColor.
  color4 c = borderAt(&*b.border, {255, 255, 255, 128}, 0, 0, kTransparent);
  EXPECT_NEAR(c[0], 128.0f / 255, 1e-6f);
  EXPECT_NEAR(c[3], 128.0f / 255, 1e-6f);
  EXPECT_EQ(borderAt(nullptr, {}, 0, 0, {1, 2, 3, 4}), (color4{1, 2, 3, 4}));
}

}  // namespace
}  // namespace orvo::raster::detail
