/*
 * Checks spans from the packed key up to a painted frame. The cache tests compare keys with
 * encodeSpans directly; the painting tests draw into the harness's scene, lay the text out again
 * from the request that drawing left in the measuring ring, and compare the recorded fills and
 * glyphs with that layout. The measuring tests watch two counters, the ring's next slot and the
 * number of layouts the text system has made, so the order of calls inside a test is part of what
 * it checks. The last test runs whole frames through build, layout, commit and paint, to see which
 * changes keep the layout.
 */
#include "orvo/ui/text/rich_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/textbuf/span_cache.h"

namespace orvo::ui {
namespace {

constexpr Color kRichInk{20, 20, 20, 255};
constexpr Color kPill{250, 220, 120, 255};
constexpr Color kMark{200, 30, 30, 255};

TEST(SpanCache, EndsCountRunesAndTheLayoutFieldsArePassedOn) {
  // The pieces are 2, 3 and 2 bytes long but 2 runes each, so a count of bytes would show up in
  // the ends. Ends add up over the list: 2, then 2 + 2 = 4, then 4 + 2 = 6.
  std::vector<Span> spans{{.Text = "ab", .Font = "Serif", .Size = 18, .Weight = 700},
                          {.Text = "c\xc3\xa9", .Italic = true, .NoLetterSpacing = true},
                          {.Text = "\xff!", .PaddingX = 4, .LetterSpacing = 2, .BaselineShift = 3}};
  std::vector<text::Span> decoded = text::DecodeSpans(encodeSpans(spans));
  ASSERT_EQ(decoded.size(), 3u);
  // Runes, not bytes; the invalid byte counts as one.
  EXPECT_EQ(decoded[0].End, 2);
  EXPECT_EQ(decoded[1].End, 4);
  EXPECT_EQ(decoded[2].End, 6);
  EXPECT_EQ(decoded[0].Family, "Serif");
  EXPECT_EQ(decoded[0].Size, 18);
  EXPECT_EQ(decoded[0].Weight, 700);
  EXPECT_TRUE(decoded[1].Italic);
  // NoLetterSpacing asks for spacing 0 explicitly.
  EXPECT_TRUE(decoded[1].SpacingSet);
  EXPECT_EQ(decoded[1].LetterSpacing, 0);
  // A spacing other than 0 speaks for itself, so the flag stays false here; it is needed for an
  // explicit 0, which would otherwise read as unset.
  EXPECT_FALSE(decoded[2].SpacingSet);
  EXPECT_EQ(decoded[2].LetterSpacing, 2);
  EXPECT_EQ(decoded[2].BaselineShift, 3);
  EXPECT_EQ(decoded[2].PaddingX, 4);
  EXPECT_EQ(encodeSpans({}), "");
}

TEST(SpanCache, PaintOnlyChangesKeepTheKeyAndLayoutChangesRebuildIt) {
  std::vector<Span> spans{{.Text = "one "}, {.Text = "two", .Weight = 600}};
  spanCache cache;
  const std::string& joined = cache.join(spans);
  EXPECT_EQ(joined, "one two");
  // The address of the joined text is kept to tell reuse from rebuilding: an equal string built
  // again could not be told apart by its value.
  const char* storage = cache.text.data();
  cache.update(spans);
  std::string key = cache.key;
  EXPECT_FALSE(cache.paints);  // plain spans are painted in the element's style
  EXPECT_EQ(key, encodeSpans(spans));

  // keepsKey serves two checks. The key-keeping changes here touch painting alone, so the same
  // flag also says whether the cache must report that the spans paint something of their own.
  struct change {
    const char* name;
    void (*apply)(Span& s);
    bool keepsKey;
  };
  const change changes[] = {
      {"colour", [](Span& s) { s.Color = kMark; }, true},
      {"background", [](Span& s) { s.Background = kPill; }, true},
      {"underline", [](Span& s) { s.Underline = true; }, true},
      {"weight", [](Span& s) { s.Weight = 400; }, false},
      {"no letter spacing", [](Span& s) { s.NoLetterSpacing = true; }, false},
      {"text length", [](Span& s) { s.Text = "three"; }, false},
  };
  for (const change& c : changes) {
    std::vector<Span> changed = spans;
    c.apply(changed[1]);
    // The copy starts with the key of the unchanged spans, so update() has to notice the change by
    // itself; a fresh cache would build the key in any case.
    spanCache copy = cache;
    copy.update(changed);
    EXPECT_EQ(copy.key == key, c.keepsKey) << c.name;
    EXPECT_EQ(copy.key, encodeSpans(changed)) << c.name;
    EXPECT_EQ(copy.paints, c.keepsKey) << c.name;
  }
  // The same pieces keep the joined text without building it again.
  cache.join(spans);
  EXPECT_EQ(cache.text.data(), storage);
  // Same joined text, cut at another place: the pieces differ from the cached ones though the
  // result is equal. The shorter list after it must not leave a tail of the old text behind.
  std::vector<Span> split{{.Text = "one"}, {.Text = " two"}};
  EXPECT_EQ(cache.join(split), "one two");
  EXPECT_EQ(cache.join(std::vector<Span>{{.Text = "one"}}), "one");
}

class RichTextPaint : public ::testing::Test {
 protected:
  // The rich-text slots of the paint pass have to be filled before a test paints, as no rich-text
  // element is built here that would do it.
  void SetUp() override {
    installRichText();
    h.begin();
  }
  // Sizes the scene in pixels and the clip in points, so a test multiplies its expected points by
  // scale. The scene starts empty on each call, which lets one test draw several cases in turn.
  Painter painter(float scale) {
    h.rt.scene.Reset(static_cast<int64_t>(800 * scale), static_cast<int64_t>(600 * scale),
                     scene::Color{});
    Painter p(&h.rt, h.rt.scene, scale);
    p.clip = {0, 0, 800, 600};
    return p;
  }
  // The pointers lead into the scene's own list of operations, so they hold until something more
  // is drawn or the scene is reset.
  std::vector<const scene::Op*> fills() const {
    std::vector<const scene::Op*> out;
    for (const scene::Op& op : h.rt.scene.Ops) {
      if (op.Kind == scene::OpKind::kFill) out.push_back(&op);
    }
    return out;
  }
  layoutHarness h;
};

TEST_F(RichTextPaint, RoundedRunBackgroundSitsOnTheShiftedBaseline) {
  h.rt.passTheme.FontSize = 20;
  Painter p = painter(5);
  std::vector<Span> spans{{.Text = "ab"},
                          {.Text = "cd", .Background = kPill, .Radius = 4, .BaselineShift = 2},
                          {.Text = "ef"}};
  p.RichText(10, 30, 0, spans);
  std::vector<const scene::Op*> bg = fills();
  ASSERT_EQ(bg.size(), 1u);
  // Slot 0 holds the first request of this test, which is the one RichText just made; laying it
  // out again gives the glyph positions that were painted.
  const text::Params& params = h.rt.measuring.measured[0].params;
  std::shared_ptr<const text::Layout> l = h.sys->LayoutFrom(nullptr, params);
  const text::Line& line = l->Lines[0];
  float x0 = line.Glyphs[2].X, x1 = line.Glyphs[3].X + line.Glyphs[3].Advance;
  // Padding min(0.22 x 20, 4) = 4 on each side; 26.4 points tall from 19.6
  // above the shifted baseline; radius 4 points.
  const scene::Op& op = *bg[0];
  // An edge may be rounded by half a pixel, hence 0.51; a width or height lies between two such
  // edges and may be off by a whole one, hence 1.01. At scale 5 the height is 26.4 x 5 = 132
  // pixels and the radius 4 x 5 = 20.
  EXPECT_NEAR(op.Rect.X, (10 + x0 - 4) * 5, 0.51);
  EXPECT_NEAR(op.Rect.W, (x1 - x0 + 8) * 5, 1.01);
  EXPECT_NEAR(op.Rect.Y, (30 + line.Baseline - 2 - 19.6f) * 5, 0.51);
  EXPECT_NEAR(op.Rect.H, 26.4f * 5, 1.01);
  EXPECT_EQ(op.Radii[0], 20);
  EXPECT_EQ(op.Color, (scene::Color{kPill.R, kPill.G, kPill.B, kPill.A}));
}

TEST_F(RichTextPaint, PlainRunBackgroundFillsTheLine) {
  Painter p = painter(1);
  std::vector<Span> spans{{.Text = "ab", .Background = kPill}, {.Text = "cd"}};
  p.RichText(0, 0, 0, spans);
  std::vector<const scene::Op*> bg = fills();
  ASSERT_EQ(bg.size(), 1u);
  std::shared_ptr<const text::Layout> l =
      h.sys->LayoutFrom(nullptr, h.rt.measuring.measured[0].params);
  const text::Line& line = l->Lines[0];
  EXPECT_EQ(bg[0]->Rect.X, std::round(line.Glyphs[0].X));
  EXPECT_EQ(bg[0]->Rect.Y, std::round(line.Y));
  // The height is the difference of two rounded edges, not a rounded height, so stacked lines meet
  // exactly. A line from 17.6 to 35.2 fills 18 to 35, 17 pixels; rounding 17.6 by itself would
  // give 18 and overlap the next line.
  EXPECT_EQ(bg[0]->Rect.H, std::round(line.Y + line.Height) - std::round(line.Y));
  EXPECT_EQ(bg[0]->Radii[0], 0);
}

// The set flags separate a colour left out from one explicitly transparent, since both hold the
// same value. An unset decoration colour falls back to the span's text colour; if that was
// explicitly made transparent, nothing is drawn.
TEST_F(RichTextPaint, DecorationColours) {
  struct row {
    const char* name;
    Span span;
    bool drawn;
    Color colour;
  };
  const row rows[] = {
      {"explicit transparent colour",
       {.Text = "ab", .Underline = true, .decoColorSet = true},
       false,
       {}},
      {"unset colour takes the span's text colour",
       {.Text = "ab", .Color = kMark, .Underline = true},
       true,
       kMark},
      {"decoration colour",
       {.Text = "ab", .Strikethrough = true, .DecorationColor = kPill},
       true,
       kPill},
      {"transparent text and no colour",
       {.Text = "ab", .Underline = true, .colorSet = true},
       false,
       {}},
      {"no decoration", {.Text = "ab", .Color = kMark}, false, {}},
  };
  for (const row& r : rows) {
    Painter p = painter(2);
    // The second span is undecorated, so a line that ran on past the first span would break the
    // bound on its right edge below.
    std::vector<Span> spans{r.span, {.Text = "cd"}};
    p.RichText(0, 0, 0, spans);
    std::vector<const scene::Op*> lines = fills();
    EXPECT_EQ(!lines.empty(), r.drawn) << r.name;
    for (const scene::Op* op : lines) {
      EXPECT_EQ(op->Color, (scene::Color{r.colour.R, r.colour.G, r.colour.B, r.colour.A}))
          << r.name;
      // Under the first span's two glyphs only.
      EXPECT_LE(op->Rect.X + op->Rect.W, 2 * 2 * 7.f + 1) << r.name;
    }
  }
}

TEST_F(RichTextPaint, AnExplicitZeroUnderlineOffsetIsKept) {
  h.rt.passTheme.Text = kRichInk;
  Painter p = painter(1);
  std::vector<Span> spans{{.Text = "ab", .Underline = true, .offsetSet = true}};
  p.RichText(0, 0, 0, spans);
  std::shared_ptr<const text::Layout> l =
      h.sys->LayoutFrom(nullptr, h.rt.measuring.measured[0].params);
  // Both sets of strokes come straight from the text system: one with offset 0 marked as set, one
  // with nothing set, which leaves the choice to the font. At scale 1 and origin 0 they compare
  // with the painted fills without conversion.
  std::vector<text::Stroke> atZero =
      h.sys->Decorate(l.get(), 0, 0, 2, 0, 0, 1, text::Decoration::Underline, {0, 0, true});
  std::vector<text::Stroke> fontOwn =
      h.sys->Decorate(l.get(), 0, 0, 2, 0, 0, 1, text::Decoration::Underline, {});
  ASSERT_FALSE(fontOwn.empty());
  // Guards the test itself: if the font's own offset gave the same position, the last check would
  // pass even with the flag ignored.
  ASSERT_NE(fontOwn[0].Top, atZero[0].Top);  // the font's own offset is not 0
  std::vector<const scene::Op*> lines = fills();
  ASSERT_EQ(lines.size(), atZero.size());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]->Rect.Y, atZero[0].Top);
}

