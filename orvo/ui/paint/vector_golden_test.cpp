// Vector painting end to end: a canvas whose draw callbacks fill and stroke
// paths, outline a rounded box with dashes, draw a rotated icon in two
// colours and an SVG picture cut to its box, and paint through a path clip;
// beside it a wavy-underlined label and an element under two mask layers.
// The frame is built, laid out, committed, painted and drawn by the software
// renderer with glyphs of the text system's test engine, then compared with
// a committed picture. KUVO_UPDATE_GOLDENS=1 rewrites the picture after a
// deliberate change.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/mask.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_icon.h"
#include "orvo/ui/paint/paint_svg.h"
#include "orvo/ui/pictures/svg_image.h"
#include "orvo/ui/shapes/path.h"

namespace orvo::ui {
namespace {

constexpr Color kVectorInk{31, 41, 55, 255};
constexpr Color kPaper{255, 255, 255, 255};
constexpr Color kIconRed{220, 38, 38, 255};
constexpr Color kIconBlue{37, 99, 235, 255};

// An arrow pointing right: its turn shows in the picture.
constexpr std::string_view kArrow =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<path d="M2 9h12V4l8 8-8 8v-5H2z"/></svg>)";

// A square picture in its own colours: four quadrants and a disc. Cover mode
// in a wide box shows its middle band only.
constexpr std::string_view kPicture =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
    R"(<rect width="50" height="50" fill="#f59e0b"/><rect x="50" width="50" height="50" fill="#10b981"/>)"
    R"(<rect y="50" width="50" height="50" fill="#6366f1"/>)"
    R"(<rect x="50" y="50" width="50" height="50" fill="#ec4899"/>)"
    R"(<circle cx="50" cy="50" r="22" fill="#ffffff"/></svg>)";

// A rounded rectangle as one closed path of lines and quarter-circle cubics.
Path roundedRect(const Rect& r, float radius) {
  constexpr float k = 0.5523f;  // cubic control distance of a quarter circle
  float x0 = r.X, y0 = r.Y, x1 = r.X + r.W, y1 = r.Y + r.H, c = radius * k;
  Path p;
  p.MoveTo(x0 + radius, y0).LineTo(x1 - radius, y0);
  p.CubeTo(x1 - radius + c, y0, x1, y0 + radius - c, x1, y0 + radius).LineTo(x1, y1 - radius);
  p.CubeTo(x1, y1 - radius + c, x1 - radius + c, y1, x1 - radius, y1).LineTo(x0 + radius, y1);
  p.CubeTo(x0 + radius - c, y1, x0, y1 - radius + c, x0, y1 - radius).LineTo(x0, y0 + radius);
  p.CubeTo(x0, y0 + radius - c, x0 + radius - c, y0, x0 + radius, y0).Close();
  return p;
}

// A five-pointed star drawn in one stroke, so that the even-odd rule leaves
// its centre open.
Path star(float cx, float cy, float r) {
  Path p;
  for (int i = 0; i < 5; i++) {
    double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    auto x = static_cast<float>(cx + r * std::cos(a));
    auto y = static_cast<float>(cy + r * std::sin(a));
    if (i == 0) {
      p.MoveTo(x, y);
    } else {
      p.LineTo(x, y);
    }
  }
  return p.Close().FillRule(kFillEvenOdd);
}

struct vectorView {
  layoutHarness& h;
  SVG arrow = MustParseSVG(kArrow);
  SVG picture = MustParseSVG(kPicture);
  // Set by the draw callback: the icon's mask, asked for again under the
  // icon's key in the same frame, was found without rasterising.
  bool iconMaskFound = false;
  bool iconMaskRasterised = false;

