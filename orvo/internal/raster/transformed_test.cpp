/*
 * Draws small scenes with transformed ops through the one-shot Render and checks single pixels.
 * The expected values follow from geometry worked out by hand, with probes placed well inside or
 * outside a shape, or on an edge whose coverage is known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "orvo/internal/raster/channel.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster {
namespace {

using testing::At;
using testing::Draw;
using testing::NewScene;
using testing::Pixel;

TEST(Transformed, UninvertibleOpDrawsNothing) {
  scene::Scene s = NewScene(20, 20);
  scene::Op& op = testing::AddFill(s, {0, 0, 20, 20}, {255, 255, 255, 255});
  // Scaling y to zero flattens the plane onto a line, so there is no inverse to map pixels back
  // with.
  op.Transform = scene::Scaling(1, 0);
  Image img = Draw(s);
  for (int y = 0; y < 20; y++) {
    for (int x = 0; x < 20; x++) ASSERT_EQ(At(img, x, y), Pixel{});
  }
}

TEST(Transformed, RotatedSquareCoverageIsSixteenths) {
  scene::Scene s = NewScene(60, 60);
  scene::Op& op = testing::AddFill(s, {-15, -15, 30, 30}, {255, 255, 255, 255});
  op.Transform = scene::Translation(30, 30).Mul(scene::Rotation(45));
  Image img = Draw(s);
  std::set<int> allowed;
  // Sampling can yield just 17 coverages, 0/16 to 16/16; white at full alpha turns each directly
  // into an alpha byte.
  for (int n = 0; n <= 16; n++) allowed.insert(detail::to8(static_cast<float>(n) / 16));
  for (int y = 0; y < 60; y++) {
    for (int x = 0; x < 60; x++) {
      ASSERT_TRUE(allowed.count(At(img, x, y).A)) << x << "," << y;
    }
  }
  EXPECT_EQ(At(img, 30, 30).A, 255);
  // The half diagonal is about 21.2, while this pixel's centre lies 24.5 above the square's
  // centre.
  EXPECT_EQ(At(img, 30, 5).A, 0);
}

TEST(Transformed, PerspectivePlaneBehindTheViewerIsNotDrawn) {
  scene::Scene s = NewScene(40, 40);
  scene::Op& op = testing::AddFill(s, {0, 0, 40, 40}, {255, 255, 255, 255});
  // w = 1 - x / 20: the plane lies behind the viewer for local x >= 20.
  op.Transform = {1, 0, 0, 1, 0, 0, -0.05f, 0, true};
  Image img = Draw(s);
  // Frame 5.5 maps back to local x of about 4.3, where w is about 0.78: in front of the viewer and
  // inside the rect.
  EXPECT_EQ(At(img, 5, 5).A, 255);
  // Frame x = lx / w: local x up to 20 fills the frame's right side.
  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 40; x++) {
      Pixel p = At(img, x, y);
      // The first two columns and rows are exempt because the rect's own edges at 0 may be partly
      // covered there.
      ASSERT_TRUE(p.A == 0 || p == (Pixel{255, 255, 255, 255}) || x < 2 || y < 2) << x << "," << y;
    }
  }
}

TEST(Transformed, IdentityLikeTransformsMatchUntransformedDrawing) {
  // A 360-degree turn is the unset transform; a whole turn built by hand
  // draws through the transformed path with the same interior.
  scene::Scene plain = NewScene(40, 40);
  testing::AddFill(plain, {5, 5, 30, 30}, {10, 200, 30, 255}, {6, 6, 6, 6});
  scene::Scene turned = plain;
  // Identity values with the last field true: the transform counts as set, which forces the
  // inverse-mapping path.
  turned.Ops[0].Transform = {1, 0, 0, 1, 0, 0, 0, 0, true};
  Image a = Draw(plain);
  Image b = Draw(turned);
  EXPECT_EQ(At(a, 20, 20), At(b, 20, 20));
  // The first covered column: its samples start at x = 5.125, so all 16 fall inside the edge at 5.
  EXPECT_EQ(At(a, 5, 20), At(b, 5, 20));
  EXPECT_EQ(At(a, 0, 0), At(b, 0, 0));
}

TEST(Transformed, InnerShadowWithSmallBlurCutsTheExactHole) {
  scene::Scene s = NewScene(40, 40);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kShadow;
  op.Inset = true;
  // Below the blur limit of 1, so the hole is cut with sampled sharp coverage.
  op.Blur = 0.5f;
  op.Rect = {-5, -5, 10, 10};
  op.Cast = {-15, -15, 30, 30};
  op.Color = {0, 0, 0, 255};
  op.Transform = scene::Translation(20, 20).Mul(scene::Rotation(90));
  Image img = Draw(s);
  EXPECT_EQ(At(img, 20, 20).A, 0);
  // 11.5 left of the centre: outside the hole, which ends at 5, and inside the cast, which ends at
  // 15.
  EXPECT_EQ(At(img, 8, 20).A, 255);
  EXPECT_EQ(At(img, 30, 20).A, 255);
}

TEST(Transformed, ImageUnderRotationStaysInsideItsSource) {
  scene::Scene s = NewScene(40, 40);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kImage;
  op.Rect = {-10, -10, 20, 20};
  op.Image = testing::PixelArtPicture();
  op.Src = {0, 0, 8, 8};
  op.Pixelated = true;
  op.Transform = scene::Translation(20, 20).Mul(scene::Rotation(33));
  Image img = Draw(s);
  EXPECT_GT(At(img, 20, 20).A, 0);
  // The rotated picture reaches at most about 14.1 from its centre, and this pixel is over 24
  // away.
  EXPECT_EQ(At(img, 2, 2).A, 0);
}

}  // namespace
}  // namespace orvo::raster
