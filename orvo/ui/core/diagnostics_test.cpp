/*
 * Checks two kinds of log line, the slow frame report and the duplicate key warning, by sending
 * frame events to a real engine. Time comes from a fake clock that moves only when a test advances
 * it, so the durations in the expected lines are exact. Tests replace view or the engine's steps,
 * call tick, and read what was logged.
 */
#include <gtest/gtest.h>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/window/window_test_support.h"

// A view of an application's own, outside the toolkit's namespace, so that
// the duplicate-key warning can name its source line.
namespace viewcode {
// The line of the second keyed element below.
int duplicateLine = 0;
// Kept out of line so that it has a stack frame of its own for the warning to name.
__attribute__((noinline)) void buildRows(orvo::ui::context& c) {
  c.setNextKey(orvo::ui::Key("row"));
  c.newElement(orvo::ui::Kind::kBox);
  c.setNextKey(orvo::ui::Key("row"));
  duplicateLine = __LINE__ + 1;
  c.newElement(orvo::ui::Kind::kBox);
  asm volatile("");  // keeps the call above from becoming a tail call
}
}  // namespace viewcode

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// A host that also tells how frames were presented.
class DescribedHost : public testing::RecordingHost, public framePathSource {
 public:
  std::string framePath() override { return "drawn in memory"; }
};

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Calls view through the fixture on each build, so a test can replace it after SetUp.
    rt = newRuntime([this](context& c) { view(c); }, &host);
    rt->clock = &clock;
    rt->text = nullptr;
    // Frames are reported against a limit of 8 ms, measured on the fake clock.
    rt->stats = std::make_unique<frameStats>(milliseconds(8), clock);
  }
  void tick() { rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventFrame}); }

  std::function<void(context&)> view = [](context&) {};
  base::FakeClock clock;
  DescribedHost host;
  // Declared last and so destroyed first, while the host, clock and view it uses still exist.
  std::unique_ptr<engine> rt;
};

TEST_F(DiagnosticsTest, SlowFrameWithTwoPassesNamesTheCount) {
  int built = 0;
  view = [&](context& c) {
    clock.Advance(milliseconds(5));
    // Asks for a second pass in the first build only: two passes of 5 ms make the 10.0 ms
    // reported.
    if (built++ == 0) c.rt->consumed = true;
  };
  testing::LogLines log;
  tick();
  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(
      "orvo: frame 1 took 10.0 ms: build 10.0 (2 passes), layout 0.0, paint 0.0, "
      "present 0.0 (drawn in memory), other 0.0; meanwhile the process made about "))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" 0 text layouts; no GC")) << lines[0];
}

TEST_F(DiagnosticsTest, FastFramesAreNotLogged) {
  testing::LogLines log;
  tick();
  tick();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(DiagnosticsTest, SlowRepaintOnlyFrameIsPaintedAgain) {
  rt->steps.repaintParts = [](engine& e, float, float, float) {
    static_cast<base::FakeClock*>(e.clock)->Advance(milliseconds(9));
    return true;
  };
  rt->steps.paint = [](engine& e, node*, float, float, float) { e.repainting = true; };
  // A full frame that leaves repainting on, so the next tick goes through repaintParts. The log
  // starts after it, and the number stays at frame 1 because a repaint builds nothing.
  tick();
  testing::LogLines log;
  tick();
  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(
      "orvo: frame 1 took 9.0 ms: build 0.0 (painted again), layout 0.0, paint 9.0, "
      "present 0.0 (drawn in memory), other 0.0;"))
      << lines[0];
}

TEST_F(DiagnosticsTest, DuplicateKeysAreReportedOncePerIdOverManyFrames) {
  view = [](context& c) {
    for (const char* key : {"row", "row", "cell", "cell"}) {
      c.setNextKey(Key(key));
      c.newElement(Kind::kBox);
    }
  };
  // Without frame statistics the log holds the key warnings alone.
  rt->stats.reset();
  testing::LogLines log;
  for (int i = 0; i < 100; i++) {
    // Requests a build for each tick; otherwise later frames needn't run the view again.
    rt->changed();
    tick();
  }
  std::vector<std::string> lines = log.lines();
  // One line for each of the two keys, not one per frame.
  ASSERT_EQ(lines.size(), 2u);
  // The view is this test's lambda, so the line may name its source line.
  EXPECT_TRUE(
      lines[0].starts_with("ui: two elements under one parent have the key \"row\", and share one "
                           "state: give each a key of its own"))
      << lines[0];
  EXPECT_NE(lines[1].find("\"cell\""), std::string::npos);
}

TEST_F(DiagnosticsTest, DuplicateKeyNamesTheViewsSourceLine) {
  view = [](context& c) { viewcode::buildRows(c); };
  rt->stats.reset();
  testing::LogLines log;
  rt->changed();
  tick();
  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  // Put together after tick, since buildRows sets the line number as it runs.
  std::string site = "diagnostics_test.cpp:" + std::to_string(viewcode::duplicateLine) + ")";
  EXPECT_TRUE(lines[0].starts_with(
      "ui: two elements under one parent have the key \"row\", and share one state: "
      "give each a key of its own ("))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(site)) << lines[0];
}

}  // namespace
}  // namespace orvo::ui
