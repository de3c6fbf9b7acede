#include "orvo/ui/motion/content_transition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Keeps the last display list for inspection.
class sceneHost : public frametest::recordingHost {
 public:
  void present(const scene::Scene& displayList) override {
    recordingHost::present(displayList);
    last = displayList;
  }
  scene::Scene last;
};

Bitmap solidBitmap(int w, int h) {
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = 4 * w;
  pic->Pix.assign(static_cast<size_t>(w) * h * 4, 255);
  return NewBitmap(pic);
}

// One keyed element at the window's top left, with padding 10, built from
// what the test sets; the text engine's glyphs are 7 points wide at 14.
class contentWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    host.windowSize = {320, 200, 1};
    rt = newRuntime(
        [this](context& c) {
          shown = nullptr;
          if (!build) return;
          c.setNextKey(Key(1));
          shown = c.newElement(kind);
          shown->Padding({10, 10, 10, 10});
          if (kind == Kind::kText) shown->text = text;
          if (kind == Kind::kIcon) {
            shown->more().svg = icon;
            shown->Width(24)->Height(24);
          }
          if (kind == Kind::kImage) {
            shown->more().image = picture;
            shown->Width(40)->Height(40);
          }
          if (withChild) {
            c.Children(shown, [&] { c.newElement(Kind::kText)->text = "!"; });
          }
          if (ct) shown->ContentTransition(*ct);
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
    rt->prefsKnown = true;
  }
  void TearDown() override { rt->close(); }

  void frame(milliseconds after = milliseconds(16)) {
    clock.Advance(after);
    rt->changed();
    rt->runFrame();
  }
  // Whether the element's content change runs.
  bool running() const {
    const state* st = shown != nullptr ? shown->st : nullptr;
    return st != nullptr && st->crec != nullptr && ui::running(st->crec->k);
  }
  // The push-clip bands of the last frame as (left, right) in points.
  std::vector<std::pair<float, float>> bands() const {
    std::vector<std::pair<float, float>> out;
    for (const scene::Op& op : host.last.Ops) {
      if (op.Kind == scene::OpKind::kPushClip && op.Rect.H > 1000) {
        out.emplace_back(op.Rect.X, op.Rect.X + op.Rect.W);
      }
    }
    return out;
  }

  std::unique_ptr<text::System> sys;
  sceneHost host;
  base::FakeClock clock;
  std::unique_ptr<engine> rt;
  Kind kind = Kind::kText;
  std::string text;
  Bitmap picture;
  SVG icon;
  std::optional<ContentTransition> ct = ContentTransition{};
  bool withChild = false;
  bool build = true;
  node* shown = nullptr;
};

TEST_F(contentWindow, NumericRollKeepsTheUnchangedEnds) {
  // Bands in points from the text origin x = 10, at the first frame of the
  // change; the test engine's glyphs are 6.5 points wide and its spaces
  // 3.25. The far bands reach 100000 points out.
  const float g = 6.5f, sp = 3.25f, x = 10, far = 100000;
  struct rollCase {
    const char* from;
    const char* to;
    std::vector<std::pair<float, float>> want;  // (left, right) of each band
  };
  rollCase cases[] = {
      // 12 stays, 8 leaves and 9 arrives in the third glyph's place.
      {"128", "129", {{x - far, x + 2 * g}, {x + 2 * g, x + 3 * g}, {x + 2 * g, x + 3 * g}}},
      // Nothing in common: only the leaving and arriving bands, both as wide
      // as the old text while the new one has not begun to arrive.
      {"99", "100", {{x, x + 2 * g}, {x, x + 2 * g}}},
      {"1,999", "2,000", {{x, x + 5 * g}, {x, x + 5 * g}}},
      // "item " and " of 9" stay.
      {"item 5 of 9",
       "item 6 of 9",
       {{x - far, x + 4 * g + sp},
        {x + 5 * g + sp, x + far},
        {x + 4 * g + sp, x + 5 * g + sp},
        {x + 4 * g + sp, x + 5 * g + sp}}},
      // é and è share their first byte; the cut falls before the character.
      {"a\xC3\xA9", "a\xC3\xA8", {{x - far, x + g}, {x + g, x + 2 * g}, {x + g, x + 2 * g}}},
  };
  for (const rollCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    ct = ContentTransition{.Numeric = true};
    build = false;
    frame();  // a paint without the element: the next one starts afresh
    build = true;
    text = c.from;
    frame();
    frame();
    text = c.to;
    frame();
    ASSERT_TRUE(running());
    auto got = bands();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) {
      // Pixel snapping moves an edge by up to half a point.
      EXPECT_NEAR(got[i].first, c.want[i].first, 0.75f) << i;
      EXPECT_NEAR(got[i].second, c.want[i].second, 0.75f) << i;
    }
  }
}

