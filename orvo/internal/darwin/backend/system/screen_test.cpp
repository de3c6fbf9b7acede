// Displays and the mouse position over the stand-in's screens.

#include "orvo/internal/darwin/backend/system/screen.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/input.h"
#include "standin/darwin/core_graphics.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;

// Sets up two screens of different sizes, one above the other, so that flipping with the wrong
// screen's height would show.
TEST(Screen, DisplaysAreInTopLeftCoordinatesWithThePrimaryFirst) {
  theBackend();
  std::vector<standin::appkit::ScreenInfo> saved = standin::appkit::Screens();
  std::vector<standin::darwin::DisplayInfo> savedDisplays = standin::darwin::Displays();
  standin::appkit::SetScreens({
      {.frame = {{0, 0}, {1440, 900}},
       .visibleFrame = {{0, 80}, {1440, 795}},
       .scale = 2,
       .id = 7,
       .name = "Built-in"},
      {.frame = {{-200, 900}, {1920, 1080}},
       .visibleFrame = {{-200, 900}, {1920, 1055}},
       .id = 8,
       .name = ""},
  });
  // Rotation and the built-in flag come from this second list, tied to the screens by id.
  standin::darwin::SetDisplays(
      {{.id = 7, .builtin = true, .rotation = 0}, {.id = 8, .builtin = false, .rotation = 90}});
  std::vector<platform::Display> displays = theBackend().Screen()->Displays();
  ASSERT_EQ(displays.size(), 2u);
  // The work area starts at y 25: its top edge is 80 + 795 = 875 in AppKit's coordinates, and 900
  // - 875 = 25.
  EXPECT_EQ(displays[0], (platform::Display{.ID = 7,
                                            .Label = "Built-in",
                                            .Bounds = {0, 0, 1440, 900},
                                            .WorkArea = {0, 25, 1440, 795},
                                            .ScaleFactor = 2,
                                            .Rotation = 0,
                                            .Internal = true,
                                            .Primary = true}));
  // Placed above the primary display.
  EXPECT_EQ(displays[1].Bounds, (platform::Rect{-200, -1080, 1920, 1080}));
  // The primary height of 900 applies here too: 900 - (900 + 1055) = -1055.
  EXPECT_EQ(displays[1].WorkArea, (platform::Rect{-200, -1055, 1920, 1055}));
  EXPECT_EQ(displays[1].Rotation, 90);
  EXPECT_FALSE(displays[1].Primary);
  EXPECT_FALSE(displays[1].Internal);

  // 900 - 899.5 = 0.5 rounds away from zero to 1, and 100.4 rounds to 100.
  standin::appkit::SetMouseLocation({100.4, 899.5});
  EXPECT_EQ(theBackend().Screen()->CursorPoint(), (platform::Point{100, 1}));
  standin::appkit::SetScreens({});
  EXPECT_TRUE(theBackend().Screen()->Displays().empty());
  standin::appkit::SetScreens(saved);
  standin::darwin::SetDisplays(savedDisplays);
}

}  // namespace
}  // namespace orvo::darwin::backend
