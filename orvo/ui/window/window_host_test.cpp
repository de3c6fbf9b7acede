/*
 * Drives a window host through the connection that attachHost fills in, against surfaces,
 * renderers and clipboards that record what reaches them. A test attaches a view, sends ticks and
 * other surface events, then reads the surface's counters, the GPU script, the log lines or the
 * host's own fields. Time is a fake clock in nearly all tests, so delays are exact and nothing
 * sleeps. Work posted by timers or other threads waits in the TestWindow until it is drained,
 * which is why tests advance the clock first and drain second. Pixel checks render the host's
 * scene a second time and compare the bytes.
 */
#include "orvo/ui/window/window_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::FakeGPU;
using testing::LogLines;
using testing::PacedSurface;
using testing::PlainSurface;
using testing::RefreshingSurface;
using testing::TestWindow;

// A paint step for tests: the window's background and one box per child of
// the root, so frames differ when the view does.
void paintBoxes(engine& rt, node* root, float w, float h, float scale) {
  // The scene is measured in pixels, so the boxes below are multiplied by the scale as well.
  auto [pw, ph] = rt.pixels(w, h, scale);
  rt.scene.Reset(pw, ph, scene::Color{240, 240, 240, 255});
  rt.scene.Background = scene::Color{240, 240, 240, 255};
  int i = 0;
  // A null root leaves only the background.
  for (node* child = root != nullptr ? root->first : nullptr; child != nullptr;
       child = child->next, i++) {
    scene::Op& op = rt.scene.Ops.emplace_back();
    op.Kind = scene::OpKind::kFill;
    // Boxes are 10 wide and start 12 apart, leaving a gap of 2. At scale 2 the third box (i = 2)
    // starts at (4 + 24) * 2 = 56 pixels.
    op.Rect = {float(4 + 12 * i) * scale, 4 * scale, 10 * scale, 10 * scale};
    // The red part tells neighbouring boxes apart. It wraps at the eighth box, where 40 * 7 = 280
    // becomes 24.
    op.Color = {uint8_t(40 * i), 90, 200, 255};
  }
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string at once, because the setenv or unsetenv that follows may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was unset is unset again rather than left as an empty string, which is why the
  // old value is an optional.
  ~ScopedEnv() {
    if (old_.has_value()) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Members are destroyed in reverse order: the fixture's reference to the host goes first, then the
// window, then the clock, and the environment variable is restored last. Surfaces are locals of
// the test bodies, so a test that needs the host to let go of one earlier calls Detach itself.
class WindowHostTest : public ::testing::Test {
 protected:
  // Builds the window, attaches the host on the fake clock and swaps in the test's paint step. The
  // swaps have to come before the first tick, since that is when the first frame is painted.
  // Without a view of its own, a test gets one box.
  void attach(platform::Surface& surface, bool withPost = true, viewFn view = nullptr) {
    window = std::make_unique<TestWindow>(surface, withPost);
    if (!view) view = [](context& c) { c.newElement(Kind::kBox); };
    h = attachHost(window->conn, std::move(view), clock);
    h->rt->text = nullptr;
    h->rt->stats.reset();
    h->rt->steps.paint = paintBoxes;
  }
  // Returns the answer of the event: true when a paced tick was put off, false when the frame was
  // drawn or the host is detached.
  bool tick(bool paced = false) { return window->conn.Event(window->tick(paced)); }
  // Attaches over a surface with a layer, drawn by a fake GPU renderer.
  std::shared_ptr<FakeGPU::Script> attachGPU(PacedSurface& surface, viewFn view = nullptr) {
    // The layer has to be there before the first tick, because a surface without one is drawn in
    // software. The fake maker goes in after attaching, as attachHost creates the host, and still
    // before the first tick asks for a renderer.
    surface.native.Layer = 1;
    attach(surface, /*withPost=*/true, std::move(view));
    auto script = std::make_shared<FakeGPU::Script>();
    h->makeRenderer = FakeGPU::Maker(script);
    return script;
  }

  // Clears the variable for each test, so a value set in the shell that runs the tests changes
  // nothing. A test that needs a value nests its own ScopedEnv, which ends before this one.
  ScopedEnv gpuVar{"ORVO_GPU", nullptr};
  base::FakeClock clock;
  std::unique_ptr<TestWindow> window;
  std::shared_ptr<windowHost> h;
};

// Attaching alone asks for the first frame; no tick is needed. Fit is filled in only if the
// connection has both ContentSize and FitWidth at the time of attaching, so the second half
// attaches the same window twice.
TEST_F(WindowHostTest, AttachFillsTheToolkitHalfAndAsksForAFrame) {
  PlainSurface surface;
  attach(surface);
  EXPECT_TRUE(window->conn.Event && window->conn.Detach && window->conn.Capture &&
              window->conn.Changed);
  EXPECT_FALSE(window->conn.Fit);
  EXPECT_EQ(surface.framesRequested, 1);
  EXPECT_TRUE(h->frameAsked);

  TestWindow fitting(surface);
  fitting.conn.ContentSize = [](double, double) {};
  auto fitHost = attachHost(
      fitting.conn, [](context&) {}, clock);
  EXPECT_FALSE(fitting.conn.Fit);  // only one of the two
  fitting.conn.FitWidth = [] { return std::make_pair(100.0, 400.0); };
  fitHost = attachHost(
      fitting.conn, [](context&) {}, clock);
  EXPECT_TRUE(fitting.conn.Fit);
  EXPECT_NE(fitHost->rt->fit, nullptr);
}

// Follows the first software frame from the tick to the surface: the size, the bytes, the
// first-frame notice and the ready callback.
TEST_F(WindowHostTest, SoftwareFramesShowTheRenderersPixels) {
  PacedSurface surface;
  attach(surface);
  EXPECT_FALSE(tick());
  ASSERT_EQ(surface.framesPresented, 1);
  EXPECT_EQ(surface.width, 80);
  EXPECT_EQ(surface.height, 60);
  EXPECT_EQ(h->framePath(), "drawn in memory");
  EXPECT_EQ(surface.firstFrames, 1);
  // The ready callback goes through posted work, so it is counted after the drain.
  window->drain();
  EXPECT_EQ(window->readies, 1);

  // Rendering the scene the host kept into a new image gives the expected bytes, so the check
  // covers the path from renderer to surface and not the paint step.
  raster::Image expected = raster::NewImage(80, 60);
  raster::Render(&expected, h->rt->scene);
  EXPECT_EQ(surface.pixels, std::vector<uint8_t>(expected.Pix().begin(), expected.Pix().end()));
}

TEST_F(WindowHostTest, ToolkitViewOnATestBackendSurfaceShowsTheSoftwareRenderersOutput) {
  platform::testbackend::TestBackend backend;
  platform::testbackend::QuietWindowHandler events;
  auto made = backend.NewWindow({.Width = 120, .Height = 80, .Surface = true}, events);
  ASSERT_TRUE(made.has_value());
  auto* surface = static_cast<platform::testbackend::TestSurface*>((*made)->Surface());
  // 120 by 80 at scale 2 gives the 240 by 160 pixels checked below.
  surface->size = {.Width = 120, .Height = 80, .Scale = 2};
  int boxes = 1;
  attach(*surface, /*withPost=*/true, [&boxes](context& c) {
    for (int i = 0; i < boxes; i++) c.newElement(Kind::kBox);
  });

  for (int frame = 0; frame < 3; frame++) {
    // Each frame has one box more than the last, so a frame left over from before would fail the
    // comparison.
    boxes = frame + 1;
    window->conn.Changed();
    EXPECT_FALSE(tick());
    ASSERT_EQ(surface->framesPresented, frame + 1);
    raster::Image expected = raster::NewImage(240, 160);
    raster::Render(&expected, h->rt->scene);
    ASSERT_EQ(h->rt->scene.Ops.size(), size_t(boxes));
    EXPECT_EQ(surface->pixelsWidth, 240);
    EXPECT_EQ(surface->pixelsHeight, 160);
    EXPECT_EQ(surface->pixels, std::vector<uint8_t>(expected.Pix().begin(), expected.Pix().end()))
        << frame;
  }
}

// A backing scale the platform reports as no positive finite number draws at
// scale 1, as one of 0 does, instead of leaving the window blank.
TEST_F(WindowHostTest, ABackingScaleThatIsNoPositiveNumberDrawsAtOne) {
  platform::testbackend::TestBackend backend;
  platform::testbackend::QuietWindowHandler events;
  auto made = backend.NewWindow({.Width = 40, .Height = 30, .Surface = true}, events);
  ASSERT_TRUE(made.has_value());
  auto* surface = static_cast<platform::testbackend::TestSurface*>((*made)->Surface());
  attach(*surface);
  // NaN is in the list because it compares false with everything, and infinity because it is
  // positive yet not finite.
  const double scales[] = {0, -2, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  for (double scale : scales) {
    surface->size = {.Width = 40, .Height = 30, .Scale = scale};
    // The host has to be told of the new size; the event makes the next tick draw at it.
    window->conn.Event(platform::SurfaceEvent{.Kind = platform::EventResize});
    int before = surface->framesPresented;
    tick();
    EXPECT_EQ(h->size().scale, 1) << scale;
    ASSERT_EQ(surface->framesPresented, before + 1) << scale;
    EXPECT_EQ(surface->pixelsWidth, 40) << scale;
    EXPECT_EQ(surface->pixelsHeight, 30) << scale;
    // Back to a plain scale, so that the next case draws a frame of its own.
    surface->size.Scale = 2;
    window->conn.Event(platform::SurfaceEvent{.Kind = platform::EventResize});
    tick();
  }
}

// With the variable at "0" no renderer is made, nothing is logged and no retry is planned.
TEST_F(WindowHostTest, GPUVariableZeroDrawsInMemoryWithoutRetries) {
  ScopedEnv off("ORVO_GPU", "0");
  PacedSurface surface;
  auto script = attachGPU(surface);
  LogLines log;
  for (int i = 0; i < 3; i++) {
    window->conn.Changed();
    tick();
    // 40 seconds is longer than the longest back-off of 30, so a retry, had one been planned,
    // would fall due before the next tick.
    clock.Advance(seconds(40));
  }
  EXPECT_EQ(surface.framesPresented, 3);
  EXPECT_EQ(script->made, 0);
  EXPECT_EQ(h->framePath(), "drawn in memory");
  EXPECT_FALSE(h->accelerated());
  // A default time point means that no retry is planned.
  EXPECT_EQ(h->retryAt, base::TimePoint{});
  EXPECT_TRUE(log.lines().empty());
}

// The value is not read as a number: "00" still tries the GPU, as "1" does.
TEST_F(WindowHostTest, OtherGPUValuesTryTheGPU) {
  for (const char* value : {"00", "1"}) {
    ScopedEnv on("ORVO_GPU", value);
    PacedSurface surface;
    auto script = attachGPU(surface);
    tick();
    EXPECT_EQ(script->made, 1) << value;
    EXPECT_EQ(script->renders, 1) << value;
    // framesPresented counts the frames handed over as pixels. A GPU frame shows up in the
    // script's renders instead.
    EXPECT_EQ(surface.framesPresented, 0) << value;
    EXPECT_EQ(h->framePath(), "drawn on the GPU: test") << value;
    EXPECT_TRUE(h->accelerated()) << value;
  }
}

// Unlike drawing in memory because of the variable, this fallback is logged with its reason.
TEST_F(WindowHostTest, NoLayerOrNoDeviceMeansSoftware) {
  PacedSurface surface;
  surface.native.View = 7;  // handles but no layer
  attach(surface);
  LogLines log;
  tick();
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"orvo: drawing without the GPU: the surface has no layer"});
  EXPECT_EQ(surface.framesPresented, 1);
  EXPECT_EQ(h->retryAt, base::TimePoint{});  // the first attempt plans no retry
}

// Each failing tick makes two attempts: the renderer fails, a new one is made at once and fails
// too, and only then is the frame drawn in software and a retry planned. The wait doubles from 1
// second and stops at 30, so 16 is followed by 30 and not 32.
TEST_F(WindowHostTest, AlwaysFailingGPUBacksOffOneTwoFourUpToThirty) {
  PacedSurface surface;
  auto script = attachGPU(surface);
  script->fail = true;
  LogLines log;

  tick();
  // The first attempt logs no "again" line, so this tick has three lines. Later retries start from
  // software and have four.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "orvo: drawing without the GPU: device lost",
                             "orvo: drawing with the GPU again",
                             "orvo: drawing without the GPU: device lost",
                         }));
  EXPECT_EQ(surface.framesPresented, 1);
  EXPECT_EQ(h->framePath(), "drawn in memory");

  std::vector<int> delays;
  // The fake clock stands still during a tick, so the time read here is also the time of the
  // failure. The loop measures each delay from it.
  base::TimePoint failedAt = clock.Now();
  for (int retry = 0; retry < 7; retry++) {
    ASSERT_NE(h->retryAt, base::TimePoint{});
    delays.push_back(
        static_cast<int>(std::chrono::duration_cast<seconds>(h->retryAt - failedAt).count()));
    // A tick before the retry is due draws in software without trying.
    int made = script->made;
    // Stops one millisecond short of the retry; the next step of one millisecond makes it due
    // exactly.
    clock.Advance(h->retryAt - clock.Now() - milliseconds(1));
    tick();
    EXPECT_EQ(script->made, made);
    clock.Advance(milliseconds(1));
    log.text.clear();
    // Taken before the tick that fails again, ready for the delay measured on the next pass.
    failedAt = clock.Now();
    tick();
    // Two more renderers: the one due now and the immediate second attempt.
    EXPECT_EQ(script->made, made + 2);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "orvo: drawing with the GPU again",
                               "orvo: drawing without the GPU: device lost",
                               "orvo: drawing with the GPU again",
                               "orvo: drawing without the GPU: device lost",
                           }));
  }
  EXPECT_EQ(delays, (std::vector<int>{1, 2, 4, 8, 16, 30, 30}));
}

