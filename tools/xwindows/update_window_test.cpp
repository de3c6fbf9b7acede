// The drawn update window under Xvfb (update_window_demo.cpp): the offer
// with its notes on the screen, Return installing from the loopback mirror,
// and the relaunch offered and taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "base/testing/patience.h"
#include "tools/xwindows/surface_demo_view.h"
#include "tools/xwindows/xwd_image.h"

namespace kuvo::xwindows::updatewindow {
namespace {

// The box of the window's background colour below the menu bar, and what
// lies in it.
struct windowShot {
  int left = 0, top = 0, width = 0, height = 0;
  int accent = 0;  // pixels of the primary button's blue
  int white = 0;   // pixels of the notes panel and the plain buttons
  int icon = 0;    // pixels of the demo's icon
};

windowShot measure(const XwdImage& shot) {
  constexpr std::uint32_t kBackground = 0xececec, kAccent = 0x007aff, kWhite = 0xffffff,
                          kIcon = 0x2060d0;
  constexpr int kMenuBar = 30;
  int minX = shot.Width, minY = shot.Height, maxX = -1, maxY = -1;
  for (int y = kMenuBar; y < shot.Height; y++) {
    for (int x = 0; x < shot.Width; x++) {
      if (shot.Pixel(x, y) != kBackground) continue;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  windowShot w{minX, minY, maxX - minX + 1, maxY - minY + 1};
  for (int y = minY; y <= maxY; y++) {
    for (int x = minX; x <= maxX; x++) {
      std::uint32_t p = shot.Pixel(x, y);
      w.accent += p == kAccent;
      w.white += p == kWhite;
      w.icon += p == kIcon;
    }
  }
  return w;
}

TEST(UpdateWindowDemo, TheOfferWithItsNotesThenReturnInstallsAndTheRelaunchIsOffered) {
  if (!base::LookPath("xvfb-run") || !base::LookPath("xwd") || !base::LookPath("xdotool")) {
    GTEST_SKIP() << "xvfb-run, xwd or xdotool is absent";
  }
  auto dir = base::MkdirTemp(::testing::TempDir(), "update_window");
  ASSERT_TRUE(dir) << dir.error().Message();
  base::Command demo{
      .Path = "xvfb-run",
      .Args = {"-a", "-s", "-screen 0 1440x900x24 -nolisten tcp", UPDATE_WINDOW_DEMO, *dir},
      .Stderr = base::Output::Inherit()};
  auto [limited, cancel] =
      base::WithTimeout(base::Background(), base::testing::Patience(std::chrono::seconds(90)));
  auto ran = base::Run(limited, std::move(demo));
  cancel();
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();

  EXPECT_EQ(*base::ReadFile(*dir + "/log.txt"),
            "view=available notes=3 checkbox=1\n"
            "shot=available\n"
            "view=ready\n"
            "button=later label=\"Later\" default=0\n"
            "button=relaunch label=\"Relaunch Now\" default=1\n"
            "staged=1\n"
            "shot=ready\n"
            "relaunched=1\n");

  auto read = [&](const char* name) {
    auto image = ReadXwd(*base::ReadFile(*dir + "/" + name + ".xwd"));
    EXPECT_TRUE(image) << name << ": " << image.error().Message();
    return image ? measure(*image) : windowShot{};
  };
  // The offer takes the release-notes size, 620 by 440 points under the
  // stand-in's title bar, with the icon, the install button in the accent
  // colour and the notes on their white panel.
  windowShot offer = read("available");
  EXPECT_EQ(offer.width, 620);
  EXPECT_EQ(offer.height, 440 + kTitleBar);
  EXPECT_EQ(offer.icon, 64 * 64);
  EXPECT_GT(offer.accent, 1000);
  EXPECT_GT(offer.white, 400 * 200) << "the notes panel";
  // The ready view is a status view again: 480 wide and as high as its
  // content, with the relaunch button in the accent colour and no panel.
  windowShot ready = read("ready");
  EXPECT_EQ(ready.width, 480);
  EXPECT_LT(ready.height, offer.height);
  EXPECT_EQ(ready.icon, 64 * 64);
  EXPECT_GT(ready.accent, 1000);
  EXPECT_LT(ready.white, 5000);
  (void)base::RemoveAll(*dir);
}

}  // namespace
}  // namespace kuvo::xwindows::updatewindow
