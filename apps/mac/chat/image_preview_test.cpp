// The picture preview's zoom model as plain functions of the window and
// picture sizes.

#include "apps/mac/chat/image_preview.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

// Exact comparison works because floor leaves whole numbers: 900 x 600 gives 846 - 18 = 828 and
// 564 - 58 = 506. The two tiny windows fall back to the minimum.
TEST(PreviewZoom, TheAreaIsMostOfTheWindowAndNeverTiny) {
  struct sample {
    float w, h, areaW, areaH;
  };
  for (const sample& c : std::vector<sample>{
           {1120, 740, 1034, 637}, {100, 80, 160, 120}, {0, 0, 160, 120}, {900, 600, 828, 506}}) {
    previewSize a = previewArea(c.w, c.h);
    EXPECT_EQ(a.w, c.areaW) << c.w << " x " << c.h;
    EXPECT_EQ(a.h, c.areaH) << c.w << " x " << c.h;
  }
}

TEST(PreviewZoom, FitNeverEnlargesAndAClickDoublesASmallPicture) {
  previewSize area{1034, 637};
  EXPECT_EQ(previewFit(area, {400, 300}), 1.0f);
  // The width decides: 1034 / 2068 is 0.5, while the height alone would allow 1.
  EXPECT_FLOAT_EQ(previewFit(area, {2068, 637}), 0.5f);
  imageZoom z;
  EXPECT_FLOAT_EQ(zoomPreview(z, 2, 517, 318, area, {400, 300}), 2.0f);
  EXPECT_EQ(z.scale, 2.0f);
}

TEST(PreviewZoom, ThreeStepsInAndOutLandOnFit) {
  previewSize area{1034, 637};
  previewSize image{400, 300};
  imageZoom z;
  float shown = 1;
  for (int i = 0; i < 3; ++i)
    shown = zoomPreview(z, shown * 1.5f, area.w / 2, area.h / 2, area, image);
  EXPECT_FLOAT_EQ(shown, 3.375f);
  // At 3.375 the picture is 1350 wide, more than the area, so its centre at 675 needs a scroll of
  // 675 - 517 = 158.
  EXPECT_GT(z.scroll.X, 0) << "the centre stays under the anchor";
  for (int i = 0; i < 3; ++i)
    shown = zoomPreview(z, shown / 1.5f, area.w / 2, area.h / 2, area, image);
  EXPECT_EQ(z.scale, 0) << "snapped back to fit";
  EXPECT_EQ(z.scroll.X, 0);
  EXPECT_EQ(z.scroll.Y, 0);
  // Exact equality holds because the snap returns the fit itself, not the product of the
  // divisions.
  EXPECT_EQ(shown, 1.0f);
}

TEST(PreviewZoom, TargetsAreClamped) {
  previewSize area{1034, 637};
  struct sample {
    previewSize image;
    float target, want;
  };
  for (const sample& c : std::vector<sample>{
           {{400, 300}, 0.001f, 0.05f},       // min(fit 1, 5 %)
           {{103400, 63700}, 0.001f, 0.01f},  // a fit below 5 % is the floor
           {{400, 300}, 50, 8},
       }) {
    imageZoom z;
    // The huge picture's clamped target equals its fit, so that result comes from the snap to fit;
    // the other two keep their clamped scale.
    EXPECT_FLOAT_EQ(zoomPreview(z, c.target, 0, 0, area, c.image), c.want) << c.target;
  }
}

TEST(PreviewZoom, AnchorKeepsThePointUnderIt) {
  previewSize area{1000, 500};
  previewSize image{2000, 1000};
  imageZoom z;  // fit 0.5: the picture fills the area
  zoomPreview(z, 1, 100, 50, area, image);
  // The picture point (200, 100) was under (100, 50) and stays there.
  EXPECT_FLOAT_EQ(z.scroll.X, 100);
  EXPECT_FLOAT_EQ(z.scroll.Y, 50);
}

TEST(PreviewZoom, APressOfFourPointsStaysAClick) {
  imageZoom z;
  z.scroll.X = 50;
  z.scroll.Y = 50;
  dragPreview(z, 2, 2);
  EXPECT_EQ(z.scroll.X, 50) << "4 points of travel do not pan";
  // Total travel is now 5. Only this move's single point pans; the first four are not caught up.
  dragPreview(z, 1, 0);
  EXPECT_EQ(z.scroll.X, 49) << "past 4 points each move pans";
  // 49 - 100 is held at 0, and moving up by 10 adds 10 to the vertical scroll.
  dragPreview(z, 100, -10);
  EXPECT_EQ(z.scroll.X, 0) << "never past the start";
  EXPECT_EQ(z.scroll.Y, 60);
}

}  // namespace
}  // namespace kuvo::mac