// The back-off depends on how long the last renderer worked: past a minute it starts over at 1
// second, below that it goes on doubling.
TEST_F(WindowHostTest, RendererThatWorkedOverAMinuteRestartsTheBackOff) {
  PacedSurface surface;
  auto script = attachGPU(surface);
  h->backoff = seconds(16);  // as after earlier failures
  tick();
  // One second past the minute. The stored 16 seconds are dropped and the next retry comes after
  // 1.
  clock.Advance(seconds(61));
  script->fail = true;
  window->conn.Changed();
  tick();
  EXPECT_EQ(h->retryAt - clock.Now(), seconds(1));

  // One that worked for less keeps doubling.
  script->fail = false;
  // Makes the planned retry due, so this tick brings back a working renderer.
  clock.Advance(seconds(1));
  tick();
  // Ten seconds of work is less than the minute, so the wait of 1 second doubles to 2.
  clock.Advance(seconds(10));
  script->fail = true;
  tick();
  EXPECT_EQ(h->retryAt - clock.Now(), seconds(2));
}

// Covers two ways of losing a renderer: a reset, which is replaced silently on the next tick, and
// a failure, whose replacement may itself run in software and is then kept only until the retry.
TEST_F(WindowHostTest, SoftwareRunningRendererDegradesAndIsReplacedAtTheRetry) {
  PacedSurface surface;
  auto script = attachGPU(surface);
  tick();
  EXPECT_TRUE(h->onGPU);
  window->conn.Event(platform::SurfaceEvent{.Kind = platform::EventRendererReset});
  EXPECT_EQ(script->released, 1);
  LogLines log;
  tick();  // after a reset, as on the first frame: no line
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(script->made, 2);
  EXPECT_EQ(h->framePath(), "drawn on the GPU: test");

  // A failure now brings a software-running renderer.
  script->software = true;
  // One failure only, so the second attempt within the same tick succeeds, with a renderer that
  // says it runs in software.
  script->failNext = 1;
  window->conn.Changed();
  tick();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "orvo: drawing without the GPU: device lost",
                             "orvo: drawing in software until the GPU is back",
                         }));
  // Degraded means that the GPU renderer still draws the frames but does so in software, so
  // accelerated() answers false.
  EXPECT_TRUE(h->degraded);
  EXPECT_EQ(h->framePath(), "drawn by the GPU renderer in software");
  EXPECT_FALSE(h->accelerated());

  log.text.clear();
  script->software = false;
  // The first back-off delay is 1 second. At the retry the software-running renderer gives way to
  // a hardware one, though it had not failed.
  clock.Advance(seconds(1));
  window->conn.Changed();
  tick();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"orvo: drawing with the GPU again"});
  EXPECT_FALSE(h->degraded);
}

