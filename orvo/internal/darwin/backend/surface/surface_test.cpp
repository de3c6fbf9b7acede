// The surface view on the stand-in: frame pacing by the display link and its
// timer fallback on a fake clock, software frames, resizes and focus.

#include "orvo/internal/darwin/backend/surface/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/images.h"
#include "standin/appkit/input.h"
#include "standin/appkit/view.h"
#include "standin/darwin/object.h"
#include "standin/darwin/run_loop_timers.h"

namespace orvo::darwin::backend {
namespace {

using namespace std::chrono_literals;
using testing::SurfaceFixture;

constexpr std::chrono::nanoseconds kPeriod{1'000'000'000 / 60};

class SurfaceTest : public ::testing::Test, public SurfaceFixture {
 protected:
  int paced() const {
    int n = 0;
    for (const auto& e : handler.surfaceEvents) n += e.Kind == platform::EventFrame && e.Paced;
    return n;
  }
  int frames() const {
    int n = 0;
    for (const auto& e : handler.surfaceEvents) n += e.Kind == platform::EventFrame;
    return n;
  }
  bool linkPaused() { return sendBool(s->link.get(), "isPaused"); }
  // Moves the clock to the middle of a display period, so that each step of
  // one period passes exactly one refresh.
  void midPeriod() {
    double now = standin::darwin::abi::CFAbsoluteTimeGetCurrent();
    double p = 1.0 / 60;
    double target = (std::floor(now / p) + 1.5) * p;
    clock.Advance(std::chrono::nanoseconds(std::llround((target - now) * 1e9)));
  }
};

// A 10-second animation at 60 Hz: one paced frame per refresh, and the link
// pauses at the first refresh after the last frame that asked for another.
TEST_F(SurfaceTest, AnimationGetsOnePacedFramePerRefreshThenTheLinkPauses) {
  w->Show();
  midPeriod();
  base::TimePoint start = clock.Now();
  handler.answer = [&](const platform::SurfaceEvent& e) {
    // Frames come at whole periods; the last one inside the 10 seconds asks
    // for no more.
    if (e.Kind == platform::EventFrame && clock.Now() - start < 10s - kPeriod / 2)
      s->RequestFrame();
    return false;
  };
  s->RequestFrame();
  pass();  // idle for long: drawn on this turn of the queue, unpaced
  ASSERT_EQ(frames(), 1);
  EXPECT_EQ(paced(), 0);
  for (int i = 0; i < 600; ++i) advance(kPeriod);
  EXPECT_EQ(paced(), 600);
  EXPECT_FALSE(linkPaused());
  advance(kPeriod);
  EXPECT_TRUE(linkPaused());
  EXPECT_FALSE(s->linkRunning);
  for (int i = 0; i < 10; ++i) advance(kPeriod);
  EXPECT_EQ(paced(), 600);
}

TEST_F(SurfaceTest, RequestsWhileRunningDrawOnceAndAnOwedFrameDrawsAgain) {
  w->Show();
  midPeriod();
  s->RequestFrame();
  pass();
  s->RequestFrame();  // just drawn: starts the link
  s->RequestFrame();
  EXPECT_TRUE(s->due);
  advance(kPeriod);
  EXPECT_EQ(paced(), 1);
  advance(kPeriod);
  EXPECT_EQ(paced(), 1);
  EXPECT_TRUE(linkPaused());

  // A handler that answers true still owes the frame: the next tick draws.
  int owed = 2;
  handler.answer = [&](const platform::SurfaceEvent& e) {
    return e.Kind == platform::EventFrame && e.Paced && owed-- > 0;
  };
  s->RequestFrame();
  for (int i = 0; i < 4; ++i) advance(kPeriod);
  EXPECT_EQ(paced(), 4);
  EXPECT_TRUE(linkPaused());
}

TEST_F(SurfaceTest, IdleGapDrawsOnTheQueueUnlessHiddenAfterTheFirstFrame) {
  // Not yet shown and never drawn: the first frame comes before showing.
  s->RequestFrame();
  pass();
  EXPECT_EQ(frames(), 1);
  handler.surfaceEvents.clear();
  clock.Advance(1s);
  w->Show();
  s->RequestFrame();
  EXPECT_EQ(frames(), 0);  // not before the queue turns
  pass();
  EXPECT_EQ(frames(), 1);
  EXPECT_TRUE(linkPaused());

  // Hidden and already drawn: the link starts instead.
  w->Hide();
  s->FirstFrame();
  clock.Advance(1s);
  handler.surfaceEvents.clear();
  s->RequestFrame();
  pass();
  EXPECT_EQ(frames(), 0);
  EXPECT_TRUE(s->linkRunning);
  EXPECT_FALSE(linkPaused());
}

TEST_F(SurfaceTest, ADrawSoonTaskDrawsNothingWhenAFrameCameBetween) {
  w->Show();
  clock.Advance(1s);
  s->RequestFrame();  // queues a draw-soon
  s->FrameNow();      // a frame in between
  pass();
  EXPECT_EQ(frames(), 1);
}

TEST_F(SurfaceTest, WithoutADisplayLinkOneShotTimersPace) {
  // A system whose views offer no display link.
  send(s->link.get(), "invalidate");
  s->link.reset();
  w->Show();
  s->FrameNow();
  clock.Advance(5ms);
  s->RequestFrame();
  s->RequestFrame();  // a timer is already scheduled
  EXPECT_TRUE(s->timing);
  advance(11ms);
  EXPECT_EQ(frames(), 1);
  advance(700us);  // 5 ms + 11.67 ms after the last frame
  EXPECT_EQ(frames(), 2);
  EXPECT_FALSE(s->timing);
  clock.Advance(1s);
  s->RequestFrame();  // a full period has passed: drawn on the queue
  EXPECT_FALSE(s->timing);
  pass();
  EXPECT_EQ(frames(), 3);
}

// The surface's own call comes from a timer of the main run loop, made once:
// the latest call asked replaces the one pending, and a cancelled one never
// comes; none comes once the window is gone.
TEST_F(SurfaceTest, CallsAfterADelayComeFromTheRunLoopOneAtATime) {
  std::vector<int> calls;
  s->CallAfter(10ms, [&] { calls.push_back(1); });
  Id timer = s->callTimer.get();
  ASSERT_NE(timer, 0u);
  advance(9ms);
  EXPECT_TRUE(calls.empty());
  s->CallAfter(5ms, [&] { calls.push_back(2); });
  EXPECT_EQ(s->callTimer.get(), timer);
  advance(4ms);
  EXPECT_TRUE(calls.empty());
  advance(1ms);
  EXPECT_EQ(calls, std::vector<int>{2});
  advance(1s);
  EXPECT_EQ(calls, std::vector<int>{2});

  s->CallAfter(1ms, [&] { calls.push_back(3); });
  s->CancelCall();
  advance(1s);
  EXPECT_EQ(calls, std::vector<int>{2});

  s->CallAfter(1ms, [&] { calls.push_back(4); });
  advance(1ms);
  EXPECT_EQ(calls, (std::vector<int>{2, 4}));
  s->CallAfter(1ms, [&] { calls.push_back(5); });
  w->Close();
  advance(1s);
  EXPECT_EQ(calls, (std::vector<int>{2, 4}));
}

TEST_F(SurfaceTest, LayerUpdateDrawsAtOnceOnlyWhenNoFrameWasDrawnThisPass) {
  w->Show();
  s->FrameNow();
  send(s->view.get(), "updateLayer");  // same pass as the frame: waits for a tick
  EXPECT_EQ(frames(), 1);
  EXPECT_TRUE(s->linkRunning);
  pass();
  s->linkRunning = false;
  send(s->link.get(), "setPaused:", boolArg(true));
  clock.Advance(1s);
  send(s->view.get(), "updateLayer");  // a later pass: draws now
  EXPECT_EQ(frames(), 2);
  standin::darwin::ObjectAt(s->view.get()).SetValue("inLiveResize", true);
  send(s->view.get(), "updateLayer");
  EXPECT_EQ(frames(), 3);
}

TEST_F(SurfaceTest, ResizeSendsKindOneAndTheDisplayCycleDraws) {
  w->Show();
  clock.Advance(1s);
  pass();
  handler.surfaceEvents.clear();
  w->SetContentBounds({100, 100, 500, 300});
  EXPECT_EQ(s->Size(), (platform::SurfaceSize{500, 300, 2}));
  pass();
  std::vector<int> kinds = takeKinds();
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], platform::EventResize);
  EXPECT_EQ(kinds[1], platform::EventFrame);
}

TEST_F(SurfaceTest, PresentPixelsNeedsStrideTimesHeightBytes) {
  std::vector<std::uint8_t> pixels(19'999, 0x80);
  Id layer = send(s->view.get(), "layer");
  s->PresentPixels(pixels, 400, 100, 50);
  EXPECT_EQ(standin::darwin::ObjectAt(layer).Get<Word>("contents"), 0u);
  s->PresentPixels(pixels, 400, 0, 50);
  EXPECT_EQ(standin::darwin::ObjectAt(layer).Get<Word>("contents"), 0u);
  pixels.resize(20'000, 0x80);
  s->PresentPixels(pixels, 400, 100, 50);
  Id image = standin::darwin::ObjectAt(layer).Get<Word>("contents");
  ASSERT_NE(image, 0u);
  auto& img = standin::darwin::ObjectAs<standin::appkit::ImageObject>(image);
  EXPECT_EQ(img.width, 100u);
  EXPECT_EQ(img.height, 50u);
  EXPECT_EQ(img.bytesPerRow, 400u);
  EXPECT_EQ(img.bitmapInfo, 0x2002u);
  EXPECT_EQ(img.Bytes().size(), 20'000u);
  EXPECT_EQ(standin::darwin::ObjectAt(layer).Get<double>("contentsScale"), 2);
}

// Frames shown with their changed rectangles on a shown 400 x 300 point
// window at scale 2; what reached the X window is read back in points, from
// the top-left of the first whole frame's place.
class DamageTest : public SurfaceTest {
 protected:
  DamageTest() : pixels(800 * 600 * 4) {
    // Opaque, as a window's content mostly is.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = i % 4 == 3 ? 0xFF : std::uint8_t(i * 7 + i / 3200);
    w->Show();
    standin::appkit::RecordPresented(true);
    s->PresentDamage(pixels, 3200, 800, 600, {{0, 0, 800, 600}});
    std::vector<standin::appkit::XRect> first = standin::appkit::TakePresented();
    if (first.size() == 1) origin = first[0];
  }
  ~DamageTest() override { standin::appkit::RecordPresented(false); }

  using Rects = std::vector<platform::Rect>;
  // The rectangles shown since the last call, in points from the surface's top-left.
  Rects presented() {
    Rects out;
    for (const standin::appkit::XRect& r : standin::appkit::TakePresented())
      out.push_back({r.x - origin.x, r.y - origin.y, r.width, r.height});
    return out;
  }
  std::size_t bytes(const Rects& rects) {
    std::size_t n = 0;
    for (const platform::Rect& r : rects) n += std::size_t(r.Width) * std::size_t(r.Height) * 4;
    return n;
  }
  std::vector<Id> sublayers() { return standin::appkit::SublayersOf(send(s->view.get(), "layer")); }

  std::vector<std::uint8_t> pixels;
  standin::appkit::XRect origin;
};

// A small element that changed (a spinner's 20 x 20 pixels) reaches the X
// window alone, in whole points, and its patch holds exactly those pixels.
TEST_F(DamageTest, OnlyTheChangedRectanglesReachTheWindow) {
  ASSERT_EQ(origin.width, 400);
  ASSERT_EQ(origin.height, 300);
  struct Case {
    const char* name;
    Rects changed;  // pixels
    Rects shown;    // points
  };
  const Case cases[] = {
      {"a spinner on whole points", {{100, 50, 20, 20}}, {{50, 25, 10, 10}}},
      {"odd pixels grow to whole points", {{101, 51, 20, 20}}, {{50, 25, 11, 11}}},
      {"two elements", {{0, 0, 4, 4}, {790, 590, 10, 10}}, {{0, 0, 2, 2}, {395, 295, 5, 5}}},
      {"cut to the frame", {{796, -4, 40, 8}}, {{398, 0, 2, 2}}},
      {"nothing changed", {}, {}},
      {"outside the frame", {{900, 700, 10, 10}}, {}},
  };
  for (const Case& c : cases) {
    s->PresentDamage(pixels, 3200, 800, 600, c.changed);
    Rects shown = presented();
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(bytes(shown), bytes(c.shown)) << c.name;
  }

  s->PresentDamage(pixels, 3200, 800, 600, {{101, 51, 20, 20}});
  // The rectangle had a patch already, which took the pixels in place.
  std::vector<Id> layers = sublayers();
  auto found = std::find_if(layers.begin(), layers.end(), [](Id l) {
    return sendTyped<NSRect()>(l, "frame") == NSRect{{50, 25}, {11, 11}};
  });
  ASSERT_NE(found, layers.end());
  Id patch = *found;
  auto& img = standin::darwin::ObjectAs<standin::appkit::ImageObject>(
      standin::darwin::ObjectAt(patch).Get<Word>("contents"));
  ASSERT_EQ(img.width, 22u);
  ASSERT_EQ(img.height, 22u);
  for (std::size_t y = 0; y < 22; ++y) {
    std::span<const std::uint8_t> row = img.Bytes().subspan(y * img.bytesPerRow, 22 * 4);
    std::span<const std::uint8_t> want(&pixels[(50 + y) * 3200 + 100 * 4], 22 * 4);
    ASSERT_TRUE(std::equal(row.begin(), row.end(), want.begin())) << "row " << y;
  }
  NSRect frame = sendTyped<NSRect()>(patch, "frame");
  EXPECT_EQ(frame, (NSRect{{50, 25}, {11, 11}}));
}

// A spinner turning for a minute keeps one patch: each covers the last.
TEST_F(DamageTest, APatchReplacesThePatchesItCovers) {
  for (int i = 0; i < 3600; ++i) s->PresentDamage(pixels, 3200, 800, 600, {{100, 50, 20, 20}});
  EXPECT_EQ(sublayers().size(), 1u);
  EXPECT_EQ(s->patches.size(), 1u);
  s->PresentDamage(pixels, 3200, 800, 600, {{90, 40, 40, 40}});
  EXPECT_EQ(sublayers().size(), 1u);
  s->PresentDamage(pixels, 3200, 800, 600, {{100, 50, 10, 10}});  // inside: on top of it
  EXPECT_EQ(sublayers().size(), 2u);
}

// Two spinners turning over a still frame: every frame puts exactly their
// rectangles, with their new pixels, as a new image each (an image's pixels
// never change once made), yet only the first frames make layers; after a
// whole frame the spare patches serve again.
TEST_F(DamageTest, SpinnerFramesKeepTheirLayers) {
  const Rects spinners{{100, 50, 20, 20}, {300, 250, 24, 24}};
  // Held, so that no object made later can take a kept one's address.
  std::vector<Owned> held;
  std::vector<Id> layers, images;
  auto note = [&](std::vector<Id>& seen, Id obj) {
    if (std::find(seen.begin(), seen.end(), obj) != seen.end()) return;
    seen.push_back(obj);
    held.push_back(Owned::retained(obj));
  };
  auto turn = [&](int frame) {
    for (const platform::Rect& r : spinners) {
      for (int y = r.Y; y < r.Y + r.Height; ++y) {
        for (int x = r.X; x < r.X + r.Width; ++x) {
          pixels[std::size_t(y) * 3200 + std::size_t(x) * 4] = std::uint8_t(frame * 3 + x + y);
        }
      }
    }
    s->PresentDamage(pixels, 3200, 800, 600, spinners);
    EXPECT_EQ(presented(), (Rects{{50, 25, 10, 10}, {150, 125, 12, 12}})) << "frame " << frame;
    for (Id l : sublayers()) {
      note(layers, l);
      Id contents = standin::darwin::ObjectAt(l).Get<Word>("contents");
      note(images, contents);
      auto& img = standin::darwin::ObjectAs<standin::appkit::ImageObject>(contents);
      NSRect f = sendTyped<NSRect()>(l, "frame");
      int x0 = int(f.Origin.X) * 2, y0 = int(f.Origin.Y) * 2;
      for (std::size_t y = 0; y < img.height; ++y) {
        std::span<const std::uint8_t> row = img.Bytes().subspan(y * img.bytesPerRow, img.width * 4);
        std::span<const std::uint8_t> want(&pixels[(y0 + y) * 3200 + std::size_t(x0) * 4],
                                           img.width * 4);
        ASSERT_TRUE(std::equal(row.begin(), row.end(), want.begin())) << "frame " << frame;
      }
    }
  };
  for (int frame = 0; frame < 100; ++frame) turn(frame);
  EXPECT_EQ(sublayers().size(), 2u);
  EXPECT_EQ(layers.size(), 2u);
  EXPECT_EQ(images.size(), 200u);

  s->PresentDamage(pixels, 3200, 800, 600, {{0, 0, 800, 600}});
  presented();
  EXPECT_TRUE(sublayers().empty());
  for (int frame = 100; frame < 110; ++frame) turn(frame);
  EXPECT_EQ(layers.size(), 2u);
  EXPECT_EQ(images.size(), 220u);
  // A patch's new pixels replace its last ones without a cross-fade.
  Id actions = standin::darwin::ObjectAt(layers[0]).Get<Word>("actions");
  ASSERT_NE(actions, 0u);
  withPool([&] {
    EXPECT_EQ(send(actions, "objectForKey:", nsString("contents")),
              send(classNamed("NSNull"), "null"));
  });
}

// The whole frame goes up again, and the patches away, whenever the picture
// below them no longer fits: a new size, a new scale, too many patches,
// patches over half the frame or a change that is not opaque. An expose shows the whole frame and
// its patches, in order.
TEST_F(DamageTest, ANewSizeScaleOrTooManyPatchesShowTheWholeFrame) {
  const Rects whole{{0, 0, 400, 300}};
  s->PresentDamage(pixels, 3200, 800, 600, {{100, 50, 20, 20}});
  s->PresentDamage(pixels, 3200, 800, 600, {{300, 250, 20, 20}});
  presented();
  standin::appkit::RepaintWindow(w->win);
  EXPECT_EQ(presented(), (Rects{{0, 0, 400, 300}, {50, 25, 10, 10}, {150, 125, 10, 10}}));

  for (int i = 0; i < 30; ++i) s->PresentDamage(pixels, 3200, 800, 600, {{i * 20, 0, 4, 4}});
  EXPECT_EQ(sublayers().size(), 32u);  // with the two above
  presented();
  s->PresentDamage(pixels, 3200, 800, 600, {{700, 500, 4, 4}});
  EXPECT_EQ(presented(), whole);
  EXPECT_TRUE(sublayers().empty());

  s->PresentDamage(pixels, 3200, 800, 600, {{0, 0, 800, 280}});
  EXPECT_EQ(presented(), (Rects{{0, 0, 400, 140}}));
  s->PresentDamage(pixels, 3200, 800, 600, {{0, 300, 800, 40}});
  EXPECT_EQ(presented(), whole);

  // A translucent change would blend over the stale pixels below it.
  pixels[(51 * 800 + 101) * 4 + 3] = 0x80;
  s->PresentDamage(pixels, 3200, 800, 600, {{100, 50, 20, 20}});
  EXPECT_EQ(presented(), whole);

  w->SetContentBounds({100, 100, 300, 200});
  std::vector<std::uint8_t> smaller(600 * 400 * 4, 0x40);
  s->PresentDamage(smaller, 2400, 600, 400, {{10, 10, 4, 4}});
  EXPECT_EQ(presented(), (Rects{{0, 0, 300, 200}}));

  standin::appkit::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 1, 1, "Main"}});
  s->PresentDamage(smaller, 2400, 600, 400, {{10, 10, 4, 4}});
  Rects shown = presented();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(bytes(shown), 600u * 400u * 4u);
}

TEST_F(SurfaceTest, FocusFollowsTheFirstResponderAndKeyChanges) {
  send(w->win, "makeFirstResponder:", s->view.get());
  EXPECT_EQ(takeKinds(), std::vector<int>{platform::EventFocus});  // even while not key
  w->Show();
  EXPECT_EQ(takeKinds(), (std::vector<int>{platform::EventShown, platform::EventFocus}));
  send(w->win, "makeFirstResponder:", Id{0});
  EXPECT_EQ(takeKinds(), std::vector<int>{platform::EventBlur});
  w->Blur();
  w->Focus();
  EXPECT_TRUE(takeKinds().empty());  // another responder: nothing
}

TEST_F(SurfaceTest, ClosedWindowSendsNothing) {
  Id view = s->view.get();
  w->Close();
  EXPECT_EQ(surfaceOf(view), nullptr);
  handler.surfaceEvents.clear();
  s->RequestFrame();
  s->FrameNow();
  std::vector<std::uint8_t> pixels(400 * 50, 0);
  s->PresentPixels(pixels, 400, 100, 50);  // dropped: the native window may be gone
  EXPECT_EQ(s->Size(), platform::SurfaceSize{});
  pass();
  EXPECT_TRUE(handler.surfaceEvents.empty());
}

TEST_F(SurfaceTest, RefreshPeriodFollowsTheScreenWithinLimits) {
  struct Case {
    std::int64_t rate;
    std::int64_t period;
  };
  // Unknown rates pace at 60 Hz, slow ones at 30 Hz.
  const Case cases[] = {{60, 16'666'666}, {120, 8'333'333}, {0, 16'666'666}, {24, 33'333'333}};
  for (const Case& c : cases) {
    standin::appkit::SetScreens(
        {{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Main", c.rate, c.rate == 120}});
    EXPECT_EQ(s->RefreshRate(), double(c.rate));
    EXPECT_EQ(s->refresh(), c.period) << c.rate;
    EXPECT_EQ(s->WideGamut(), c.rate == 120);
  }
}

TEST_F(SurfaceTest, FrameRateOcclusionAndNativeHandles) {
  auto preferred = [&] {
    return standin::darwin::ObjectAt(s->link.get()).Get<float>("preferredFrameRate");
  };
  s->SetFrameRate(30);
  EXPECT_EQ(preferred(), 30.0f);
  s->SetFrameRate(-1);
  EXPECT_EQ(preferred(), 0.0f);
  EXPECT_TRUE(s->Occluded());
  w->Show();
  EXPECT_FALSE(s->Occluded());
  platform::SurfaceNative n = s->Native();
  EXPECT_EQ(n.View, s->view.get());
  EXPECT_EQ(n.Layer, send(s->view.get(), "layer"));
  EXPECT_EQ(n.HWND, 0u);
}

// Every change of the window's occlusion state reaches the content as shown
// or hidden, and only while the window is open.
TEST_F(SurfaceTest, OcclusionChangesArriveAsShownAndHidden) {
  w->Show();
  w->Minimize();
  w->Restore();
  w->Hide();
  w->Hide();  // no change, no event
  // The focus the showing and hiding move as well is not what is looked at.
  auto shownOrHidden = [&] {
    std::vector<int> kinds = takeKinds();
    std::erase_if(kinds,
                  [](int k) { return k == platform::EventFocus || k == platform::EventBlur; });
    return kinds;
  };
  EXPECT_EQ(shownOrHidden(), (std::vector<int>{platform::EventShown, platform::EventHidden,
                                               platform::EventShown, platform::EventHidden}));
  w->Show();
  EXPECT_EQ(shownOrHidden(), std::vector<int>{platform::EventShown});
  w->Close();
  EXPECT_TRUE(takeKinds().empty());
}

TEST_F(SurfaceTest, ATickLeavesTheFrameToAPendingLayerUpdate) {
  w->Show();
  midPeriod();
  s->FrameNow();
  pass();
  s->RequestFrame();  // starts the link
  send(s->view.get(), "setNeedsDisplay:", boolArg(true));
  handler.surfaceEvents.clear();
  standin::appkit::TickDisplayLinks();
  EXPECT_EQ(paced(), 0);
  EXPECT_FALSE(s->due);
  pass();  // the display cycle draws through updateLayer, unpaced
  EXPECT_EQ(frames(), 1);
  EXPECT_EQ(paced(), 0);
}

}  // namespace
}  // namespace orvo::darwin::backend