  void paths(Painter& p, Rect r) {
    p.FillPath(star(r.X + 40, r.Y + 44, 30), Color{234, 179, 8, 255});

    Path zigzag;
    zigzag.MoveTo(r.X + 84, r.Y + 70).LineTo(r.X + 100, r.Y + 24).LineTo(r.X + 116, r.Y + 70);
    zigzag.LineTo(r.X + 132, r.Y + 34).Join(kJoinMiter).Cap(kCapSquare);
    p.StrokePath(zigzag, 5, Color{22, 163, 74, 255});

    Path wave;
    wave.MoveTo(r.X + 150, r.Y + 60)
        .CubeTo(r.X + 170, r.Y + 10, r.X + 190, r.Y + 90, r.X + 210, r.Y + 30);
    p.StrokePath(wave.Cap(kCapRound), 3, Color{147, 51, 234, 255});

    Path outline = roundedRect({r.X + 6, r.Y + 6, r.W - 12, r.H - 12}, 12);
    outline.Dash(std::array<float, 2>{8, 5}, 0).Cap(kCapButt);
    p.StrokePath(outline, 2, Color{71, 85, 105, 255});

    // A gradient seen through a circle with a square cut out of it.
    Path hole;
    hole.Circle(r.X + 190, r.Y + 124, 26);
    hole.MoveTo(r.X + 182, r.Y + 116).LineTo(r.X + 198, r.Y + 116).LineTo(r.X + 198, r.Y + 132);
    hole.LineTo(r.X + 182, r.Y + 132).Close().FillRule(kFillEvenOdd);
    p.ClipPath(hole, [&] {
      LinearGradient g{
          .From = Color{14, 165, 233, 255}, .To = Color{244, 63, 94, 255}, .Angle = 45};
      p.FillGradient({r.X + 150, r.Y + 90, 80, 70}, g, 0);
    });
  }

  void pictures(Painter& p, Rect r) {
    // One turned arrow in two colours: one mask, two tints.
    Rect left{r.X + 20, r.Y + 100, 24, 24};
    Rect right{r.X + 56, r.Y + 100, 24, 24};
    p.drawIcon(arrow, left, 30, kIconRed);
    p.drawIcon(arrow, right, 30, kIconBlue);
    float s = p.Scale();
    uint64_t key = iconKey(arrow.id(), static_cast<int>(left.W * s), static_cast<int>(left.H * s),
                           iconRotation(30));
    text::GlyphImage found = h.sys->Mask(key, [&] {
      iconMaskRasterised = true;
      return text::MaskPixels{};
    });
    iconMaskFound = found.OK;

    p.drawSVG(picture, kFitCover, /*gray=*/false, {r.X + 92, r.Y + 96, 48, 40}, 0, 0, {6, 6, 6, 6},
              kVectorInk);
  }

  void build() {
    h.c.root->Background(Color{236, 239, 243, 255})->Padding({10})->Row()->Gap(10);
    h.children(h.c.root, [&] {
      node* canvas = h.box()->Size(240, 170)->Background(kPaper)->Radius({12});
      canvas->Draw([this](Painter& p, Rect r) { paths(p, r); });
      canvas->DrawOver([this](Painter& p, Rect r) { pictures(p, r); });

      node* side = h.box()->Column()->Gap(12);
      h.children(side, [&] {
        h.text("Wavy words")
            ->TextColor(kVectorInk)
            ->DecorationColor(Color{239, 68, 68, 255})
            ->WavyUnderline();
        // A band fading out to the right, intersected with a disc.
        node* masked = h.box()->Size(110, 90)->Background(Color{79, 70, 229, 255});
        LinearGradient fade{.From = Color{0, 0, 0, 255}, .To = Color{0, 0, 0, 0}, .Angle = 90};
        RadialGradient disc{.Stops = {{Color{0, 0, 0, 255}, 0.7f}, {Color{0, 0, 0, 0}, 1}},
                            .Radius = 45};
        masked->Masks({{.Image = fade, .Composite = MaskIntersect}, {.Image = disc}});
      });
    });
  }
};

TEST(VectorGolden, PathsIconsPicturesClipsAndMasks) {
  layoutHarness h;
  vectorView v{h};
  raster::Image img = h.drawFrame(390, 190, 2, [&] { v.build(); });
  EXPECT_TRUE(v.iconMaskFound);
  EXPECT_FALSE(v.iconMaskRasterised) << "the icon's mask is rasterised once, for both colours";

  // The two tints use one atlas mask: the same cell, the same size.
  std::vector<const scene::Glyph*> icons;
  for (const scene::Glyph& g : h.rt.scene.Glyphs) {
    scene::Color c = g.Color;
    if ((c.R == kIconRed.R && c.G == kIconRed.G && c.B == kIconRed.B) ||
        (c.R == kIconBlue.R && c.G == kIconBlue.G && c.B == kIconBlue.B)) {
      icons.push_back(&g);
    }
  }
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0]->U, icons[1]->U);
  EXPECT_EQ(icons[0]->V, icons[1]->V);
  EXPECT_EQ(icons[0]->W, icons[1]->W);
  EXPECT_EQ(icons[0]->H, icons[1]->H);

  EXPECT_EQ(raster::golden::Match("orvo/ui", "vector_painting", img), "");
}

}  // namespace
}  // namespace orvo::ui
