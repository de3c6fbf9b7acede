#include "orvo/ui/paint/glyph_replay.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/text/rich_text.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

// One frame of a few texts: what it painted, and the glyph images its text
// fills asked of the text system.
struct painted {
  std::vector<scene::Glyph> glyphs;
  std::vector<scene::Op> ops;
  uint64_t asked = 0;
};

// How a text is shown in a frame; the cases change one thing at a time.
struct look {
  std::string text = "Session number 12";
  Color colour{20, 20, 20, 255};
  float left = 0;
  float top = 0;
  float lineHeight = 0;  // a fixed line height, points; 0 the font's own
  float opacity = 1;
  float clipWidth = 0;   // 0: no clipping box around the text
  float clipHeight = 0;  // a clipping box this high around the text, as a list's viewport
  bool underline = false;
  // A rich text instead: "Session " then "number 12" in its own colour,
  // underlined when spanUnderline, with a wavy line when spanWavy.
  bool rich = false;
  Color spanColour{0, 90, 200, 255};
  bool spanUnderline = false;
  bool spanWavy = false;
};

// Keep: paint as the engine does. Forget: drop every kept fill first, so
// that each text is filled afresh against the same atlases (the reference a
// kept fill must match, atlas places included).
enum class kept { kKeep, kForget };

painted frame(layoutHarness& h, const look& l, kept k = kept::kKeep) {
  h.begin();
  auto text = [&] {
    const Span spans[] = {{.Text = "Session "},
                          {.Text = "number 12",
                           .Color = l.spanColour,
                           .Underline = l.spanUnderline,
                           .WavyUnderline = l.spanWavy}};
    node* t = l.rich ? coreRichText(h.c, spans) : h.text(l.text);
    // A fixed width: a move leaves the layout as it was.
    t->Width(300)->Padding({3, 0, 0, 5})->Margin({l.top, 0, 0, l.left})->TextColor(l.colour);
    if (l.lineHeight > 0) t->FixedLineHeight(l.lineHeight);
    if (l.opacity < 1) t->Opacity(l.opacity);
    if (l.underline) t->Underline();
    if (l.clipWidth > 0) t->NoWrap();
  };
  if (l.clipWidth > 0) {
    h.children(h.box()->Width(l.clipWidth)->Clip(), text);
  } else if (l.clipHeight > 0) {
    h.children(h.box()->Width(400)->Height(l.clipHeight)->Clip(), text);
  } else {
    text();
  }
  h.text("Second line stays");
  h.layout();
  h.rt.commit(h.c.root, 800, 600);
  if (k == kept::kForget) {
    for (auto& [id, st] : h.rt.states) st->glyphs.reset();
  }
  uint64_t before = h.rt.glyphsAsked;
  paint(h.rt, h.c.root, 800, 600, 2);
  const scene::Scene& s = h.rt.scene;
  return {.glyphs = s.Glyphs, .ops = s.Ops, .asked = h.rt.glyphsAsked - before};
}

// Paints before and then after twice, in an engine that keeps fills and in
// one that forgets them: what the first paints of after, and the reference.
std::pair<painted, painted> paintedAfter(const look& before, const look& after) {
  layoutHarness keeping, forgetting;
  frame(keeping, before);
  frame(forgetting, before, kept::kForget);
  return {frame(keeping, after), frame(forgetting, after, kept::kForget)};
}

TEST(GlyphReplay, AStillFrameAsksForNoGlyphAndPaintsTheSame) {
  layoutHarness h;
  painted first = frame(h, {});
  EXPECT_GT(first.asked, 20u);
  painted second = frame(h, {});
  EXPECT_EQ(second.asked, 0u);
  EXPECT_EQ(second.glyphs, first.glyphs);
  ASSERT_EQ(second.ops.size(), first.ops.size());
  for (size_t i = 0; i < first.ops.size(); i++) {
    EXPECT_EQ(second.ops[i].Start, first.ops[i].Start) << i;
    EXPECT_EQ(second.ops[i].End, first.ops[i].End) << i;
  }
}

