#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

constexpr Color kFillColour{10, 20, 30, 255};
constexpr Color kStrokeColour{200, 0, 0, 255};
constexpr Color kShadowColour{0, 0, 200, 255};

// Lays out, commits and paints the frame at scale 2.
void paintFrame(layoutHarness& h) {
  h.layout();
  h.rt.commit(h.c.root, 800, 600);
  paint(h.rt, h.c.root, 800, 600, 2);
}

// A painter of its own scene over the harness's engine, clipped to the window.
struct looseText {
  layoutHarness h;
  scene::Scene s;
  Painter p{&h.rt, s, 1};
  looseText() { p.clip = {0, 0, 800, 600}; }
  std::shared_ptr<const text::Layout> layout(const std::string& str) {
    text::Params params;
    params.Text = str;
    return h.sys->Layout(params);
  }
};

std::vector<const scene::Op*> glyphOps(const scene::Scene& s) {
  std::vector<const scene::Op*> ops;
  for (const scene::Op& op : s.Ops) {
    if (op.Kind == scene::OpKind::kGlyphs) ops.push_back(&op);
  }
  return ops;
}

TEST(TextStages, ShadowThenStrokeThenFill) {
  layoutHarness h;
  h.begin();
  node* t = h.text("Hi");
  t->TextColor(kFillColour)->TextStroke(1, kStrokeColour)->TextShadow(3, 4, 2, kShadowColour);
  paintFrame(h);
  const scene::Scene& s = h.rt.scene;
  std::vector<const scene::Op*> ops = glyphOps(s);
  ASSERT_EQ(ops.size(), 3u);
  const Color order[] = {kShadowColour, kStrokeColour, kFillColour};
  for (size_t i = 0; i < 3; i++) {
    ASSERT_GT(ops[i]->End, ops[i]->Start) << i;
    const scene::Color& c = s.Glyphs[static_cast<size_t>(ops[i]->Start)].Color;
    EXPECT_EQ(c, (scene::Color{order[i].R, order[i].G, order[i].B, order[i].A})) << i;
  }
  // The shadow's pen moves by (3, 4) points: 6 and 8 pixels at scale 2,
  // give or take the blur's growth of the image.
  const scene::Glyph& shadow = s.Glyphs[static_cast<size_t>(ops[0]->Start)];
  const scene::Glyph& fill = s.Glyphs[static_cast<size_t>(ops[2]->Start)];
  EXPECT_NEAR(shadow.X + shadow.W / 2, fill.X + fill.W / 2 + 6, 1);
  EXPECT_NEAR(shadow.Y + shadow.H / 2, fill.Y + fill.H / 2 + 8, 1);
}

TEST(TextStages, TransparentShadowOrZeroStrokeAddsNoStage) {
  layoutHarness h;
  h.begin();
  h.text("Hi")->TextStroke(0, kStrokeColour)->TextShadow(1, 1, 0, Color{0, 0, 0, 0});
  paintFrame(h);
  EXPECT_EQ(glyphOps(h.rt.scene).size(), 1u);
}

// Overlapping glyphs of an engine that joins them become one image; an
// engine that does not join leaves one record a glyph.
TEST(TextStages, OverlappingGlyphsJoinIntoOneImage) {
  float singleWidth = 0;
  for (bool joins : {false, true}) {
    SCOPED_TRACE(joins ? "joining engine" : "plain engine");
    layoutHarness h(text::detail::newSystem([joins] {
      return std::make_unique<text::testengine::Engine>(text::testengine::Options{.joins = joins});
    }));
    h.begin();
    node* t = h.text("HHHH");
    t->LetterSpacing(-4)->TextColor(kFillColour);
    paintFrame(h);
    std::vector<const scene::Op*> ops = glyphOps(h.rt.scene);
    ASSERT_EQ(ops.size(), 1u);
    int records = ops[0]->End - ops[0]->Start;
    EXPECT_EQ(records, joins ? 1 : 4);
    const scene::Glyph& first = h.rt.scene.Glyphs[static_cast<size_t>(ops[0]->Start)];
    if (!joins) singleWidth = first.W;
    // The run's one image spans the four glyphs.
    if (joins) {
      EXPECT_GT(first.W, 2 * singleWidth);
    }
    EXPECT_EQ(first.Color, (scene::Color{10, 20, 30, 255}));
  }
}