TEST_F(contentWindow, RollDirectionAndCrossFades) {
  // The arriving glyphs of the first changed frame start 0.6 line heights
  // below (or above with Down); a second line or reduced motion cross-fades.
  struct dirCase {
    bool down;
    float sign;
  } cases[] = {{false, 1}, {true, -1}};
  for (const dirCase& c : cases) {
    SCOPED_TRACE(c.down);
    ct = ContentTransition{.Numeric = true, .Down = c.down};
    build = false;
    frame();
    build = true;
    text = "128";
    frame();
    frame();
    float baseline = host.last.Glyphs.back().Y;
    text = "129";
    frame(milliseconds(0));
    // The last glyph drawn is the arriving 9 at progress 0.
    float lineH = shown->tl->Lines.front().Height;
    EXPECT_NEAR(host.last.Glyphs.back().Y - baseline, c.sign * 0.6f * lineH, 1);
  }

  ct = ContentTransition{.Numeric = true};
  rt->prefs.ReduceMotion = true;
  text = "130";
  frame();
  EXPECT_TRUE(running());
  EXPECT_TRUE(bands().empty());
}

TEST_F(contentWindow, WhatCountsAsAChange) {
  Bitmap first = solidBitmap(4, 4);
  Bitmap twin = solidBitmap(4, 4);
  struct changeCase {
    const char* name;
    Kind kind;
    std::string from, to;
    Bitmap* before;
    Bitmap* after;
    bool child;
    bool runs;
  } cases[] = {
      {"same length, other bytes", Kind::kText, "ab", "ac", nullptr, nullptr, false, true},
      {"the same string again", Kind::kText, "ab", "ab", nullptr, nullptr, false, false},
      {"a new bitmap with the same pixels", Kind::kImage, "", "", &first, &twin, false, true},
      {"the same bitmap", Kind::kImage, "", "", &first, &first, false, false},
      {"a text with children", Kind::kText, "ab", "cd", nullptr, nullptr, true, false},
  };
  for (const changeCase& c : cases) {
    SCOPED_TRACE(c.name);
    build = false;
    frame();
    build = true;
    kind = c.kind;
    withChild = c.child;
    text = c.from;
    if (c.before != nullptr) picture = *c.before;
    frame();
    frame();
    text = c.to;
    if (c.after != nullptr) picture = *c.after;
    frame();
    EXPECT_EQ(running(), c.runs);
  }
}

TEST_F(contentWindow, FirstPaintsAndMissedPaintsShowAtOnce) {
  text = "one";
  frame();  // the first paint takes the text as it is
  text = "two";
  frame();
  EXPECT_TRUE(running());

  build = false;
  frame();
  build = true;
  text = "three";
  frame();  // the element missed a paint: no change to animate
  EXPECT_FALSE(running());
}

TEST_F(contentWindow, AnIconChangeRunsOnTheDefaultSpringAndEnds) {
  const char* square =
      "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><rect width='24' "
      "height='24'/></svg>";
  const char* dot =
      "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><circle cx='12' cy='12' "
      "r='6'/></svg>";
  kind = Kind::kIcon;
  icon = MustParseSVG(square);
  frame();
  frame();
  icon = MustParseSVG(dot);
  frame();
  ASSERT_TRUE(running());
  const channel& k = shown->st->crec->k;
  springPhysics want = physics(SpringOptions{.Duration = milliseconds(350)});
  EXPECT_DOUBLE_EQ(k.k, want.k);
  EXPECT_DOUBLE_EQ(k.c, want.c);
  for (int i = 0; i < 60 && running(); i++) frame();
  EXPECT_FALSE(running());
  frame();
  EXPECT_FALSE(shown->st->crec->oldSVG);  // released once at rest
}

TEST_F(contentWindow, MorphMovesGlyphsToTheirNewPlaces) {
  ct = ContentTransition{.Morph = true};
  text = "cat";
  frame();
  frame();
  ASSERT_EQ(host.last.Glyphs.size(), 3u);
  std::vector<float> before;
  for (const scene::Glyph& g : host.last.Glyphs) before.push_back(g.X);
  text = "cart";
  frame(milliseconds(0));
  // Progress 0: c, a and t where they were, the r not yet visible; only
  // the t, whose resting place moved by a glyph, draws through a transform.
  ASSERT_EQ(host.last.Glyphs.size(), 3u);
  int moved = 0;
  for (const scene::Glyph& g : host.last.Glyphs) moved += g.Transform.Set ? 1 : 0;
  EXPECT_EQ(moved, 1);
  const scene::Glyph& t = host.last.Glyphs[2];
  ASSERT_TRUE(t.Transform.Set);
  // Within the half pixel by which the grid of its resting place differs.
  EXPECT_NEAR(t.Transform.Point(t.X, 0).X, before[2], 0.51f);
  EXPECT_TRUE(running());

  for (int i = 0; i < 60 && running(); i++) frame();
  frame();
  ASSERT_EQ(host.last.Glyphs.size(), 4u);  // at rest: painted as plain text
  for (const scene::Glyph& g : host.last.Glyphs) EXPECT_FALSE(g.Transform.Set);
}

}  // namespace
}  // namespace orvo::ui
