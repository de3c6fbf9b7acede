#include "orvo/ui/paint/glyph_replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "orvo/internal/text/system.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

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
  float opacity = 1;
  float clipWidth = 0;  // 0: no clipping box around the text
  bool underline = false;
};

// Keep: paint as the engine does. Forget: drop every kept fill first, so
// that each text is filled afresh against the same atlases (the reference a
// kept fill must match, atlas places included).
enum class kept { kKeep, kForget };

painted frame(layoutHarness& h, const look& l, kept k = kept::kKeep) {
  h.begin();
  auto text = [&] {
    node* t = h.text(l.text);
    // A fixed width: a move leaves the layout as it was.
    t->Width(300)->Padding({3, 0, 0, 5})->Margin({0, 0, 0, l.left})->TextColor(l.colour);
    if (l.opacity < 1) t->Opacity(l.opacity);
    if (l.underline) t->Underline();
    if (l.clipWidth > 0) t->NoWrap();
  };
  if (l.clipWidth > 0) {
    h.children(h.box()->Width(l.clipWidth)->Clip(), text);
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

TEST(GlyphReplay, AnUnderlinedTextIsFilledEveryFrame) {
  const look underlined{.underline = true};
  auto [again, reference] = paintedAfter(underlined, underlined);
  EXPECT_GE(again.asked, 15u) << "every inked glyph of the underlined text";
  EXPECT_EQ(again.glyphs, reference.glyphs);
}

}  // namespace
}  // namespace orvo::ui
