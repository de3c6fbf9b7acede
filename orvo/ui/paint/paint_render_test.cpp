// The paint pass end to end: a view laid out by the real layout, painted and
// drawn by the software renderer.

#include <gtest/gtest.h>

#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/layout/placement.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

// B, G, R, A of a pixel of the frame.
std::array<uint8_t, 4> pixel(raster::Image& img, int x, int y) {
  uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST(PaintRender, ClippedRoundedRowsAndAnAnchoredPopover) {
  layoutHarness h;
  installPlacement(h.rt.hooks);
  h.begin(200, 150);
  h.c.root->Background(Color{255, 255, 255, 255});
  node* badge = nullptr;
  node* panel = h.box()->Width(200)->Height(100)->Clip()->Radius({12});
  h.children(panel, [&] {
    for (int i = 0; i < 30; i++) {
      node* row = h.box()->Height(20)->Background(Color{0, 0, 255, 255})->Radius({6})->Row();
      if (i == 0)
        h.children(row, [&] {
          badge = h.box()->Width(10)->Height(10)->Background(Color{0, 255, 0, 255});
        });
    }
  });
  node* pop = h.box()->Width(40)->Height(20)->Background(Color{255, 0, 0, 255});
  pop->AttachTo(badge, 8, 0);  // under the badge's bottom-right corner
  h.layout();
  h.rt.commit(h.c.root, 200, 150);
  paint(h.rt, h.c.root, 200, 150, 1);

  raster::Image img;
  img.Resize(200, 150);
  raster::Render(&img, h.rt.scene);
  EXPECT_EQ(pixel(img, 100, 10), (std::array<uint8_t, 4>{255, 0, 0, 255}));  // a row (blue)
  EXPECT_EQ(pixel(img, 5, 5), (std::array<uint8_t, 4>{0, 255, 0, 255}));     // the badge
  EXPECT_EQ(pixel(img, 25, 15), (std::array<uint8_t, 4>{0, 0, 255, 255}));   // the popover (red)
  EXPECT_EQ(pixel(img, 100, 120),
            (std::array<uint8_t, 4>{255, 255, 255, 255}));  // rows past the clip
  EXPECT_EQ(pixel(img, 0, 99)[1], 255);  // the panel's rounded corner shows the white root
}

}  // namespace
}  // namespace orvo::ui
