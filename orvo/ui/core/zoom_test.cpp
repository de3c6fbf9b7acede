/*
 * Checks how a content zoom changes the numbers passed between the engine and its window host. The
 * fixture gives the engine a recording host, whose metrics the tests set by hand before they
 * compare what the engine reports. Window size and title bar are divided by the zoom, while the
 * drawing scale and web view rectangles are multiplied by it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "orvo/internal/platform/surface.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

class ZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = newRuntime([](context&) {}, &host);
    rt->text = nullptr;
  }
  // Declared before rt so that it is destroyed after it: the engine works through a pointer to
  // this host.
  testing::RecordingHost host;
  std::unique_ptr<engine> rt;
};

TEST_F(ZoomTest, SetZoomTable) {
  struct Case {
    float set;
    float want;
  } cases[] = {
      {0, 1}, {-1, 1},        {std::numeric_limits<float>::quiet_NaN(), 1}, {10, 5}, {0.1f, 0.25f},
      {2, 2}, {1.25f, 1.25f},
  };
  for (const Case& c : cases) {
    // Starting from 3 makes every case a real change; from the initial zoom of 1, the rows that
    // expect 1 would pass even if setZoom did nothing.
    rt->setZoom(3);
    rt->setZoom(c.set);
    EXPECT_EQ(rt->zoom(), c.want) << c.set;
  }
}

TEST_F(ZoomTest, NoChangeAsksForNoFrame) {
  EXPECT_EQ(rt->zoom(), 1);
  // Equal to the current zoom, so setZoom returns before it touches a flag or the host.
  rt->setZoom(1);
  EXPECT_EQ(host.frameRequests, 0);
  EXPECT_FALSE(rt->zoomChanged);
  rt->redraw = true;
  rt->setZoom(2);
  EXPECT_EQ(host.frameRequests, 1);
  EXPECT_TRUE(rt->zoomChanged);
  EXPECT_FALSE(rt->redraw);
}

TEST_F(ZoomTest, MetricsAtZoomTwo) {
  host.windowSize = {800, 600, 2};
  rt->setZoom(2);
  surfaceSize s = rt->size();
  EXPECT_EQ(s.w, 400);
  EXPECT_EQ(s.h, 300);
  EXPECT_EQ(s.scale, 4);
  // While zoomed, pixels ignores its arguments and reads the host again: 800 * 2 by 600 * 2.
  EXPECT_EQ(rt->pixels(s.w, s.h, s.scale), std::make_pair(1600, 1200));

  rt->setZoom(1);
  // Unzoomed, the arguments count: 100.5 * 1.5 = 150.75, rounded up to 151.
  EXPECT_EQ(rt->pixels(100.5f, 10, 1.5f), std::make_pair(151, 15));
}

TEST_F(ZoomTest, LengthsWithNoPixelCountHaveNone) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct lengths {
    float w, h, scale;
    std::pair<int, int> want;
  };
  // Width and height are judged apart: 3e9 is past the int range and zeroes the width alone, while
  // a NaN scale zeroes both.
  for (const lengths& c : std::vector<lengths>{{kNaN, 10, 1, {0, 10}},
                                               {10, kInf, 1, {10, 0}},
                                               {10, 10, kNaN, {0, 0}},
                                               {3e9f, 10, 1, {0, 10}},
                                               {-4, 10, 2, {0, 20}},
                                               {100.5f, 10, 1.5f, {151, 15}}}) {
    EXPECT_EQ(rt->pixels(c.w, c.h, c.scale), c.want) << c.w << " x " << c.h << " at " << c.scale;
  }
}

TEST_F(ZoomTest, TitleBarInZoomedPoints) {
  host.bar = {28, 70, 0};
  rt->setZoom(1.25f);
  TitleBar t = rt->windowTitleBar();
  EXPECT_FLOAT_EQ(t.Height, 22.4f);
  EXPECT_FLOAT_EQ(t.Left, 56);
}

TEST_F(ZoomTest, WebViewPlacementsGoBackToWindowPoints) {
  std::vector<platform::WebViewPlacement> placed(1);
  placed[0].Frame = {10, 20, 100, 50};
  placed[0].Clip = {10, 20, 100, 40};
  placed[0].Width = 100;
  placed[0].Height = 50;
  placed[0].Radii = {1, 2, 3, 4};
  placed[0].Covers = {{0, 0, 5, 5}};
  // At zoom 1 this returns at once, so the same unchanged placement can be scaled below.
  rt->windowWebViews(placed);
  EXPECT_EQ(placed[0].Frame, (platform::RectF{10, 20, 100, 50}));

  rt->setZoom(2);
  rt->windowWebViews(placed);
  EXPECT_EQ(placed[0].Frame, (platform::RectF{20, 40, 200, 100}));
  EXPECT_EQ(placed[0].Clip, (platform::RectF{20, 40, 200, 80}));
  EXPECT_EQ(placed[0].Width, 200);
  EXPECT_EQ(placed[0].Height, 100);
  EXPECT_EQ(placed[0].Radii, (platform::CornerRadii{2, 4, 6, 8}));
  EXPECT_EQ(placed[0].Covers[0], (platform::RectF{0, 0, 10, 10}));
}

TEST_F(ZoomTest, FrameLaysOutInZoomedPoints) {
  host.windowSize = {800, 600, 2};
  rt->setZoom(2);
  rt->runFrame();
  EXPECT_EQ(rt->painted[0], 400);
  EXPECT_EQ(rt->painted[1], 300);
  EXPECT_EQ(rt->painted[2], 4);
}

}  // namespace
}  // namespace orvo::ui
