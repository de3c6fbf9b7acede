// Images, layers and rich text together, end to end: a row of image
// elements (one per fit mode), a blurred card beside a sharp one, and a
// paragraph of rich text with run backgrounds (plain, rounded, padded),
// underlines, a dotted underline, a strike-through in its own colour and a
// coloured run. The frame is built, laid out, committed, painted and drawn
// by the software renderer, then compared with a committed picture.
// KUVO_UPDATE_GOLDENS=1 rewrites the picture after a deliberate change.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/image.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_image.h"
#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/text/rich_text.h"

namespace orvo::ui {
namespace {

// Left half teal, right half amber, a white stripe down the middle.
Bitmap halves(int w, int h) {
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = 4 * w;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::array<uint8_t, 4> c = x < w / 2 ? std::array<uint8_t, 4>{13, 148, 136, 255}
                                           : std::array<uint8_t, 4>{217, 119, 6, 255};
      if (x >= w * 9 / 20 && x < w * 11 / 20) c = {255, 255, 255, 255};
      if (y < h / 5) c[2] = 200;
      pic->Pix.insert(pic->Pix.end(), c.begin(), c.end());
    }
  }
  return NewBitmap(pic);
}

TEST(LayersGolden, FitModesBlurAndRichText) {
  layoutHarness h;
  Bitmap picture = halves(60, 30);
  constexpr Color kInk{30, 41, 59, 255};
  std::vector<Span> paragraph{
      {.Text = "Plain, "},
      {.Text = "marked", .Background = Color{254, 240, 138, 255}},
      {.Text = " and "},
      {.Text = "pill",
       .Color = Color{255, 255, 255, 255},
       .Background = Color{79, 70, 229, 255},
       .Radius = 4},
      {.Text = " runs, "},
      {.Text = "underlined", .Underline = true},
      {.Text = ", "},
      {.Text = "dotted", .DottedUnderline = true, .DecorationColor = Color{220, 38, 38, 255}},
      {.Text = ", "},
      {.Text = "struck",
       .Strikethrough = true,
       .DecorationColor = Color{220, 38, 38, 255},
       .DecorationThickness = 2},
      {.Text = " and "},
      {.Text = "padded",
       .Background = Color{187, 247, 208, 255},
       .Radius = 6,
       .PaddingX = 5,
       .PaddingY = 2},
      {.Text = " in "},
      {.Text = "colour.", .Weight = 700, .Color = Color{190, 24, 93, 255}},
  };
  raster::Image img = h.drawFrame(420, 200, 2, [&] {
    h.c.root->Background(Color{241, 245, 249, 255})->Padding({10})->Gap(12);
    h.children(h.c.root, [&] {
      node* fits = h.box()->Row()->Gap(10);
      h.children(fits, [&] {
        for (uint8_t fit : {kFitContain, kFitCover, kFitFill, kFitScaleDown, uint8_t{4}}) {
          node* n = h.box()->Size(50, 40)->Background(Color{255, 255, 255, 255})->Radius({6});
          n->kind = Kind::kImage;
          n->more().image = picture;
          n->more().fit = fit;
        }
      });
      node* row = h.box()->Row()->Gap(16);
      h.children(row, [&] {
        node* cards = h.box()->Row()->Gap(10);
        h.children(cards, [&] {
          h.box()->Size(50, 40)->Radius({8})->Background(Color{124, 58, 237, 255})->Blur(3);
          h.box()->Size(50, 40)->Radius({8})->Background(Color{124, 58, 237, 255});
        });
        node* text = coreRichText(h.c, paragraph);
        text->Width(250)->TextColor(kInk);
      });
    });
  });
  EXPECT_EQ(raster::golden::Match("orvo/ui", "layers_and_rich_text", img), "");
}

}  // namespace
}  // namespace orvo::ui