TEST_F(RichTextPaint, GlyphsPastTheLastSpanBelongToNone) {
  std::vector<Span> spans{{.Text = "ab", .Underline = true, .Background = kPill}};
  // The layout has four glyphs while the span list covers two runes, so glyphs 2 and 3 lie past
  // the last end and form a run with span -1.
  text::Params params;
  params.Text = "abcd";
  std::shared_ptr<const text::Layout> l = h.sys->LayoutFrom(nullptr, params);
  std::vector<text::Span> styles = textSpansOf(spans);
  // The span paint points at both vectors, so they have to outlive it.
  spanPaint sp{&spans, &styles};
  std::vector<std::array<int, 3>> runs;
  spanRuns(sp, l->Lines[0], [&](float, float, int k, int first, int end) {
    runs.push_back({k, first, end});
  });
  EXPECT_EQ(runs, (std::vector<std::array<int, 3>>{{0, 0, 2}, {-1, 2, 4}}));
  Painter p = painter(1);
  runBackgrounds(p, sp, *l, 0, 0, 0);
  runDecorations(p, sp, *l, 0, 0, 0, kRichInk, textStyle{});
  for (const scene::Op* op : fills()) {
    EXPECT_LE(op->Rect.X + op->Rect.W, l->Lines[0].Glyphs[2].X + 0.5f);
  }
  EXPECT_EQ(fills().size(), 2u);  // one background, one underline
}