// A paced tick that finds the renderer not ready builds nothing and answers true. The frame that
// finally runs carries the time of the first tick put off, so an animation does not jump by the
// wait.
TEST_F(WindowHostTest, PacedTicksWaitForTheDisplayAndKeepTheFirstTime) {
  PacedSurface surface;
  std::vector<base::TimePoint> builtAt;
  auto script = attachGPU(surface, [&builtAt](context& c) { builtAt.push_back(c.now); });
  tick();
  ASSERT_EQ(builtAt.size(), 1u);

  script->ready = false;
  base::TimePoint first = clock.Now();
  window->conn.Changed();
  EXPECT_TRUE(tick(/*paced=*/true));
  clock.Advance(milliseconds(16));
  EXPECT_TRUE(tick(/*paced=*/true));
  EXPECT_EQ(builtAt.size(), 1u);
  // Two ticks were put off, but the renderer was asked for one wake only.
  ASSERT_EQ(script->wakes.size(), 1u);

  clock.Advance(milliseconds(5));
  script->ready = true;
  script->wakes[0]();  // from the renderer's thread: only posts
  // The wake may come from another thread, so it must not draw or touch the surface; FrameNow is
  // called from the drained post.
  EXPECT_EQ(surface.framesNow, 0);
  window->drain();
  EXPECT_EQ(surface.framesNow, 1);
  EXPECT_FALSE(tick());  // the unpaced tick FrameNow delivers
  ASSERT_EQ(builtAt.size(), 2u);
  // The clock has moved on by 16 + 5 = 21 ms, yet the view sees the time of the first deferred
  // tick.
  EXPECT_EQ(builtAt[1], first);
}

