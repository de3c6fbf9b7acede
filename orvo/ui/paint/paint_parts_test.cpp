/*
 * Runs a real engine under a fake clock to check that a frame asked for inside a Draw callback can
 * be served by running that callback again and putting its new ops into the scene already painted.
 * The fixture builds three boxes; the tests steer them through phase and inside, then compare op
 * lists, run counters, damage and pixels. Every test starts with a whole runFrame, because that
 * paint fills parts.drawn, from which a replay takes the callback and its range of ops.
 */
#include "orvo/ui/paint/paint_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/clock.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/scene/damage.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/value_drag.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Three stacked boxes on the real frame loop: a red one, a spinner whose
// Draw callback paints in the colour of `phase` and asks for a frame (or
// calls `inside` when set), and a blue one whose callback counts its runs.
class PaintParts : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = newRuntime(
        [this](context& c) {
          // The view assigns spinner and counter again on every build, so the pointers follow the
          // nodes of the latest one, and views tells a build from a mere repaint.
          views++;
          c.root->bg = Color{};
          c.newElement(Kind::kBox)->Width(100)->Height(20)->Background({255, 0, 0, 255});
          spinner = c.newElement(Kind::kBox)->Width(100)->Height(20);
          // phase is read when the callback runs, not when the view is built, so a test changes
          // the colour without a rebuild. Green is phase * 40: phase 3 gives 120, and 6 is the
          // largest phase that still fits the byte.
          spinner->more().paintFn = [this](Painter& p, Rect box) {
            p.fill(box, 0, {}, Color{0, static_cast<uint8_t>(phase * 40), 0, 255}, Color{});
            if (inside) inside(p, box);
            p.AnimationFrame();
          };
          counter = c.newElement(Kind::kBox)->Width(100)->Height(20)->Background({0, 0, 255, 255});
          // Asks for no frame, so this callback gets no entry in parts.drawn, and counted rises
          // only when a paint runs it.
          counter->more().paintFn = [this](Painter&, Rect) { counted++; };
        },
        &host);
    rt->clock = &clock;
    rt->prefsKnown = true;
  }

  raster::Image render() {
    raster::Image img =
        raster::NewImage(static_cast<int>(rt->scene.Width), static_cast<int>(rt->scene.Height));
    raster::Render(&img, rt->scene);
    return img;
  }

  frametest::recordingHost host;
  base::FakeClock clock;
  std::unique_ptr<engine> rt;
  node* spinner = nullptr;
  node* counter = nullptr;
  std::function<void(Painter&, Rect)> inside;
  int phase = 0;
  int views = 0;
  int counted = 0;
};

TEST_F(PaintParts, AnAskingCallbackIsReplayedAloneAndPaintsWhatAFullPaintWould) {
  rt->runFrame();
  ASSERT_EQ(rt->parts.drawn.size(), 1u);
  EXPECT_EQ(rt->parts.drawn[0].e, spinner);
  // This has to be a copy: the replay edits the scene's own list, which `after` refers to below.
  std::vector<scene::Op> before = rt->scene.Ops;
  size_t at = rt->parts.drawn[0].start;
  ASSERT_LT(at, before.size());
  int built = views, counts = counted;

  phase = 3;
  clock.Advance(milliseconds(16));
  rt->repaintFrame(400, 300, 2);
  EXPECT_EQ(rt->parts.partPaints, 1u);
  EXPECT_EQ(views, built) << "no build";
  EXPECT_EQ(counted, counts) << "the other callback is not run again";
  const std::vector<scene::Op>& after = rt->scene.Ops;
  ASSERT_EQ(after.size(), before.size());
  // The ops around the replayed one must come through untouched, so a colour may differ at `at`
  // alone.
  for (size_t i = 0; i < after.size(); i++) {
    EXPECT_EQ(after[i].Kind, before[i].Kind) << "op " << i;
    if (i != at) {
      EXPECT_EQ(after[i].Color, before[i].Color) << "op " << i;
    }
  }
  EXPECT_EQ(after[at].Color.G, 120) << "the spinner's op is the new one";
  EXPECT_TRUE(rt->repainting) << "it asked again";

  raster::Image replayed = render();
  // Paints everything again from the same tree, phase and clock, with no build between, so a pixel
  // that differs can only come from the replay.
  rt->steps.paint(*rt, rt->c.root, 400, 300, 2);
  raster::Image full = render();
  EXPECT_TRUE(std::ranges::equal(replayed.Pix(), full.Pix()))
      << "the same pixels as a full paint of the same state";
}