TEST_F(RichTextPaint, SpanColoursReachTheGlyphs) {
  Painter p = painter(1);
  std::vector<Span> spans{{.Text = "ab", .Color = kMark}, {.Text = "cd"}};
  p.RichText(0, 0, 0, spans);
  const scene::Scene& s = h.rt.scene;
  // One glyph for each letter, so index 0 is in the coloured span and index 3 in the one that
  // takes the theme's text colour.
  ASSERT_EQ(s.Glyphs.size(), 4u);
  EXPECT_EQ(s.Glyphs[0].Color, (scene::Color{kMark.R, kMark.G, kMark.B, 255}));
  Color text = h.rt.passTheme.Text;
  EXPECT_EQ(s.Glyphs[3].Color, (scene::Color{text.R, text.G, text.B, text.A}));
}

TEST_F(RichTextPaint, MeasureRingServesRepeatsAndEvictsTheOldest) {
  Painter p = painter(1);
  std::vector<Span> first{{.Text = "measured", .Weight = 700}};
  auto [w, hgt] = p.MeasureText(200, first);
  EXPECT_GT(w, 0);
  EXPECT_GT(hgt, 0);
  EXPECT_EQ(h.rt.measuring.nextMeasured, 1);
  // Drawing what was measured builds nothing new.
  auto drawn = p.RichText(0, 0, 200, first);
  EXPECT_EQ(drawn, std::make_pair(w, hgt));
  EXPECT_EQ(h.rt.measuring.nextMeasured, 1);
  // Another width is another request.
  p.MeasureText(100, first);
  EXPECT_EQ(h.rt.measuring.nextMeasured, 2);
  // Two requests came before these seven, nine in all. That fits a ring of eight slots: the eighth
  // fills slot 7, and the ninth goes back to slot 0, where the first request was, leaving 1 as the
  // next slot.
  for (int i = 0; i < 7; i++) {
    p.MeasureText(200, {{.Text = std::string(static_cast<size_t>(i + 1), 'x')}});
  }
  // Nine different requests: the first one's entry was overwritten.
  EXPECT_EQ(h.rt.measuring.nextMeasured, 1);
  EXPECT_NE(h.rt.measuring.measured[0].spans, first);
  // The evicted request is taken as new and written to slot 1, so the next slot moves to 2; a hit
  // would have left it at 1.
  p.MeasureText(200, first);
  EXPECT_EQ(h.rt.measuring.nextMeasured, 2);
}