// The same waiting as with a GPU renderer, but timed by the surface's refresh. The wait runs on a
// thread of its own, so the test blocks until its timers are armed before it moves the clock;
// advancing earlier could miss them.
TEST_F(WindowHostTest, SoftwareFramesOnARefreshingSurfaceWaitForTheRefresh) {
  RefreshingSurface surface;
  surface.refreshRate = 50;  // a period of 20 ms
  std::vector<base::TimePoint> builtAt;
  attach(surface, /*withPost=*/true, [&builtAt](context& c) { builtAt.push_back(c.now); });
  tick();
  ASSERT_EQ(builtAt.size(), 1u);  // drawn in software; a refresh wait starts

  base::TimePoint first = clock.Now();
  window->conn.Changed();
  EXPECT_TRUE(tick(/*paced=*/true));  // deferred until the display refreshed
  EXPECT_EQ(builtAt.size(), 1u);
  window->drain();
  clock.BlockUntilPending(3);  // the idle release and the wait's two times
  surface.Refresh();
  clock.Advance(milliseconds(10));  // half a period
  // The wait ends on its own thread and posts; the host then posts itself
  // the frame.
  for (int i = 0; i < 10 && surface.framesNow == 0; ++i) {
    ASSERT_TRUE(window->waitPosted());
    window->drain();
  }
  EXPECT_EQ(surface.framesNow, 1);
  EXPECT_FALSE(tick());  // the unpaced tick FrameNow delivers
  ASSERT_EQ(builtAt.size(), 2u);
  // The frame keeps the time of the deferred tick, although the clock is 10 ms further on.
  EXPECT_EQ(builtAt[1], first);

  // That frame started another wait: let it end before the surface goes.
  clock.BlockUntilPending(3);
  surface.Refresh();
  clock.Advance(milliseconds(10));
  ASSERT_TRUE(window->waitPosted());
  window->drain();
  window->conn.Detach();
}

