#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "base/clock.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// A whole number of turns after the Unix epoch, so that a frame time of
// kTurns + p is p milliseconds into a turn.
const base::TimePoint kTurns{milliseconds(int64_t{900} * 1'900'000'000)};

// A spinner under a label on the real frame loop over a fake clock.
class SpinnerFrames : public ::testing::Test {
 protected:
  void start(base::TimePoint at) {
    clock = std::make_unique<base::FakeClock>(at);
    rt = newRuntime(
        [this](context& c) {
          views++;
          c.newElement(Kind::kBox)->Width(100)->Height(20)->Background({255, 0, 0, 255});
          spinner = coreSpinner(c);
          if (colour.A != 0) spinner->TextColor(colour);
        },
        &host);
    rt->clock = clock.get();
    rt->prefsKnown = true;
    rt->runFrame();
  }

  raster::Image render() {
    raster::Image img =
        raster::NewImage(static_cast<int>(rt->scene.Width), static_cast<int>(rt->scene.Height));
    raster::Render(&img, rt->scene);
    return img;
  }

  // The alpha of each spoke, in spoke order: a stroke is a mask in the
  // glyph list, or a capsule fill on the GPU.
  std::vector<int> spokeAlphas() {
    const paintPart& part = rt->parts.drawn.at(0);
    std::vector<int> out;
    for (size_t i = part.start; i < part.end; i++) {
      const scene::Op& op = rt->scene.Ops[i];
      out.push_back(op.Kind == scene::OpKind::kGlyphs ? rt->scene.Glyphs[op.Start].Color.A
                                                      : op.Color.A);
    }
    return out;
  }

  frametest::recordingHost host;
  std::unique_ptr<base::FakeClock> clock;
  std::unique_ptr<engine> rt;
  node* spinner = nullptr;
  Color colour;
  int views = 0;
};

TEST_F(SpinnerFrames, IsAMutedSquareThatReportsAnIndeterminateProgress) {
  start(kTurns);
  const Theme& t = rt->passTheme;
  EXPECT_FLOAT_EQ(spinner->w, t.Rem(1.25f));
  EXPECT_FLOAT_EQ(spinner->h, t.Rem(1.25f));
  EXPECT_EQ(spinner->shrink, 0);
  EXPECT_EQ(spinner->role, kRoleProgressBar);
  EXPECT_TRUE(spinner->rare().hasRange);
  EXPECT_EQ(spinner->rare().range.value, -1);
  EXPECT_EQ(spinner->rare().range.max, 1);
  EXPECT_EQ(spinner->extra().widget, "Spinner");
  EXPECT_EQ(resolvedText(*spinner).color, t.TextMuted);
}

// The head spoke is opaque and each one behind it fainter; the next frame
// is asked for at the next 75 ms step.
TEST_F(SpinnerFrames, StepsEvery75MillisecondsWithItsHeadOpaque) {
  struct row {
    int ms;  // into the turn
    int head;
    int wait;
  };
  const row rows[] = {{0, 0, 75}, {74, 0, 1}, {75, 1, 75}, {450, 6, 75}, {899, 11, 1}};
  colour = Color{10, 20, 30, 200};
  for (const row& r : rows) {
    start(kTurns + milliseconds(r.ms));
    ASSERT_EQ(rt->parts.drawn.size(), 1u) << r.ms;
    EXPECT_EQ(rt->repaintAt, clock->Now() + milliseconds(r.wait)) << r.ms;
    std::vector<int> alphas = spokeAlphas();
    ASSERT_EQ(alphas.size(), 12u) << r.ms;
    for (int i = 0; i < 12; i++) {
      double behind = static_cast<double>((r.head - i + 12) % 12) / 12;
      EXPECT_EQ(alphas[i], std::lround(200 * (1 - 0.85 * behind))) << r.ms << " spoke " << i;
    }
  }
}

TEST_F(SpinnerFrames, TurnsInRepaintOnlyFramesThatMatchAFullPaint) {
  start(kTurns + milliseconds(10));
  ASSERT_EQ(views, 1);
  for (int step = 1; step <= 3; step++) {
    ASSERT_EQ(host.repaintTimers.back(), rt->repaintAt) << step;
    clock->Advance(rt->repaintAt - clock->Now());
    rt->surfaceFrame();
    EXPECT_EQ(views, 1) << "no build at step " << step;
    EXPECT_EQ(rt->parts.partPaints, static_cast<uint64_t>(step));
    EXPECT_EQ(spokeAlphas()[step], 255) << "the head moved on";
  }
  raster::Image replayed = render();
  rt->steps.paint(*rt, rt->c.root, 400, 300, 2);
  raster::Image full = render();
  EXPECT_TRUE(std::ranges::equal(replayed.Pix(), full.Pix()))
      << "the same pixels as a full paint of the same state";
}

}  // namespace
}  // namespace orvo::ui