// Measuring once gives the size measuring gives, at any width, and leaves
// neither the ring nor the text system's cache holding the request: asked
// twice, it lays out twice.
TEST_F(RichTextPaint, MeasuringOnceGivesTheSameSizeAndKeepsNoLayout) {
  const std::vector<Span> spans{{.Text = "measured once ", .Weight = 700},
                                {.Text = "and maybe wrapped", .Italic = true}};
  text::System& system = textSystem(h.rt);
  for (float width : {0.0f, 60.0f, 400.0f}) {
    SCOPED_TRACE(width);
    const int ring = h.rt.measuring.nextMeasured;
    // Read anew for each width, because the measureSpans calls further down make layouts too. The
    // two measureSpansOnce calls must add exactly 2, one each, which shows that the second found
    // nothing kept.
    const uint64_t made = system.LayoutsMade();
    const std::pair<float, float> once = measureSpansOnce(h.rt, h.rt.passTheme, width, spans);
    EXPECT_EQ(measureSpansOnce(h.rt, h.rt.passTheme, width, spans), once);
    EXPECT_EQ(system.LayoutsMade(), made + 2);
    EXPECT_EQ(h.rt.measuring.nextMeasured, ring);
    EXPECT_EQ(measureSpans(h.rt, h.rt.passTheme, width, spans), once);
    const uint64_t kept = system.LayoutsMade();
    EXPECT_EQ(measureSpans(h.rt, h.rt.passTheme, width, spans), once);
    EXPECT_EQ(system.LayoutsMade(), kept) << "measuring keeps its layout";
  }
}

