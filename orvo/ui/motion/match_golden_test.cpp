// A card flying into its larger, rounder, red place half way through its
// flight, drawn by the software renderer and compared with a committed
// picture: the card is lifted above a grey panel that sits above both
// places, its copy of the blue original fades out over it.
// KUVO_UPDATE_GOLDENS=1 rewrites the picture after a deliberate change.

#include <gtest/gtest.h>

#include <chrono>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/match_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

TEST(FlightPicture, MidFlightFrameMatchesThePicture) {
  flightWindow w;
  w.host.windowSize = {240, 160, 1};
  const piece panel{.key = 9, .x = 0, .y = 60, .w = 240, .h = 40, .bg = {120, 120, 120, 255}};
  w.pieces = {{.key = 1,
               .x = 10,
               .y = 10,
               .w = 60,
               .h = 60,
               .bg = {37, 99, 235, 255},
               .radius = 4,
               .t = flying(7)},
              panel};
  w.frame();
  w.frame();
  w.pieces = {{.key = 2,
               .x = 120,
               .y = 60,
               .w = 100,
               .h = 80,
               .bg = {220, 38, 38, 255},
               .radius = 24,
               .t = flying(7)},
              panel};
  w.frame();
  // 60 ms in: p = 1 - 0.7^3 = 0.657, the copy at 0.65 and the card at 0.94.
  w.frame(milliseconds(60));
  ASSERT_TRUE(w.at(2)->lift);
  raster::Image img =
      raster::NewImage(static_cast<int>(w.rt->scene.Width), static_cast<int>(w.rt->scene.Height));
  raster::Render(&img, w.rt->scene);
  EXPECT_EQ(raster::golden::Match("orvo/ui", "flight_mid", img), "");
}

}  // namespace
}  // namespace orvo::ui