// Whatever the kept records were made from changes: that text is filled
// again (the other one is still copied) and paints what a fresh engine does.
TEST(GlyphReplay, AChangedTextColourPlaceOrOpacityIsFilledAgain) {
  struct change {
    const char* what;
    look after;
  };
  const change changes[] = {
      {"text", {.text = "Session number 13"}},
      {"colour", {.colour = Color{200, 30, 30, 255}}},
      {"place", {.left = 0.25f}},
      {"opacity", {.opacity = 0.5f}},
  };
  for (const change& c : changes) {
    auto [after, reference] = paintedAfter({}, c.after);
    EXPECT_GT(after.asked, 0u) << c.what;
    EXPECT_LT(after.asked, reference.asked) << c.what << ": the unchanged text is copied";
    EXPECT_EQ(after.glyphs, reference.glyphs) << c.what;
  }
}

// A text moved up or down, as a scrolled list moves its rows, is copied
// with each line's glyphs on that line's new baseline, which rounding can
// move by a pixel more or less than another line's (the lines here are a
// fractional number of pixels apart); so is the text below it. A move
// across is filled again (above): the pen's place across picks the glyph's
// image.
TEST(GlyphReplay, ATextMovedUpOrDownIsCopiedOntoItsNewBaselines) {
  const look wrapped{
      .text = "Session number 12 and enough words after it to wrap onto a second line and a third",
      .lineHeight = 16.3f};
  for (float top : {0.3f, 0.25f, 1.0f, 7.75f}) {
    look moved = wrapped;
    moved.top = top;
    auto [after, reference] = paintedAfter(wrapped, moved);
    EXPECT_EQ(after.asked, 0u) << top;
    EXPECT_EQ(after.glyphs, reference.glyphs) << top;
  }
  layoutHarness h;
  const painted still = frame(h, wrapped);
  std::set<float> rows;
  for (const scene::Glyph& g : still.glyphs) rows.insert(g.Y);
  EXPECT_GE(rows.size(), 3u) << "the text takes three lines, each with its own baseline";
  look down = wrapped;
  down.top = 7.75f;
  const painted moved = frame(h, down);
  ASSERT_EQ(moved.glyphs.size(), still.glyphs.size());
  EXPECT_NE(moved.glyphs.front().Y, still.glyphs.front().Y);
}

// A text taller than the clip around it, scrolled through it as a long
// answer or code block is in a list: each frame copies the lines the last
// one held that are in view, fills only the lines coming into view, and
// paints what a fill of every line in view paints. A fill holds no more
// than its clip shows, however far the text is scrolled.
TEST(GlyphReplay, AScrolledTallTextFillsOnlyTheLinesComingIntoView) {
  look tall{.text =
                "Session number 12 and enough words after it to wrap onto more lines, one after "
                "another, so that the text is far taller than the clip that shows it",
            .lineHeight = 16.3f,
            .clipHeight = 40};
  layoutHarness keeping, forgetting;
  uint64_t asked = 0, reference = 0;
  for (float top : {0.0f, 0.0f, -6.5f, -13.0f, -20.25f, -33.0f, -47.5f, -33.0f, 0.0f}) {
    tall.top = top;
    const painted now = frame(keeping, tall);
    const painted fresh = frame(forgetting, tall, kept::kForget);
    EXPECT_EQ(now.glyphs, fresh.glyphs) << top;
    EXPECT_LE(now.asked, fresh.asked) << top;
    for (const auto& [id, st] : keeping.rt.states) {
      if (st->glyphs != nullptr) {
        EXPECT_LE(st->glyphs->records.size(), now.glyphs.size()) << top;
      }
    }
    asked += now.asked;
    reference += fresh.asked;
  }
  EXPECT_LT(asked * 3, reference) << "most lines in view were in view the frame before";
}

// A text that grows, as an answer streams in, gets a layout of its own each
// time, whose first lines place the glyphs they placed before: those lines
// are copied, and only the lines that changed are filled.
TEST(GlyphReplay, AGrowingTextFillsOnlyTheLinesThatChanged) {
  const std::string start =
      "Session number 12 and enough words after it to wrap onto a second line and a third";
  const look before{.text = start, .lineHeight = 16.3f};
  const look after{.text = start + " and more words", .lineHeight = 16.3f};
  auto [grown, reference] = paintedAfter(before, after);
  EXPECT_GT(grown.asked, 0u) << "the last line changed";
  EXPECT_LT(grown.asked * 2, reference.asked) << "the lines before it were copied";
  EXPECT_EQ(grown.glyphs, reference.glyphs);
  // A text that changed from its first glyph on is filled whole (the
  // unchanged text below it is copied in both frames).
  const look other{.text = "Other " + start, .lineHeight = 16.3f};
  auto [changed, changedReference] = paintedAfter(before, other);
  const uint64_t below = paintedAfter({.text = ""}, {.text = ""}).second.asked;
  EXPECT_GT(below, 10u) << "the text below";
  EXPECT_EQ(changed.asked, changedReference.asked - below);
  EXPECT_EQ(changed.glyphs, changedReference.glyphs);
}