// The software image is freed two seconds after the last frame: it is still there at 1500 ms and
// gone at 2000. The surface is told once.
TEST_F(WindowHostTest, IdleWindowFreesItsPixelsAndDrawsWholeAfterwards) {
  PacedSurface surface;
  attach(surface);
  tick();
  EXPECT_GT(h->soft.Image().W(), 0);
  clock.Advance(milliseconds(1500));
  window->drain();
  EXPECT_GT(h->soft.Image().W(), 0);
  clock.Advance(milliseconds(500));
  window->drain();
  EXPECT_EQ(h->soft.Image().W(), 0);
  EXPECT_EQ(surface.idles, 1);

  // The freed image held the previous frame, so the next one has to paint every pixel; comparing
  // the whole surface shows that it does.
  window->conn.Changed();
  tick();
  EXPECT_EQ(h->soft.Image().W(), 80);
  raster::Image expected = raster::NewImage(80, 60);
  raster::Render(&expected, h->rt->scene);
  EXPECT_EQ(surface.pixels, std::vector<uint8_t>(expected.Pix().begin(), expected.Pix().end()));
}

// Four seconds pass in all, but never two without a frame, so each frame puts the release off
// again.
TEST_F(WindowHostTest, FramesKeepTheIdleReleaseAway) {
  PacedSurface surface;
  attach(surface);
  for (int i = 0; i < 4; i++) {
    tick();
    clock.Advance(seconds(1));
    window->drain();
    window->conn.Changed();
  }
  EXPECT_GT(h->soft.Image().W(), 0);
  EXPECT_EQ(surface.idles, 0);
}

