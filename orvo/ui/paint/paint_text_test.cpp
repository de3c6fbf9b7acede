/*
 * Checks how text is painted into scene records: shades from luminance, glyph positions, opacity,
 * line backgrounds, underlines and clipping. Tests on the fixture lay out and paint a small tree
 * at scale 2, then compare the scene with values worked out from the node's layout in points and
 * from the text system in pixels. The tree must be built between h.begin() and paintTree(), since
 * layout, commit and paint run in that order. The last two tests use a painter and scene of their
 * own.
 */
#include <gtest/gtest.h>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

TEST(TextShade, FromLuminance) {
  EXPECT_EQ(shadeOf(Color{0, 0, 0, 255}), 0);
  // White has luminance 1, and 4 x 1 + 0.5 = 4.5 exceeds the top shade, so the result stops at 3.
  EXPECT_EQ(shadeOf(Color{255, 255, 255, 255}), 3);
  EXPECT_EQ(shadeOf(Color{128, 128, 128, 255}), 1);  // linear 0.216: 4 x 0.216 + 0.5 = 1.36
}

class TextPaint : public ::testing::Test {
 protected:
  void paintTree() {
    h.layout();
    h.rt.commit(h.c.root, 800, 600);
    paint(h.rt, h.c.root, 800, 600, 2);
  }
  layoutHarness h;
};

TEST_F(TextPaint, GlyphsSitAtTheLayoutPositions) {
  h.begin();
  node* t = h.text("Hi you");
  t->Padding({3, 0, 0, 5})->TextColor(Color{0, 0, 0, 255});
  paintTree();
  ASSERT_NE(t->tl, nullptr);
  const scene::Scene& s = h.rt.scene;
  ASSERT_EQ(s.Ops.size(), 1u);
  const scene::Op& op = s.Ops[0];
  EXPECT_EQ(op.Kind, scene::OpKind::kGlyphs);
  EXPECT_EQ(op.Opacity, 0);
  const text::Line& line = t->tl->Lines[0];
  // One record per inked glyph (the space has no ink), in order.
  ASSERT_EQ(op.End - op.Start, 5);
  // The padding reads top first and left last, so 5 shifts the pen right here and 3 lowers the
  // baseline below. Pens are doubled to become pixels.
  float ox = t->x + 5;
  std::vector<float> pens;
  for (const text::Glyph& g : line.Glyphs) {
    if (g.ID != ' ') pens.push_back((ox + g.X) * 2);
  }
  // Asking for the glyph at the same scale and pen gives the image offsets the painter must have
  // used.
  text::GlyphImage first =
      h.sys->Glyph(line.Glyphs[0].Font, line.Glyphs[0].ID, 2, pens[0], 0, false);
  for (int i = 0; i < 5; i++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(op.Start + i)];
    EXPECT_GE(g.X, std::floor(pens[static_cast<size_t>(i)]) - 4) << i;
    EXPECT_LE(g.X, pens[static_cast<size_t>(i)] + 4) << i;
    EXPECT_EQ(g.Color, (scene::Color{0, 0, 0, 255}));
  }
  const scene::Glyph& g0 = s.Glyphs[static_cast<size_t>(op.Start)];
  EXPECT_EQ(g0.X, first.Left + std::floor(pens[0]));
  EXPECT_EQ(g0.Y, first.Top + h.sys->Baseline((t->y + 3 + line.Baseline) * 2));
}

TEST_F(TextPaint, OpacityBackgroundAndUnderline) {
  h.begin();
  node* t = h.text("ab");
  t->TextColor(Color{255, 0, 0, 255})
      ->TextBackground(Color{0, 255, 0, 255})
      ->Underline()
      ->Opacity(0.5f);
  paintTree();
  const scene::Scene& s = h.rt.scene;
  ASSERT_GE(s.Ops.size(), 2u);
  EXPECT_EQ(s.Ops.front().Kind, scene::OpKind::kFill);  // the line background first
  EXPECT_EQ(s.Ops.front().Color, (scene::Color{0, 255, 0, 255}));
  EXPECT_EQ(s.Ops.back().Kind, scene::OpKind::kGlyphs);
  // Half of 255 is 127.5, which rounds up to 128; the glyph's own alpha carries the node's
  // opacity.
  EXPECT_EQ(s.Glyphs[0].Color.A, 128);
  // The underline comes between them, from the text system's strokes.
  std::vector<text::Stroke> strokes =
      h.sys->Decorate(t->tl.get(), 0, 0, 2, t->x, t->y, 2, text::Decoration::Underline, {});
  // The 2 counts the background and the glyphs.
  EXPECT_EQ(s.Ops.size(), 2 + strokes.size());
}

TEST_F(TextPaint, WavyUnderlineIsAStrokedWave) {
  // Each underline stroke becomes one path mask: a glyph in the decoration
  // colour under the text's glyphs, reaching above and below the stroke.
  h.begin();
  node* t = h.text("ab");
  t->TextColor(Color{255, 0, 0, 255})->DecorationColor(Color{0, 0, 255, 255})->WavyUnderline();
  paintTree();
  const scene::Scene& s = h.rt.scene;
  std::vector<text::Stroke> strokes =
      h.sys->Decorate(t->tl.get(), 0, 0, 2, t->x, t->y, 2, text::Decoration::Underline, {});
  ASSERT_EQ(s.Ops.size(), 1 + strokes.size());
  ASSERT_FALSE(strokes.empty());
  const scene::Op& wave = s.Ops.front();
  EXPECT_EQ(wave.Kind, scene::OpKind::kGlyphs);
  ASSERT_EQ(wave.End - wave.Start, 1);
  const scene::Glyph& g = s.Glyphs[static_cast<size_t>(wave.Start)];
  EXPECT_EQ(g.Color, (scene::Color{0, 0, 255, 255}));
  EXPECT_LE(g.X, strokes[0].X0);
  EXPECT_GE(g.X + g.W, strokes[0].X1);
  // The wave's crest touches its centre line, and half the pen's width rises above that.
  EXPECT_LE(g.Y, strokes[0].Top);
}

TEST_F(TextPaint, LinesOutsideTheClipAreSkipped) {
  h.begin();
  node* t = h.text("one\ntwo\nthree");
  paintTree();
  int all = h.rt.scene.Ops[0].End - h.rt.scene.Ops[0].Start;
  scene::Scene s;
  Painter p(&h.rt, s, 2);
  p.clip = {0, 0, 800, t->tl->Lines[0].Height - 0.5f};  // a line starting on the edge would count
  p.textLayout(*t->tl, /*spans=*/nullptr, t->x, t->y, Color{0, 0, 0, 255}, textStyle{});
  ASSERT_EQ(s.Ops.size(), 1u);
  EXPECT_EQ(s.Ops[0].End - s.Ops[0].Start, 3);
  // 3 + 3 + 5 letters; the line breaks leave no record.
  EXPECT_EQ(all, 11);
}

TEST(TextDots, SquaresEveryStep) {
  scene::Scene s;
  Painter p(nullptr, s, 2);
  p.dots(0, 13, 10, 0.4f, Color{0, 0, 0, 255});
  // The next dot would start at 18, past the end at 13.
  ASSERT_EQ(s.Ops.size(), 3u);  // at 0, 6 and 12
  EXPECT_EQ(s.Ops[2].Rect, (scene::Rect{12, 9, 1, 1}));
}

}  // namespace
}  // namespace orvo::ui