// A clip that culls glyphs: the culled fill is not kept, and a kept fill is
// not copied where the clip would cull part of it.
TEST(GlyphReplay, AFillTheClipCutsIsNeitherKeptNorCopied) {
  const look clipped{.clipWidth = 30};
  auto [again, reference] = paintedAfter(clipped, clipped);
  EXPECT_GT(again.asked, 0u);
  EXPECT_EQ(again.glyphs, reference.glyphs);

  const look unclipped{.clipWidth = 700};
  layoutHarness wide;
  frame(wide, unclipped);
  EXPECT_EQ(frame(wide, unclipped).asked, 0u);
  auto [narrowed, narrowReference] = paintedAfter(unclipped, clipped);
  EXPECT_GT(narrowed.asked, 0u);
  EXPECT_EQ(narrowed.glyphs, narrowReference.glyphs);
}

// A rich text is copied like a plain one, its spans' colours kept beside
// the records: a span colour that changes on the same layout, as a link's
// does on hover, fills it again in the new colour. A span's straight line
// is drawn again after the copy; a wavy one (a glyph of its own) is filled
// every frame.
TEST(GlyphReplay, ARichTextIsCopiedUntilItsSpanColoursChange) {
  const look rich{.rich = true};
  layoutHarness h;
  painted first = frame(h, rich);
  EXPECT_GT(first.asked, 10u);
  painted still = frame(h, rich);
  EXPECT_EQ(still.asked, 0u);
  EXPECT_EQ(still.glyphs, first.glyphs);

  const look recoloured{.rich = true, .spanColour = Color{200, 30, 30, 255}};
  auto [after, reference] = paintedAfter(rich, recoloured);
  EXPECT_GT(after.asked, 0u);
  EXPECT_EQ(after.glyphs, reference.glyphs);
  EXPECT_NE(after.glyphs, first.glyphs) << "the span's glyphs took the new colour";

  const look underlined{.rich = true, .spanUnderline = true};
  auto [copied, underlinedReference] = paintedAfter(underlined, underlined);
  EXPECT_EQ(copied.asked, 0u) << "the underlined span's glyphs are copied";
  EXPECT_EQ(copied.glyphs, underlinedReference.glyphs);
  ASSERT_EQ(copied.ops.size(), underlinedReference.ops.size()) << "its line drawn again";
  for (size_t i = 0; i < copied.ops.size(); i++) {
    EXPECT_EQ(copied.ops[i].Kind, underlinedReference.ops[i].Kind) << i;
    EXPECT_EQ(copied.ops[i].Rect, underlinedReference.ops[i].Rect) << i;
    EXPECT_EQ(copied.ops[i].Start, underlinedReference.ops[i].Start) << i;
    EXPECT_EQ(copied.ops[i].End, underlinedReference.ops[i].End) << i;
  }

  const look wavy{.rich = true, .spanWavy = true};
  auto [again, wavyReference] = paintedAfter(wavy, wavy);
  EXPECT_GE(again.asked, 10u) << "every inked glyph of the text with a wavy span";
  EXPECT_EQ(again.glyphs, wavyReference.glyphs);
}

TEST(GlyphReplay, AnUnderlinedTextIsFilledEveryFrame) {
  const look underlined{.underline = true};
  auto [again, reference] = paintedAfter(underlined, underlined);
  EXPECT_GE(again.asked, 15u) << "every inked glyph of the underlined text";
  EXPECT_EQ(again.glyphs, reference.glyphs);
}

