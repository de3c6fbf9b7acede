// Bitmaps in boxes end to end: a row of image elements, one per fit mode,
// each showing the same 60 x 30 picture in a 50 x 50 box with rounded
// corners, then a picture drawn small (sampled from a halved level), a
// pixelated one drawn large and a mirrored, tinted region. The frame is
// built, laid out, committed, painted and drawn by the software renderer,
// then compared with a committed picture. KUVO_UPDATE_GOLDENS=1 rewrites the
// picture after a deliberate change.

#include <gtest/gtest.h>

#include <memory>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/image.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_image.h"
#include "orvo/ui/paint/paint_svg.h"
#include "orvo/ui/pictures/bitmap.h"

namespace orvo::ui {
namespace {

// Four quadrants (orange, green, indigo, pink) with a white middle band, so
// that each fit shows a different cut.
Bitmap quadrants(int w, int h) {
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = 4 * w;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool right = x >= w / 2, bottom = y >= h / 2;
      std::array<uint8_t, 4> c = !bottom ? (right ? std::array<uint8_t, 4>{16, 185, 129, 255}
                                                  : std::array<uint8_t, 4>{245, 158, 11, 255})
                                         : (right ? std::array<uint8_t, 4>{236, 72, 153, 255}
                                                  : std::array<uint8_t, 4>{99, 102, 241, 255});
      if (x >= w * 2 / 5 && x < w * 3 / 5) c = {255, 255, 255, 255};
      pic->Pix.insert(pic->Pix.end(), c.begin(), c.end());
    }
  }
  return NewBitmap(pic);
}

TEST(ImageGolden, FitModesLevelsAndRegions) {
  layoutHarness h;
  Bitmap picture = quadrants(60, 30);
  Bitmap large = quadrants(400, 200);
  Bitmap pixels = quadrants(5, 4).Pixelated();
  raster::Image img = h.drawFrame(420, 80, 2, [&] {
    h.c.root->Background(Color{236, 239, 243, 255})->Padding({10})->Row()->Gap(10);
    h.children(h.c.root, [&] {
      for (uint8_t fit : {kFitContain, kFitCover, kFitFill, kFitScaleDown, uint8_t{4}}) {
        node* n = h.box()->Size(50, 50)->Background(Color{255, 255, 255, 255})->Radius({8});
        n->kind = Kind::kImage;
        n->more().image = picture;
        n->more().fit = fit;
        n->more().objectX = fit == kFitCover ? -0.5f : 0;
      }
      node* canvas = h.box()->Size(100, 50)->Background(Color{255, 255, 255, 255});
      canvas->Draw([&](Painter& p, Rect r) {
        p.Image(large, {r.X, r.Y, 40, 20}, kFitContain);
        p.Image(pixels, {r.X + 45, r.Y, 25, 20}, kFitFill);
        p.ImageRegion(picture, {0, 0, 30, 15}, {r.X + 45, r.Y + 25, 50, 25},
                      ImageOptions{.FlipX = true, .Tint = Color{30, 64, 175, 255}});
      });
    });
  });
  // The large picture drawn at 40 x 20 points (80 x 40 pixels) samples the
  // level halved twice: 5 bitmap pixels a device pixel.
  bool halvedTwice = false;
  for (const scene::Op& op : h.rt.scene.Ops) {
    if (op.Kind == scene::OpKind::kImage && op.Image != nullptr && op.Image->W == 100)
      halvedTwice = true;
  }
  EXPECT_TRUE(halvedTwice);
  EXPECT_EQ(raster::golden::Match("orvo/ui", "images_in_boxes", img), "");
}

}  // namespace
}  // namespace orvo::ui