TEST(TextStages, InlineObjectsOutsideTheClipAreNotDrawn) {
  layoutHarness h;
  h.begin();
  // Two objects 20 points wide, 10 high, one after a long run of text.
  node* t = h.text("a\uFFFC" + std::string(100, 'b') + "\uFFFC");
  t->NoWrap();
  std::vector<std::pair<int, Rect>> drawn;
  t->DrawObjects([&](Painter&, int at, Rect box) { drawn.emplace_back(at, box); });
  h.layout();
  ASSERT_NE(t->tl, nullptr);
  // Give the layout the object spans the rich-text builder would have.
  text::Params p = t->tl->Params;
  p.Spans =
      text::EncodeSpans({{.End = 1},
                         {.End = 2, .ObjectWidth = 20, .ObjectHeight = 10, .ObjectDescent = 2},
                         {.End = 102},
                         {.End = 103, .ObjectWidth = 20, .ObjectHeight = 10, .ObjectDescent = 2}});
  t->tl = h.sys->Layout(p);
  h.rt.commit(h.c.root, 400, 600);
  paint(h.rt, h.c.root, 400, 600, 1);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].first, 1);
  const text::Line& line = t->tl->Lines[0];
  EXPECT_FLOAT_EQ(drawn[0].second.Y, t->y + line.Baseline - 10);
  EXPECT_FLOAT_EQ(drawn[0].second.H, 12);
  EXPECT_FLOAT_EQ(drawn[0].second.W, 20);
}

TEST(TextStages, AnEndBelowThePreviousSpanCountsAsIt) {
  layoutHarness h;
  h.begin();
  node* t = h.text("abcde");
  std::vector<Rect> boxes;
  t->DrawObjects([&](Painter&, int, Rect box) { boxes.push_back(box); });
  h.layout();
  text::Params p = t->tl->Params;
  // The first three runes are objects. The second span ends "before" the
  // first, so it covers nothing: every object belongs to the first span.
  p.Spans = text::EncodeSpans({{.End = 3, .ObjectWidth = 10, .ObjectHeight = 7, .ObjectDescent = 1},
                               {.End = 1, .ObjectHeight = 99},
                               {.End = 5}});
  t->tl = h.sys->Layout(p);
  h.rt.commit(h.c.root, 800, 600);
  paint(h.rt, h.c.root, 800, 600, 1);
  ASSERT_EQ(boxes.size(), 3u);
  for (const Rect& box : boxes) EXPECT_FLOAT_EQ(box.H, 8);
}

// Runs of rich text colour, outline and shadow their own glyphs; a run made
// transparent hides its glyphs but keeps its outline.
TEST(TextStages, SpansPaintTheirOwnRuns) {
  installTextShadows();
  installTextStrokes();
  looseText t;
  scene::Scene& s = t.s;
  std::shared_ptr<const text::Layout> l = t.layout("abcd");
  std::vector<Span> spans(2);
  spans[0].Color = Color{255, 0, 0, 255};
  spans[0].Shadow = {1, 1, 0, Color{0, 0, 0, 90}};
  spans[1].colorSet = true;  // transparent on purpose
  spans[1].strokeSet = true;
  spans[1].strokeWidth = 1;
  spans[1].strokeColor = Color{0, 255, 0, 255};
  std::vector<text::Span> styles{{.End = 2}, {.End = 4}};
  spanPaint sp{&spans, &styles};
  t.p.textLayout(*l, &sp, 0, 0, Color{0, 0, 255, 255}, textStyle{});
  std::vector<const scene::Op*> ops = glyphOps(s);
  ASSERT_EQ(ops.size(), 3u);
  auto colours = [&](const scene::Op* op) {
    std::vector<scene::Color> out;
    for (int32_t i = op->Start; i < op->End; i++)
      out.push_back(s.Glyphs[static_cast<size_t>(i)].Color);
    return out;
  };
  const scene::Color red{255, 0, 0, 255};
  const scene::Color green{0, 255, 0, 255};
  const scene::Color shade{0, 0, 0, 90};
  EXPECT_EQ(colours(ops[0]), (std::vector<scene::Color>{shade, shade}));  // shadow of "ab"
  EXPECT_EQ(colours(ops[1]), (std::vector<scene::Color>{green, green}));  // outline of "cd"
  EXPECT_EQ(colours(ops[2]), (std::vector<scene::Color>{red, red}));      // "cd" hidden
}

