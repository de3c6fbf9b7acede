/*
 * Exercises documents through their public calls: parsing and its errors, intrinsic size, fitting,
 * rotation, the caller's colour, and compositing onto images that already hold something. Most
 * tests draw small pictures and compare single pixels, read as packed RGBA with premultiplied
 * colour, or whole buffers. Several draw the same document by two routes and require equal bytes,
 * which guards the shortcuts taken for empty destinations.
 */
#include "orvo/internal/svg/doc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/pixels.h"
#include "orvo/internal/svg/svg_test_support.h"
#include "orvo/internal/svg/xml_tokenizer.h"

namespace orvo::svg {
namespace {

TEST(Doc, IntrinsicSize) {
  struct Case {
    const char* attrs;
    double w, h;
  };
  // No size and no view box give 300 x 150, and percentages fall back to the view box. One given
  // side sets the other by the view box's ratio: height 10 with a 40 x 20 box gives width 20.
  // Without a usable view box the missing side takes its default, so width 5 goes with height 150.
  // An inch is 96 pixels, and a negative width becomes 0.
  for (const Case& c :
       {Case{"", 300, 150}, Case{"width='100%' height='100%' viewBox='0 0 24 24'", 24, 24},
        Case{"width='48' viewBox='0 0 24 24'", 48, 48},
        Case{"height='10' viewBox='0 0 40 20'", 20, 10}, Case{"width='1in' height='2'", 96, 2},
        Case{"width='5'", 5, 150}, Case{"width='-5' height='10' viewBox='0 0 1'", 0, 10},
        Case{"viewBox='0 0 30 10'", 30, 10}}) {
    Doc d = mustParse(std::string("<svg ") + c.attrs + "/>");
    EXPECT_EQ(d.Size().width, c.w) << c.attrs;
    EXPECT_EQ(d.Size().height, c.h) << c.attrs;
  }
}

TEST(Doc, ParseFailures) {
  for (const char* bad : {"", "<html><svg/></html>", "   "}) {
    base::Result<Doc> d = Parse(bad);
    ASSERT_FALSE(d) << bad;
    // Blank input and a wrong root element give the same error; an svg element below another root
    // does not count.
    EXPECT_TRUE(base::Is(d.error(), ErrNoSVGElement())) << bad;
    EXPECT_EQ(d.error().Message(), "svg: no svg element");
  }
  base::Result<Doc> d = Parse("<svg><g>");
  ASSERT_FALSE(d);
  // The unclosed tags fail in the XML reader, whose own error must still be reachable from the one
  // Parse returns.
  EXPECT_NE(base::As<SyntaxError>(d.error()), nullptr);
  // A prefixed root is accepted when the prefix is bound to the SVG namespace.
  EXPECT_TRUE(Parse("<s:svg xmlns:s='http://www.w3.org/2000/svg'/>"));
}

const char* kSquareIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><rect width='24' height='24' "
    "fill='#00f'/></svg>";

TEST(Doc, FitKeepsOrStretchesTheAspect) {
  Doc d = mustParse(kSquareIcon);
  Pixels kept = render(d, 48, 24);
  // The square keeps scale 1 and is centred, with (48 - 24) / 2 = 12 empty columns on each side,
  // so it covers columns 12 to 35.
  EXPECT_EQ(kept.at(11, 10), 0u);
  EXPECT_EQ(kept.at(12, 10), 0x0000FFFFu);
  EXPECT_EQ(kept.at(35, 10), 0x0000FFFFu);
  EXPECT_EQ(kept.at(36, 10), 0u);
  Pixels stretched = render(d, 48, 24, {}, Stretch::kYes);
  EXPECT_EQ(stretched.at(0, 0), 0x0000FFFFu);
  EXPECT_EQ(stretched.at(47, 23), 0x0000FFFFu);
}

TEST(Doc, RotatedDrawing) {
  Doc d = mustParse(
      "<svg viewBox='0 0 10 10'><rect width='5' height='5' fill='red'/><rect x='5' width='5' "
      "height='5' "
      "fill='lime'/></svg>");
  Pixels plain = render(d, 10, 10);
  Pixels zero(10, 10);
  d.DrawRotated(zero.image(), {}, 10, 10, 0);
  // At angle 0 with a box the size of the image, the rotated route has to agree with Draw to the
  // byte.
  EXPECT_EQ(zero, plain);
  Pixels turned(10, 10);
  d.DrawRotated(turned.image(), {}, 10, 10, 90);
  // Clockwise: the top-left red quarter moves to the top right, the top-right
  // green quarter to the bottom right.
  EXPECT_EQ(turned.at(7, 2), 0xFF0000FFu);
  EXPECT_EQ(turned.at(7, 7), 0x00FF00FFu);
  EXPECT_EQ(turned.at(2, 2), 0u);
}

TEST(Doc, HiddenRootParsesAndDrawsNothing) {
  Doc d = mustParse("<svg width='8' height='8' display='none'><rect width='8' height='8'/></svg>");
  EXPECT_EQ(d.Size().width, 8);
  // A hidden root is not an error: the size is still known and the drawing leaves the image blank.
  EXPECT_EQ(render(d, 8, 8), Pixels(8, 8));
}

TEST(Doc, CurrentColorUse) {
  Doc fixed = mustParse("<svg viewBox='0 0 4 4'><rect width='4' height='4' fill='green'/></svg>");
  EXPECT_FALSE(fixed.UsesCurrentColor());
  // Two caller colours that differ in hue and alpha must make no difference to a document with
  // fixed paints.
  EXPECT_EQ(render(fixed, 4, 4, {255, 0, 0, 255}), render(fixed, 4, 4, {0, 0, 255, 128}));
  Doc tinted =
      mustParse("<svg viewBox='0 0 4 4'><rect width='4' height='4' fill='currentColor'/></svg>");
  EXPECT_TRUE(tinted.UsesCurrentColor());
  EXPECT_EQ(render(tinted, 4, 4, {255, 0, 0, 255}).at(1, 1), 0xFF0000FFu);
  // The result is premultiplied: red 255 at alpha 128 is stored as 128, or 0x80, in both
  // components.
  EXPECT_EQ(render(tinted, 4, 4, {255, 0, 0, 128}).at(1, 1), 0x80000080u);
}

TEST(Doc, RepeatedDrawsAndSizesAreStable) {
  Doc d = mustParse(
      "<svg viewBox='0 0 24 24'><g opacity='0.5'><circle cx='12' cy='12' r='9' fill='red' "
      "stroke='blue'/>"
      "</g></svg>");
  Pixels a1 = render(d, 24, 24);
  Pixels twice(24, 24);
  d.Draw(twice.image(), {}, Stretch::kNo);
  Pixels again(24, 24);
  d.Draw(again.image(), {}, Stretch::kNo);
  EXPECT_EQ(twice, again);
  // Drawing at another size in between checks that nothing from it leaks into the next 24 x 24
  // drawing.
  Pixels b = render(d, 37, 13);
  EXPECT_NE(b.pix, std::vector<uint8_t>(b.pix.size()));
  EXPECT_EQ(render(d, 24, 24), a1);
}

TEST(Doc, CompositesOntoWhatTheImageHolds) {
  Doc d = mustParse(
      "<svg viewBox='0 0 2 1'><rect width='1' height='1' fill='red' fill-opacity='0.5'/></svg>");
  Pixels p(2, 1);
  for (size_t i = 0; i < p.pix.size(); i += 4) {
    p.pix[i + 2] = 255;
    p.pix[i + 3] = 255;
  }
  d.Draw(p.image(), {}, Stretch::kNo);
  // Half opacity is alpha 128. Over opaque blue that leaves red 0x80, blue 255 · 127 / 255 = 127 =
  // 0x7F, and alpha 255.
  EXPECT_EQ(p.at(0, 0), 0x80007FFFu);
  EXPECT_EQ(p.at(1, 0), 0x0000FFFFu);
}

// Whatever the destination holds where, each pixel ends as the picture
// drawn alone composited over it: stretches of transparent black take the
// picture whole, and one pixel holding something anywhere in a stretch keeps
// that stretch composited pixel by pixel.
TEST(Doc, CompositesPixelByPixelWhateverTheDestinationHolds) {
  Doc d = mustParse(
      "<svg viewBox='0 0 40 8'><rect x='1.5' y='0.5' width='30' height='6' fill='#3a6'/>"
      "<circle cx='24' cy='4' r='3.3' fill='#c33' fill-opacity='0.5'/></svg>");
  Pixels alone = render(d, 40, 8);
  struct Case {
    const char* name;
    bool (*held)(int x, int y);
  };
  // Each case says which pixels hold something before the drawing. The rect spans x from 1.5 to
  // 31.5 and y from 0.5 to 6.5, so (0, 3) is just left of it and (31, 6) is its corner pixel, a
  // quarter covered.
  const Case cases[] = {
      {"nothing", [](int, int) { return false; }},
      {"everything", [](int, int) { return true; }},
      {"every other stretch", [](int x, int) { return x / 8 % 2 == 1; }},
      {"an unpainted pixel in a painted stretch", [](int x, int y) { return x == 0 && y == 3; }},
      {"a partly covered pixel", [](int x, int y) { return x == 31 && y == 6; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels p(40, 8);
    Pixels want(40, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 40; ++x) {
        uint8_t* under = &p.pix[(y * 40 + x) * 4];
        if (c.held(x, y)) {
          under[0] = 10;
          under[1] = 200;
          under[2] = 90;
          // No component exceeds the alpha of 220, so this is a valid premultiplied pixel.
          under[3] = 220;
        }
        uint8_t* w = &want.pix[(y * 40 + x) * 4];
        // The expected pixel starts as a copy of the destination and the picture drawn alone goes
        // over it, so a pixel the picture leaves empty must keep its old bytes.
        std::copy(under, under + 4, w);
        const uint8_t* s = &alone.pix[(y * 40 + x) * 4];
        if (s[3] != 0) over(w, s[0], s[1], s[2], s[3]);
      }
    }
    d.Draw(p.image(), {0, 0, 0, 255}, Stretch::kNo);
    EXPECT_TRUE(p == want);
  }
}

TEST(Doc, DrawsIntoASubRectangleWithStride) {
  Doc d = mustParse(kSquareIcon);
  std::vector<uint8_t> pix(4 * 10 * 3, 7);
  // pix[0] is the pixel at (5, 5), not at the origin. The image is 2 x 2 inside rows of ten
  // pixels, so byte 8 is the first one to its right and must keep its 7.
  Image img{pix, 40, 5, 5, 7, 7};
  d.Draw(img, {}, Stretch::kNo);
  EXPECT_EQ(pix[0], 0);
  EXPECT_EQ(pix[2], 255);
  EXPECT_EQ(pix[8], 7);
  Image empty{pix, 40, 5, 5, 5, 8};
  // Zero width returns early and must neither stop the program nor write.
  d.Draw(empty, {}, Stretch::kNo);
}

// An image of transparent black whose rows lie end to end takes the drawing
// directly; the same pixels inside a wider image go through a layer that is
// then composited. Both end with the same bytes, effects and strokes
// included.
TEST(Doc, DrawsStraightIntoAnEmptyImageAsThroughALayer) {
  Doc d = mustParse(
      "<svg viewBox='0 0 24 24'><defs><clipPath id='c'><circle cx='12' cy='12' r='8'/>"
      "</clipPath></defs><g opacity='0.6'><rect x='2.5' y='3' width='15' height='9' "
      "fill='#38c'/></g><path d='M3 20 L12 5 L21 20' fill='none' stroke='#c41' "
      "stroke-width='2.5' stroke-linejoin='round'/><rect width='24' height='24' fill='#5a5' "
      "fill-opacity='0.5' clip-path='url(#c)'/></svg>");
  Pixels direct = render(d, 24, 24);
  std::vector<uint8_t> wide(4 * 31 * 24);
  // The stride of 31 pixels for a width of 24 rules out the direct route although the buffer is
  // all zero.
  d.Draw({wide, 4 * 31, 0, 0, 24, 24}, {0, 0, 0, 255}, Stretch::kNo);
  std::vector<uint8_t> layered;
  for (int y = 0; y < 24; ++y) {
    layered.insert(layered.end(), wide.begin() + y * 4 * 31, wide.begin() + y * 4 * 31 + 4 * 24);
  }
  EXPECT_EQ(direct.pix, layered);
  // Two blank pictures would also be equal, so the drawing must have left something.
  EXPECT_NE(direct.pix, std::vector<uint8_t>(direct.pix.size()));
}

TEST(DocDeathTest, ShortDestinationStops) {
  Doc d = mustParse(kSquareIcon);
  // A 4 x 4 image at stride 16 needs 3 · 16 + 16 = 64 bytes. The stride is wide enough, so it is
  // the buffer's length that stops the program.
  std::vector<uint8_t> pix(10);
  EXPECT_DEATH(d.Draw(Image{pix, 16, 0, 0, 4, 4}, {}, Stretch::kNo),
               "svg: destination image smaller than its rectangle");
}

}  // namespace
}  // namespace orvo::svg