TEST_F(PaintParts, AReplayNamesTheOpsItReplacedSoThatTheDamagePassComparesOnlyThose) {
  rt->runFrame();
  ASSERT_EQ(rt->parts.drawn.size(), 1u);
  scene::Differ differ;
  // Gives the differ a full scene to compare with; each step below ends with Remember for the same
  // reason.
  differ.Diff(rt->scene);
  differ.Remember(rt->scene);
  // The second step replays on top of a replay: EditOf must then name the serial left by the first
  // replay, not that of the full paint.
  for (int step = 1; step <= 2; step++) {
    uint64_t was = rt->scene.Serial;
    size_t start = rt->parts.drawn[0].start;
    size_t end = rt->parts.drawn[0].end;
    phase = step;
    clock.Advance(milliseconds(16));
    rt->repaintFrame(400, 300, 2);
    ASSERT_EQ(rt->parts.partPaints, static_cast<uint64_t>(step));
    EXPECT_EQ(rt->scene.EditOf, was);
    EXPECT_NE(rt->scene.Serial, was);
    ASSERT_EQ(rt->scene.Edits.size(), 1u);
    // The range is equal before and after because the callback emits the same number of ops for
    // every phase.
    EXPECT_EQ(rt->scene.Edits[0], (scene::OpEdit{start, end, start, end}));
    auto damage = differ.Diff(rt->scene);
    EXPECT_TRUE(damage.Ok);
    EXPECT_FALSE(damage.Damage.empty()) << "the spinner's colour changed";
    EXPECT_EQ(differ.Bounded(), end - start) << "step " << step;
    EXPECT_EQ(differ.Compared(), end - start) << "step " << step;
    EXPECT_LT(end - start, rt->scene.Ops.size());
    differ.Remember(rt->scene);
  }
  rt->steps.paint(*rt, rt->c.root, 400, 300, 2);
  EXPECT_EQ(rt->scene.EditOf, 0u) << "a full paint starts from scratch";
  differ.Diff(rt->scene);
  EXPECT_EQ(differ.Bounded(), rt->scene.Ops.size());
}

// The counter's callback now asks for a frame too and runs twice, once inside the spinner's
// callback and once for its own box. That makes two entries, not three: the nested ops already lie
// in the spinner's range, and replaying the spinner runs them again.
TEST_F(PaintParts, ANestedCallbackIsNotRecordedApart) {
  rt->runFrame();
  counter->more().paintFn = [](Painter& p, Rect) { p.AnimationFrame(); };
  inside = [this](Painter& p, Rect box) { p.draw(*counter, /*after=*/false, box); };
  rt->steps.paint(*rt, rt->c.root, 400, 300, 2);
  ASSERT_EQ(rt->parts.drawn.size(), 2u) << "the spinner (with the nested run) and the counter";
  EXPECT_EQ(rt->parts.drawn[0].e, spinner);
  EXPECT_EQ(rt->parts.drawn[1].e, counter);
}

TEST_F(PaintParts, ReplaysRefuseAndChangeNothing) {
  struct row {
    const char* name;
    std::function<void(engine&)> cause;
  };
  const row rows[] = {
      {"a frame asked outside a callback",
       [](engine& rt) {
         Painter p(&rt, rt.scene, 2);
         p.AnimationFrame();
       }},
      {"the appended lists grew past twice their size plus the slack",
       [](engine& rt) { rt.scene.Glyphs.resize(2 * rt.parts.partsBase + kPartsSlack + 1); }},
      {"replays switched off", [](engine& rt) { rt.parts.noParts = true; }},
      {"nothing recorded", [](engine& rt) { rt.parts.drawn.clear(); }},
      {"a value drag in progress", [](engine& rt) { rt.drag = std::make_unique<valueDrag>(); }},
  };
  for (const row& r : rows) {
    // Builds a fresh engine for each row, so that neither the cause set by the row before nor its
    // partPaints count carries over.
    SetUp();
    rt->runFrame();
    r.cause(*rt);
    // Taken after the cause has run, since the cause may add to the scene itself; only what
    // repaintParts does is measured.
    size_t ops = rt->scene.Ops.size();
    EXPECT_FALSE(repaintParts(*rt, 400, 300, 2)) << r.name;
    EXPECT_EQ(rt->scene.Ops.size(), ops) << r.name;
    EXPECT_EQ(rt->parts.partPaints, 0u) << r.name;
  }
}

// A mask first seen in this frame takes a transient atlas slot, reused by
// the next frame: a replay may keep it only when the callback that placed it
// runs again.
TEST_F(PaintParts, TransientMasksReplayOnlyFromRecordedCallbacks) {
  // Being static, the counter keeps rising across rows and runs, so each run asks for a key not
  // used before and its mask is new to the frame.
  static uint64_t nextKey = 0x7e5a000000000000;
  auto placeMask = [](Painter& p, Rect) {
    p.rt->text->Mask(nextKey++, [] {
      return text::MaskPixels{4, 4, std::vector<uint8_t>(16, 255)};
    });
  };
  struct row {
    const char* name;
    bool inSpinner;
    bool replays;
  };
  const row rows[] = {
      {"placed by the recorded callback", true, true},
      {"placed by a callback that asks for no frame", false, false},
  };
  for (const row& r : rows) {
    SetUp();
    rt->runFrame();
    if (r.inSpinner) {
      inside = placeMask;
    } else {
      counter->more().paintFn = placeMask;
    }
    rt->untracked = false;
    rt->steps.paint(*rt, rt->c.root, 400, 300, 2);
    EXPECT_EQ(rt->parts.transient, !r.replays) << r.name;
    EXPECT_EQ(repaintParts(*rt, 400, 300, 2), r.replays) << r.name;
    // inside belongs to the fixture and outlives SetUp. Left set, it would make the spinner place
    // a mask in the second row as well.
    inside = nullptr;
  }
}

TEST_F(PaintParts, ACallbackIntoAnotherSceneIsNeverRecorded) {
  rt->runFrame();
  rt->untracked = false;
  scene::Scene canvas;
  // This painter adds to canvas, so op positions taken here would index the wrong list if they
  // were recorded for the window's scene.
  Painter p(rt.get(), canvas, 1);
  p.draw(*spinner, /*after=*/false, {0, 0, 10, 10});
  EXPECT_EQ(rt->parts.drawn.size(), 1u) << "only the window's own paint recorded";
  EXPECT_TRUE(rt->untracked) << "its request needs a full paint";
}

}  // namespace
}  // namespace orvo::ui