namespace kuvo::mac {
namespace {

namespace platform = orvo::platform;

// Unlike a bitmap that only claims its size, this one holds real pixels: four bytes each, with
// Stride counting the bytes of a row.
orvo::ui::Bitmap picture(int w, int h) {
  auto p = std::make_shared<orvo::scene::Picture>();
  p->W = w;
  p->H = h;
  p->Stride = w * 4;
  p->Pix.assign(static_cast<size_t>(w) * h * 4, 200);
  return orvo::ui::NewBitmap(p);
}

// The dialog in a 600 x 400 window: a 546 x 318 area, where a 400 x 300
// picture fits at 100 %.
class PreviewDialog : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    // Dispatched work runs inline, so it has finished by the time the dispatching call returns.
    app->dispatch = [](std::function<void()> fn) { fn(); };
    view = [this](const orvo::ui::Context& ctx) { app->previewModal(ctx); };
    app->imageOpen = true;
    app->imageShown = picture(400, 300);
    // The shortcuts and the pane are registered during a build, so one frame has to pass before a
    // test sends input.
    frame();
  }
  // Compares whole texts, so "100%" does not match a longer string containing it.
  bool shows(std::string_view t) {
    for (const std::string& s : texts()) {
      if (s == t) return true;
    }
    return false;
  }
  // A frame follows each event because previewModal reads presses, drags and clicks while it
  // builds; events sent together could hide the steps between.
  void pointer(platform::SurfaceEventKind kind, float x, float y, int clicks = 1) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Clicks = clicks;
    rt->routeEvent(ev);
    frame();
  }

  locales::ScopedLocale english{"en"};
};

TEST_F(PreviewDialog, KeysZoomInThreeStepsAndBackToFit) {
  EXPECT_TRUE(shows("100%"));
  // The test asks for no frame between the presses, so each one has to build on the scale the
  // previous one left.
  for (int i = 0; i < 3; ++i) testing::pressKey(*rt, platform::KeyEqual, platform::ModSuper);
  frame();
  EXPECT_FLOAT_EQ(app->imageZoom.scale, 3.375f);
  // 337.5 rounds up.
  EXPECT_TRUE(shows("338%"));
  for (int i = 0; i < 3; ++i) testing::pressKey(*rt, platform::KeyMinus, platform::ModSuper);
  frame();
  EXPECT_EQ(app->imageZoom.scale, 0);
  EXPECT_TRUE(shows("100%"));
  EXPECT_FALSE(shows("1 / 1")) << "a single picture has no counter";
  testing::pressKey(*rt, platform::KeyEscape);
  frame();
  EXPECT_FALSE(app->imageOpen);
  EXPECT_FALSE(static_cast<bool>(app->imageShown)) << "closing clears the preview";
}

TEST_F(PreviewDialog, PinchZoomsAndAShortPressIsAClick) {
  platform::SurfaceEvent pinch;
  pinch.Kind = platform::EventMagnify;
  pinch.X = 300;
  pinch.Y = 220;
  pinch.Scale = 1.5;
  rt->routeEvent(pinch);
  frame();
  EXPECT_FLOAT_EQ(app->imageZoom.scale, 1.5f);
  testing::pressKey(*rt, platform::Key0, platform::ModSuper);
  frame();
  EXPECT_EQ(app->imageZoom.scale, 0);

  pointer(platform::EventPointerMove, 300, 220);
  pointer(platform::EventPointerDown, 300, 220);
  // 2 + 2 points of travel is exactly the limit.
  pointer(platform::EventPointerMove, 302, 222);
  pointer(platform::EventPointerUp, 302, 222);
  // The fit is 1, so the click zooms to twice that.
  EXPECT_FLOAT_EQ(app->imageZoom.scale, 2.0f) << "4 points of travel still click";
  EXPECT_EQ(app->imageZoom.dragged, 0);

  // At 200 % the picture is 800 x 600 in a 546 x 318 pane, which leaves room to pan.
  const float scrolled = app->imageZoom.scroll.X;
  pointer(platform::EventPointerDown, 300, 220);
  // Ten points already exceed the click limit, so the release must leave the scale alone. Dragging
  // left raises the horizontal scroll.
  pointer(platform::EventPointerMove, 290, 220);
  pointer(platform::EventPointerMove, 280, 220);
  pointer(platform::EventPointerUp, 280, 220);
  EXPECT_FLOAT_EQ(app->imageZoom.scale, 2.0f) << "a drag pans and does not zoom";
  EXPECT_GT(app->imageZoom.scroll.X, scrolled);
}

TEST_F(PreviewDialog, ArrowsStepThroughASetOnly) {
  auto one = std::make_shared<sessionImage>();
  one->bitmap = picture(40, 30);
  auto two = std::make_shared<sessionImage>();
  two->bitmap = picture(80, 60);
  // Two entries are enough for the counter to appear and the arrow keys to be bound.
  app->showImages({one, two}, 0);
  frame();
  EXPECT_TRUE(shows("1 / 2"));
  testing::pressKey(*rt, platform::KeyArrowRight);
  frame();
  EXPECT_EQ(app->imageAt, 1u);
  EXPECT_TRUE(shows("2 / 2"));
  // Already at the last picture, so another step must leave the index at 1.
  testing::pressKey(*rt, platform::KeyArrowRight);
  EXPECT_EQ(app->imageAt, 1u) << "no wrap-around";
}

}  // namespace
}  // namespace kuvo::mac
