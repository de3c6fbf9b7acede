// The picture preview's zoom model as plain functions of the window and
// picture sizes.

#include "apps/mac/ui_preview.h"

#include <gtest/gtest.h>

#include <vector>

namespace kuvo::mac {
namespace {

TEST(PreviewZoom, TheAreaIsMostOfTheWindowAndNeverTiny) {
  struct sample {
    float w, h, areaW, areaH;
  };
  // The 100 x 80 and 0 x 0 windows both give the 160 x 120 minimum, so an empty window still
  // yields a usable area.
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
  // Width decides here: 1034 / 2068 is 0.5, although the height would fit at 1.
  EXPECT_FLOAT_EQ(previewFit(area, {2068, 637}), 0.5f);
  imageZoom z;
  EXPECT_FLOAT_EQ(zoomPreview(z, 2, 517, 318, area, {400, 300}), 2.0f);
  EXPECT_EQ(z.scale, 2.0f);
}

// Three steps of 1.5 give 3.375, and three divisions return to 1. A stored scale of 0 stands for
// fit, so the shown scale is carried from the return value rather than read from z.
TEST(PreviewZoom, ThreeStepsInAndOutLandOnFit) {
  previewSize area{1034, 637};
  previewSize image{400, 300};
  imageZoom z;
  float shown = 1;
  for (int i = 0; i < 3; ++i)
    shown = zoomPreview(z, shown * 1.5f, area.w / 2, area.h / 2, area, image);
  EXPECT_FLOAT_EQ(shown, 3.375f);
  // At 3.375 the picture is 1350 points wide in an area of 1034, which leaves room to scroll.
  EXPECT_GT(z.scroll.X, 0) << "the centre stays under the anchor";
  for (int i = 0; i < 3; ++i)
    shown = zoomPreview(z, shown / 1.5f, area.w / 2, area.h / 2, area, image);
  EXPECT_EQ(z.scale, 0) << "snapped back to fit";
  EXPECT_EQ(z.scroll.X, 0);
  EXPECT_EQ(z.scroll.Y, 0);
  EXPECT_EQ(shown, 1.0f);
}

TEST(PreviewZoom, TargetsAreClamped) {
  previewSize area{1034, 637};
  struct sample {
    previewSize image;
    float target, want;
  };
  // The second picture fits at 1034 / 103400, or 0.01, so the usual 0.05 floor would keep it from
  // ever fitting.
  for (const sample& c : std::vector<sample>{
           {{400, 300}, 0.001f, 0.05f},       // min(fit 1, 5 %)
           {{103400, 63700}, 0.001f, 0.01f},  // a fit below 5 % is the floor
           {{400, 300}, 50, 8},
       }) {
    imageZoom z;
    EXPECT_FLOAT_EQ(zoomPreview(z, c.target, 0, 0, area, c.image), c.want) << c.target;
  }
}

TEST(PreviewZoom, AnchorKeepsThePointUnderIt) {
  previewSize area{1000, 500};
  previewSize image{2000, 1000};
  imageZoom z;  // fit 0.5: the picture fills the area
  // At scale 1 the picture point (200, 100) needs a scroll of 200 - 100 and 100 - 50 to stay put.
  zoomPreview(z, 1, 100, 50, area, image);
  // The picture point (200, 100) was under (100, 50) and stays there.
  EXPECT_FLOAT_EQ(z.scroll.X, 100);
  EXPECT_FLOAT_EQ(z.scroll.Y, 50);
}

TEST(PreviewZoom, APressOfFourPointsStaysAClick) {
  imageZoom z;
  z.scroll.X = 50;
  z.scroll.Y = 50;
  // Travel adds both axes: 2 + 2 is 4, still a click.
  dragPreview(z, 2, 2);
  EXPECT_EQ(z.scroll.X, 50) << "4 points of travel do not pan";
  // Travel is now 5, but only this move's 1 point pans; the first four are not made up.
  dragPreview(z, 1, 0);
  EXPECT_EQ(z.scroll.X, 49) << "past 4 points each move pans";
  // 50 - 1 - 100 would be negative, so X stops at 0, while Y goes from 50 to 60.
  dragPreview(z, 100, -10);
  EXPECT_EQ(z.scroll.X, 0) << "never past the start";
  EXPECT_EQ(z.scroll.Y, 60);
}

}  // namespace
}  // namespace kuvo::mac