// Whole frames over the test text engine (its glyph images are a few
// pixels whatever the size, and it counts the glyphs it draws).
class GlyphReplayFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = text::detail::newSystem([this] {
      auto e = std::make_unique<text::testengine::Engine>();
      eng = e.get();
      return e;
    });
    rt = newRuntime(
        [this](context& c) {
          Context ctx = makeContext(&c);
          Column(ctx).Children([&] {
            Element first = Text(ctx, "Session number 12").FontSize(14).TextColor(kInk);
            if (slide != 0 || turn != 0) first.Translate(slide, 0).Rotate(turn);
            if (!many.empty()) Text(ctx, many).FontSize(3).TextColor(kInk);
          });
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  void TearDown() override { rt.reset(); }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // Glyph images the text system drew in a frame that adds a text of more
  // distinct glyphs than the atlas holds at first, after two still frames;
  // with kForget the small text's kept fill is dropped first, so that the
  // frame asks for its glyphs (all cached) instead of copying them.
  int drawnAddingMany(kept k) {
    frame();
    frame();
    EXPECT_GT(rt->fillsCopied, 0u);
    if (k == kept::kForget) {
      for (auto& [id, st] : rt->states) st->glyphs.reset();
    }
    for (char32_t c = 0x4E00; c < 0x4E00 + 1200; c++) {
      std::array<char, 3> bytes{static_cast<char>(0xE0 | (c >> 12)),
                                static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                static_cast<char>(0x80 | (c & 0x3F))};
      many.append(bytes.data(), bytes.size());
    }
    uint64_t paints = rt->paints;
    int before = eng->glyphCalls;
    frame();
    EXPECT_GE(rt->paints - paints, 2u) << "the atlas was full: the frame painted again";
    return eng->glyphCalls - before;
  }

  static constexpr Color kInk{0, 0, 0, 255};
  base::FakeClock clock;
  text::testengine::Engine* eng = nullptr;
  std::unique_ptr<text::System> sys;
  testing::RecordingHost host;
  std::unique_ptr<engine> rt;
  std::string many;  // the text added by drawnAddingMany
  // A transform of the first text, as a page sliding in or a card turning
  // has: moved across by slide points and turned by turn degrees.
  float slide = 0, turn = 0;
};

// A text under a transform that changes from frame to frame keeps its
// glyphs in its own space: they are copied, the glyph op takes the new
// transform, and the frame paints what it paints with no fill kept.
TEST_F(GlyphReplayFrames, ATextUnderAChangingTransformIsCopied) {
  struct motion {
    const char* what;
    float slide, turn;
  };
  const motion motions[] = {{"slide", 12.5f, 0}, {"turn", 0, 25}, {"slide and turn", 7.25f, 30}};
  slide = 40;
  turn = 10;
  frame();
  for (const motion& m : motions) {
    slide = m.slide;
    turn = m.turn;
    const uint64_t asked = rt->glyphsAsked;
    frame();
    EXPECT_EQ(rt->glyphsAsked, asked) << m.what << ": every glyph copied";
    const std::vector<scene::Glyph> glyphs = rt->scene.Glyphs;
    const std::vector<scene::Op> ops = rt->scene.Ops;
    for (auto& [id, st] : rt->states) st->glyphs.reset();
    frame();
    EXPECT_GT(rt->glyphsAsked, asked) << m.what;
    EXPECT_EQ(glyphs, rt->scene.Glyphs) << m.what;
    ASSERT_EQ(ops.size(), rt->scene.Ops.size()) << m.what;
    bool turned = false;
    for (size_t i = 0; i < ops.size(); i++) {
      EXPECT_EQ(ops[i].Kind, rt->scene.Ops[i].Kind) << m.what << " " << i;
      EXPECT_EQ(ops[i].Transform, rt->scene.Ops[i].Transform) << m.what << " " << i;
      EXPECT_EQ(ops[i].Start, rt->scene.Ops[i].Start) << m.what << " " << i;
      EXPECT_EQ(ops[i].End, rt->scene.Ops[i].End) << m.what << " " << i;
      turned = turned || (ops[i].Kind == scene::OpKind::kGlyphs && ops[i].Transform.Set);
    }
    EXPECT_TRUE(turned) << m.what << ": the text's glyph op carries its transform";
  }
}

// A frame that copies fills and then meets a full atlas paints once more
// asking for every glyph before MakeRoom, so that room-making keeps what
// the frame shows: the copied text is not drawn again, and the frame draws
// what it draws when nothing was copied.
TEST_F(GlyphReplayFrames, RoomMakingAfterCopiedFillsKeepsTheirGlyphs) {
  int copying = drawnAddingMany(kept::kKeep);
  // The same frames in a fresh engine that forgets the kept fill.
  TearDown();
  many.clear();
  SetUp();
  int asking = drawnAddingMany(kept::kForget);
  EXPECT_GT(asking, 0);
  EXPECT_EQ(copying, asking);
}

}  // namespace
}  // namespace orvo::ui