// Inline children moved by their own transforms carry their glyphs and
// underlines with them.
TEST(TextStages, InlineTransformsMoveTheirGlyphsAndDecorations) {
  looseText t;
  t.p.scale = 2;
  std::shared_ptr<const text::Layout> l = t.layout("abcdef");
  node para;
  node link;
  node inner;
  para.first = &link;
  link.first = &inner;
  link.moreExtra().runes = {2, 6};   // "cdef" in the paragraph
  inner.moreExtra().runes = {2, 4};  // "ef" in the link
  link.Translate(10, 0);
  link.world = scene::Translation(10, 0);
  inner.world = scene::Translation(10, 5);
  t.p.inlineText = &para;
  EXPECT_TRUE(t.p.inlineTransforms());
  EXPECT_FALSE(t.p.inlineTransform(1).Set);
  EXPECT_EQ(t.p.inlineTransform(3), scene::Translation(10, 0));
  EXPECT_EQ(t.p.inlineTransform(5), scene::Translation(10, 5));

  textStyle style;
  style.underline = true;
  t.p.textForeground(*l, /*spans=*/nullptr, 0, 0, Color{0, 0, 0, 255}, style);
  std::vector<const scene::Op*> ops = glyphOps(t.s);
  ASSERT_EQ(ops.size(), 1u);
  ASSERT_EQ(ops[0]->End - ops[0]->Start, 6);
  std::vector<float> shifts;
  for (int32_t i = ops[0]->Start; i < ops[0]->End; i++) {
    const scene::Glyph& g = t.s.Glyphs[static_cast<size_t>(i)];
    shifts.push_back(g.Transform.Set ? g.Transform.X : 0);
  }
  EXPECT_EQ(shifts, (std::vector<float>{0, 0, 20, 20, 20, 20}));  // in pixels at scale 2
  // One underline a run of equal transforms, each under its run's transform.
  std::vector<float> underlines;
  for (const scene::Op& op : t.s.Ops) {
    if (op.Kind == scene::OpKind::kFill)
      underlines.push_back(op.Transform.Set ? op.Transform.Y : 0);
  }
  EXPECT_EQ(underlines, (std::vector<float>{0, 0, 10}));
  EXPECT_FALSE(t.p.transform.Set);

  // A paragraph whose own world cannot be inverted collapses the glyphs.
  para.world = scene::Scaling(0, 1);
  scene::Affine collapsed = t.p.inlineTransform(3);
  EXPECT_TRUE(collapsed.Set);
  EXPECT_EQ(collapsed.A, 0);
  EXPECT_EQ(collapsed.D, 0);
}

TEST(TextCalls, TextLineDrawsTheFirstLineColouredPerCluster) {
  looseText t;
  scene::Scene& s = t.s;
  Painter& p = t.p;
  std::shared_ptr<const text::Layout> l = t.layout("ab\ncd");
  ASSERT_EQ(l->Lines.size(), 2u);
  p.TextLine(l.get(), 0, 20, [](int64_t at) {
    return at == 0 ? Color{255, 0, 0, 255} : Color{0, 0, 255, 255};
  });
  ASSERT_EQ(s.Ops.size(), 1u);
  ASSERT_EQ(s.Ops[0].End - s.Ops[0].Start, 2);
  EXPECT_EQ(s.Glyphs[0].Color, (scene::Color{255, 0, 0, 255}));
  EXPECT_EQ(s.Glyphs[1].Color, (scene::Color{0, 0, 255, 255}));
  p.TextLine(nullptr, 0, 0, [](int64_t) { return Color{}; });
  EXPECT_EQ(s.Ops.size(), 1u);
  // Text lays a string out with only a size and paints all of it.
  p.Text(0, 100, "one\ntwo", 20, Color{0, 0, 0, 255});
  ASSERT_EQ(s.Ops.size(), 2u);
  EXPECT_EQ(s.Ops[1].End - s.Ops[1].Start, 6);
}

}  // namespace
}  // namespace orvo::ui