// The one-line width is the width measuring at width 0 gives, and makes no
// layout; spans of more than one line (a line feed) are laid out.
TEST_F(RichTextPaint, TheOneLineWidthIsMeasuringsAndMakesNoLayout) {
  struct Case {
    std::vector<Span> spans;
    // How many layouts measureSpansWidth may make: none where shaping gives the answer, one where
    // the line feed needs real lines.
    uint64_t layouts;
  };
  const std::vector<Case> cases = {
      {{{.Text = "measured ", .Weight = 700}, {.Text = "on one line ", .Italic = true}}, 0},
      {{{.Text = "a "}, {.Text = "code", .Font = "Mono", .Size = 11.3f}}, 0},
      {{{.Text = "two\n"}, {.Text = "lines"}}, 1},
  };
  text::System& system = textSystem(h.rt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spans[0].Text);
    const uint64_t made = system.LayoutsMade();
    const float width = measureSpansWidth(h.rt, h.rt.passTheme, c.spans);
    EXPECT_EQ(system.LayoutsMade(), made + c.layouts);
    // Compared exactly, not nearly: a width even slightly smaller than the layout's could make
    // text wrap in a box sized from it. measureSpans comes last because it may make a layout and
    // so raise the count checked above.
    EXPECT_EQ(width, measureSpans(h.rt, h.rt.passTheme, 0, c.spans).first);
  }
}

TEST(RichTextElement, SpansReachLayoutAndAColourChangeKeepsTheLayout) {
  layoutHarness h;
  std::vector<Span> spans{{.Text = "Hello "}, {.Text = "world", .Weight = 700}};
  node* t = nullptr;
  // One whole frame over the current spans. The node is taken again each time, as the tree is
  // built anew; what survives between frames is found through the element's state.
  auto frame = [&] {
    h.begin();
    t = coreRichText(h.c, spans);
    h.layout();
    h.rt.commit(h.c.root, 800, 600);
    paint(h.rt, h.c.root, 800, 600, 1);
  };
  frame();
  EXPECT_EQ(t->text, "Hello world");
  ASSERT_NE(t->tl, nullptr);
  EXPECT_EQ(t->tl->Params.Spans, encodeSpans(spans));
  EXPECT_EQ(t->tl->Params.Text, "Hello world");
  spanPaint sp;
  EXPECT_FALSE(paintSpans(*t, sp));  // nothing of its own to paint
  std::shared_ptr<const text::Layout> before = t->tl;

  spans[1].Color = kMark;
  frame();
  // The same layout object, not an equal one: colour is no part of the span string, so the request
  // is unchanged and the layout is kept.
  EXPECT_EQ(t->tl, before);
  ASSERT_TRUE(paintSpans(*t, sp));
  EXPECT_EQ(sp.color(1, kRichInk), kMark);
  const scene::Scene& s = h.rt.scene;
  EXPECT_TRUE(std::ranges::any_of(s.Glyphs, [](const scene::Glyph& g) {
    return g.Color == scene::Color{kMark.R, kMark.G, kMark.B, 255};
  }));

  // Weight is part of the span string, so this time the layout must carry the new key.
  spans[1].Weight = 400;
  frame();
  EXPECT_EQ(t->tl->Params.Spans, encodeSpans(spans));
}

}  // namespace
}  // namespace orvo::ui