// Without a way to post, the host cannot run work on the window's thread later. Due timers
// invalidate the window instead, and the ready callback is not delivered.
TEST_F(WindowHostTest, ConnectionWithoutPostTurnsTimersIntoInvalidations) {
  PlainSurface surface;
  attach(surface, /*withPost=*/false);
  tick();
  EXPECT_EQ(window->readies, 0);
  int before = window->invalidations;
  h->repaintTimer(clock.Now() + milliseconds(5));
  h->afterTimer(clock.Now() - seconds(1));  // in the past: 1 ms
  // The timer set in the past fires here, the one for 5 ms after 4 more.
  clock.Advance(milliseconds(1));
  EXPECT_EQ(window->invalidations, before + 1);
  clock.Advance(milliseconds(4));
  EXPECT_EQ(window->invalidations, before + 2);

  bool called = false;
  // The outcome cannot be posted either, so the callback stays uncalled and the window is
  // invalidated.
  h->writeClipboardThen("x", [&](base::Error) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(window->invalidations, before + 3);
}

TEST_F(WindowHostTest, RepaintTimerPostsRepaintNow) {
  PlainSurface surface;
  attach(surface);
  tick();
  h->rt->repaintDue = clock.Now() + milliseconds(10);
  h->repaintTimer(h->rt->repaintDue);
  int asked = surface.framesRequested;
  // When the timer fires it only posts; the frame is asked for once the post is drained.
  clock.Advance(milliseconds(10));
  EXPECT_EQ(surface.framesRequested, asked);
  window->drain();
  EXPECT_EQ(surface.framesRequested, asked + 1);
}

// A surface whose run loop calls back itself: it keeps the one call asked.
class TimedSurface : public PlainSurface, public platform::TimerSurface {
 public:
  // A new call replaces the one before, so at most one is pending. The delays are kept for the
  // test to compare.
  void CallAfter(std::chrono::nanoseconds delay, std::function<void()> fn) override {
    delays.push_back(delay);
    call = std::move(fn);
  }
  // Counts each cancel, also when no call is pending.
  void CancelCall() override {
    ++cancels;
    call = nullptr;
  }

  std::vector<std::chrono::nanoseconds> delays;
  std::function<void()> call;
  int cancels = 0;
};

// On the real clock, a surface that can wait for the repaint itself gets it:
// a frame of an animation then arms no clock timer, whose thread would wake
// once when it is armed and once when it is due. A fake clock keeps its own.
TEST_F(WindowHostTest, RepaintTimerOnTheRealClockIsTheSurfacesOwnCall) {
  TimedSurface surface;
  // Attached by hand because the fixture's attach always passes the fake clock.
  window = std::make_unique<TestWindow>(surface);
  h = attachHost(
      window->conn, [](context& c) { c.newElement(Kind::kBox); }, base::RealClock());
  h->rt->text = nullptr;
  h->rt->stats.reset();
  h->rt->steps.paint = paintBoxes;
  tick();
  window->drain();
  for (int frame = 0; frame < 3; ++frame) {
    // A due time in the past is raised to a delay of 1 ms. That keeps the recorded delay exact,
    // although the real clock runs on between these two lines.
    h->rt->repaintDue = base::RealClock().Now() - milliseconds(1);
    h->repaintTimer(h->rt->repaintDue);
    EXPECT_EQ(h->repaintT, nullptr);
    ASSERT_TRUE(surface.call);
    int asked = surface.framesRequested;
    // Taken out before it runs, so that a CallAfter made meanwhile would not destroy the function
    // being executed.
    std::function<void()> due = std::move(surface.call);
    due();
    EXPECT_EQ(surface.framesRequested, asked + 1);
  }
  EXPECT_EQ(surface.delays, std::vector<std::chrono::nanoseconds>(3, milliseconds(1)));
  int cancels = surface.cancels;
  // An empty time means that no repaint is wanted, which cancels the surface's call.
  h->repaintTimer({});
  EXPECT_EQ(surface.cancels, cancels + 1);
  // The surface's call asks for the frame directly, without a post.
  EXPECT_TRUE(window->nothingPosted());
  window->conn.Detach();
  EXPECT_EQ(surface.cancels, cancels + 2);

  TimedSurface faked;
  attach(faked);
  tick();
  h->repaintTimer(clock.Now() + milliseconds(10));
  // With the fake clock the host arms a timer of that clock and leaves the surface's own call
  // alone.
  EXPECT_NE(h->repaintT, nullptr);
  EXPECT_TRUE(faked.delays.empty());
}

// A window that closes itself from its own view (a button of the window, or
// the view seeing its work done) is detached mid-frame and its engine closes
// at the frame's end, after the window layer has freed the surface: zeroed
// storage stands for that freed surface, which a touch would crash on.
TEST_F(WindowHostTest, AWindowClosedFromItsOwnFrameNoLongerTouchesItsSurface) {
  // The pending repaint lives in the surface with the real clock and in repaintT with the fake
  // one, so closing has to work for both.
  for (bool realClock : {true, false}) {
    SCOPED_TRACE(realClock ? "real clock" : "fake clock");
    base::Clock& on = realClock ? base::RealClock() : clock;
    // Storage of the test's own stays readable after the surface is destroyed, so it can be
    // zeroed; it needs the alignment of the type for the placement new.
    alignas(TimedSurface) unsigned char storage[sizeof(TimedSurface)];
    auto* surface = new (storage) TimedSurface;
    window = std::make_unique<TestWindow>(*surface);
    bool closeNow = false;
    h = attachHost(
        window->conn,
        [&](context& c) {
          c.newElement(Kind::kBox);
          if (!closeNow) return;
          // Cleared first, so that the view could not destroy the surface a second time if it ran
          // again.
          closeNow = false;
          // The order matters: the host is detached while the surface still lives, and only then
          // is the surface destroyed and its storage zeroed.
          window->conn.Detach();
          surface->~TimedSurface();
          std::memset(storage, 0, sizeof storage);
        },
        on);
    h->rt->text = nullptr;
    h->rt->stats.reset();
    h->rt->steps.paint = paintBoxes;
    tick();
    window->drain();
    // Leaves a repaint pending when the window closes. It must be dropped without a cancel
    // reaching the destroyed surface.
    h->repaintTimer(on.Now() + seconds(10));
    closeNow = true;
    window->conn.Changed();
    tick();
    EXPECT_TRUE(h->rt->closed);
    EXPECT_EQ(h->repaintT, nullptr);
    // The host goes before its window, and both before the storage leaves scope at the end of the
    // pass.
    h.reset();
    window.reset();
  }
}

TEST_F(WindowHostTest, CaptureBeforeTheFirstTickRendersAFrame) {
  PlainSurface surface;
  attach(surface);
  // Nothing has been drawn yet, so the capture has to build and paint a frame itself. It returns
  // the pixels without presenting them.
  ContentPicture picture = window->conn.Capture();
  EXPECT_EQ(picture.Width, 80);
  EXPECT_EQ(picture.Height, 60);
  // Four bytes per pixel, 19200 in all.
  ASSERT_EQ(picture.Pixels.size(), 80u * 60u * 4u);
  EXPECT_EQ(surface.framesPresented, 0);  // drawn only by the next tick
  raster::Image expected = raster::NewImage(80, 60);
  raster::Render(&expected, h->rt->scene);
  EXPECT_EQ(picture.Pixels, expected.RGBA());
}

// The connection's callbacks may still be called after Detach: events answer false, and a capture
// is an empty picture.
TEST_F(WindowHostTest, EventsAfterDetachAnswerFalseAndDrawNothing) {
  PlainSurface surface;
  attach(surface);
  tick();
  window->conn.Detach();
  EXPECT_TRUE(h->rt->closed);
  EXPECT_FALSE(tick());
  EXPECT_FALSE(window->conn.Event(platform::SurfaceEvent{.Kind = platform::EventPointerDown}));
  EXPECT_EQ(surface.framesPresented, 1);
  EXPECT_EQ(window->conn.Capture().Width, 0);
}

TEST_F(WindowHostTest, AskedAcceleratedThenFellBackRepaintsOnce) {
  PacedSurface surface;
  auto script = attachGPU(surface);
  // The paint step asks during the frame whether drawing is accelerated, and the host remembers
  // that it was asked. When a later frame falls back to software, that answer no longer holds, so
  // the window is invalidated to paint again.
  h->rt->steps.paint = [](engine& rt, node* root, float w, float h, float s) {
    static_cast<windowHost*>(rt.host)->accelerated();
    paintBoxes(rt, root, w, h, s);
  };
  tick();
  EXPECT_EQ(window->invalidations, 0);
  script->fail = true;
  window->conn.Changed();
  tick();
  // Once, although the tick had two failed attempts.
  EXPECT_EQ(window->invalidations, 1);
}

TEST_F(WindowHostTest, WideOutputStaysOnForTwoSecondsAfterTheLastWideFrame) {
  PacedSurface surface;
  surface.wideGamut = true;
  // Static, so the paint step can read it without a capture.
  static bool wideFrame = false;
  auto script = attachGPU(surface);
  h->rt->steps.paint = [](engine& rt, node* root, float w, float h, float s) {
    paintBoxes(rt, root, w, h, s);
    // Added after paintBoxes, which resets the scene first.
    if (wideFrame) rt.scene.AddWide(scene::WideColors{});
  };
  wideFrame = true;
  tick();
  EXPECT_EQ(script->wideCalls, std::vector<bool>{true});
  wideFrame = false;
  // 1900 ms after the wide frame, wide output stays on and the renderer is not told again.
  clock.Advance(milliseconds(1900));
  window->conn.Changed();
  tick();
  EXPECT_EQ(script->wideCalls, std::vector<bool>{true});
  // This makes 2000 ms since the last wide frame. The plain frame in between did not restart the
  // count, so wide output goes off here.
  clock.Advance(milliseconds(100));
  window->conn.Changed();
  tick();
  EXPECT_EQ(script->wideCalls, (std::vector<bool>{true, false}));
}

TEST_F(WindowHostTest, ResizeTellsAnInvalidatingRendererToDrawWhole) {
  PacedSurface surface;
  auto script = attachGPU(surface);
  tick();
  // The size has not changed; the report alone makes the renderer draw whole.
  window->conn.Event(platform::SurfaceEvent{.Kind = platform::EventResize});
  EXPECT_EQ(script->invalidated, 1);
}

// A resize reported while a frame runs (a window that sets its own size from
// its view) comes after the frame read the size: the host asks for one more.
TEST_F(WindowHostTest, AResizeReportedDuringAFrameAsksForTheNextFrame) {
  platform::testbackend::TestBackend backend;
  platform::testbackend::QuietWindowHandler events;
  auto made = backend.NewWindow({.Width = 40, .Height = 30, .Surface = true}, events);
  ASSERT_TRUE(made.has_value());
  auto* surface = static_cast<platform::testbackend::TestSurface*>((*made)->Surface());
  surface->size = {.Width = 40, .Height = 30, .Scale = 2};
  bool grow = false;
  attach(*surface, /*withPost=*/true, [&](context& c) {
    c.newElement(Kind::kBox);
    // The exchange clears the flag, so the view resizes the window in one frame only.
    if (!std::exchange(grow, false)) return;
    surface->size = {.Width = 50, .Height = 35, .Scale = 2};
    window->conn.Event(platform::SurfaceEvent{.Kind = platform::EventResize});
  });
  tick();
  grow = true;
  window->conn.Changed();
  // Read after Changed, which may ask for a frame itself, so the one extra request counted below
  // comes from the resize.
  int asked = surface->framesRequested;
  tick();
  EXPECT_EQ(surface->pixelsWidth, 80);  // drawn at the size the frame began with
  EXPECT_EQ(surface->framesRequested, asked + 1);
  EXPECT_TRUE(h->frameAsked);
  tick();
  // The follow-up frame has the new size: 50 by 35 at scale 2 is 100 by 70 pixels.
  EXPECT_EQ(surface->pixelsWidth, 100);
  EXPECT_EQ(surface->pixelsHeight, 70);
}

// A clipboard that reports its text writes later.
class LaterTextClipboard final : public platform::Clipboard, public platform::LaterClipboard {
 public:
  std::vector<std::string> AvailableFormats() override { return {}; }
  void Clear() override {}
  void Close() override {}
  base::Result<void> Flush() override { return {}; }
  std::vector<transfer::Format> Formats() override { return {"text/plain"}; }
  // Fails on every call, to show that the host turns a failed read into empty data.
  base::Result<transfer::Data> ReadData(const std::vector<transfer::Format>&) override {
    return base::Fail(base::Error::New("unreadable"));
  }
  std::string ReadHTML() override { return {}; }
  platform::Bytes ReadImage() override { return {}; }
  std::string ReadText() override { return text; }
  base::Result<void> WriteData(const transfer::Data& data, std::function<void()>) override {
    text = data.Read("text/plain").value_or("");
    return {};
  }
  void WriteHTML(const std::string&) override {}
  base::Result<void> WriteImage(const platform::Bytes&) override { return {}; }
  void WriteText(const std::string& value) override { text = value; }
  // The text is there at once, but the outcome is held back until the test calls the stored
  // function.
  void WriteTextThen(const std::string& value, std::function<void(base::Error)> done) override {
    text = value;
    later.push_back(std::move(done));
  }
  std::string text;
  std::vector<std::function<void(base::Error)>> later;
};

TEST_F(WindowHostTest, ClipboardOperationsGoToTheWindowsClipboard) {
  PlainSurface surface;
  LaterTextClipboard clipboard;
  window = std::make_unique<TestWindow>(surface);
  // Set before attaching, so that the host finds it in the connection.
  window->conn.Clipboard = &clipboard;
  h = attachHost(
      window->conn, [](context&) {}, clock);
  h->writeClipboard("one");
  EXPECT_EQ(h->readClipboard(), "one");
  EXPECT_TRUE(h->readClipboardData({"text/plain"}).IsEmpty());  // a failed read is empty
  int outcomes = 0;
  h->writeClipboardThen("two", [&](base::Error) { outcomes++; });
  EXPECT_EQ(clipboard.text, "two");
  ASSERT_EQ(clipboard.later.size(), 1u);
  // The outcome reaches the caller when the clipboard reports it, exactly once.
  clipboard.later[0](base::Error());
  EXPECT_EQ(outcomes, 1);
}

// Fit runs a frame of its own, without a tick, but only after a first frame was presented, while
// another is wanted and until the window is detached.
TEST_F(WindowHostTest, FitRunsAFrameOnlyWhenOneIsWanted) {
  PlainSurface surface;
  int builds = 0;
  window = std::make_unique<TestWindow>(surface);
  window->conn.ContentSize = [](double, double) {};
  window->conn.FitWidth = [] { return std::make_pair(100.0, 400.0); };
  h = attachHost(
      window->conn, [&builds](context&) { builds++; }, clock);
  h->rt->text = nullptr;
  h->rt->steps.paint = paintBoxes;
  EXPECT_FALSE(window->conn.Fit());  // nothing presented yet
  tick();
  EXPECT_EQ(builds, 1);
  EXPECT_FALSE(window->conn.Fit());  // no frame asked
  window->conn.Changed();
  // Changed asked for a frame, so Fit runs the view again, which makes two builds.
  EXPECT_TRUE(window->conn.Fit());
  EXPECT_EQ(builds, 2);
  window->conn.Detach();
  EXPECT_FALSE(window->conn.Fit());
}

// Content whose wish flips with the window's width: the window takes each
// answer as a real one does, and the host reads the size it now has, so the
// answer that would bounce back to the one before is not asked.
TEST_F(WindowHostTest, FitToContentStopsAtTheFirstBounce) {
  PlainSurface surface;
  std::vector<std::pair<double, double>> told;
  window = std::make_unique<TestWindow>(surface);
  // Plays the window's part: it takes the size it is told and asks for a frame.
  window->conn.ContentSize = [&](double w, double height) {
    told.emplace_back(w, height);
    surface.size.Width = w;
    surface.size.Height = height;
    surface.RequestFrame();
  };
  window->conn.FitWidth = [] { return std::make_pair(0.0, 0.0); };
  h = attachHost(
      window->conn,
      [&surface](context& c) {
        // The wish depends on the width it leads to. At the first width the content wants 100, at
        // 100 it wants 120, and at 120 it wants 100 again. That third answer would return to the
        // first one, so it is not passed on.
        c.newElement(Kind::kBox)->Size(surface.size.Width == 100 ? 120 : 100, 50);
      },
      clock);
  h->rt->text = nullptr;
  h->rt->steps.paint = paintBoxes;
  // Each resize asks for a frame, as the window's resize report does.
  for (int asked = -1, i = 0; asked != surface.framesRequested && i < 8; i++) {
    asked = surface.framesRequested;
    tick();
  }
  EXPECT_EQ(told, (std::vector<std::pair<double, double>>{{100, 50}, {120, 50}}));
}

TEST_F(WindowHostTest, ThemeAndLanguageChangesAskForAFullFrame) {
  PlainSurface surface;
  attach(surface);
  tick();
  // Set by hand before each change, so that the check shows it being cleared.
  h->rt->redraw = true;
  int asked = surface.framesRequested;
  window->conn.ThemeChanged();
  EXPECT_FALSE(h->rt->redraw);
  // The remembered dark setting is dropped too, so that it is looked up anew.
  EXPECT_FALSE(h->rt->darkKnown);
  EXPECT_EQ(surface.framesRequested, asked + 1);
  h->rt->redraw = true;
  window->conn.LocaleChanged();
  EXPECT_FALSE(h->rt->redraw);
  EXPECT_EQ(surface.framesRequested, asked + 2);
  window->conn.TitleBarChanged();
  EXPECT_EQ(surface.framesRequested, asked + 3);
}

TEST_F(WindowHostTest, ClipboardOperationsWithoutAClipboard) {
  PlainSurface surface;
  attach(surface);
  EXPECT_EQ(h->readClipboard(), "");
  EXPECT_TRUE(h->clipboardFormats().empty());
  // A write without a clipboard is dropped quietly, while writeClipboardThen reports an error
  // through its callback.
  h->writeClipboard("ignored");
  base::Error outcome;
  h->writeClipboardThen("x", [&](base::Error err) { outcome = err; });
  // The error is posted, so it arrives with the drain.
  window->drain();
  EXPECT_EQ(outcome.Message(), "ui: the window has no clipboard");
}

// A window that leaves out optional callbacks counts as active, light and visible, with no locale
// and an empty title bar.
TEST_F(WindowHostTest, AbsentCallbacksGiveNeutralAnswers) {
  PlainSurface surface;
  attach(surface);
  EXPECT_TRUE(h->active());
  EXPECT_FALSE(h->isDark());
  EXPECT_EQ(h->locale(), "");
  EXPECT_EQ(h->titleBar(), TitleBar{});
  EXPECT_FALSE(h->occluded());
  EXPECT_FALSE(h->framesAtOnce());
  surface.size.Scale = 0;
  EXPECT_EQ(h->size().scale, 1);
  window->conn.TitleBar = [] { return platform::TitleBar{.Height = 28, .Left = 70, .Right = 0}; };
  // The host answers from its own connection, so a callback replaced after attaching has to be set
  // there as well.
  h->conn.TitleBar = window->conn.TitleBar;
  EXPECT_EQ(h->titleBar(), (TitleBar{28, 70, 0}));
}

}  // namespace
}  // namespace orvo::ui
