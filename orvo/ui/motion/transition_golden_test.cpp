// A column of cards in motion, end to end on the real frame loop: one card
// leaves with a fade-and-move exit, one waits for that exit and then enters,
// one moves 50 points and one changes its background. Boxes, opacities and
// colours are sampled 0, 100 and 200 ms into the change; the frame at 100 ms
// is drawn by the software renderer and compared with a committed picture.
// KUVO_UPDATE_GOLDENS=1 rewrites the picture after a deliberate change.

#include <gtest/gtest.h>

#include <chrono>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/transition_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

constexpr Color kMoverBlue{37, 99, 235, 255};
constexpr Color kLeaverRed{220, 38, 38, 255};
constexpr Color kGreen{22, 163, 74, 255};
constexpr Color kOrange{234, 88, 12, 255};
constexpr Color kEntererPurple{124, 58, 237, 255};

float opacityOf(const node* n) { return n->opacitySet ? n->opacity : 1; }

TEST(CardsInMotion, FollowTheirFormulasAndMatchThePicture) {
  transitionHarness h;
  h.host.windowSize = {240, 140, 1};
  const ElementTransition plain{};
  const ElementTransition leaving{.Exit = Motion{.Y = 10}};
  h.cards = {{.key = 1, .w = 160, .h = 30, .bg = kMoverBlue, .t = plain},
             {.key = 2, .w = 160, .h = 30, .bg = kLeaverRed, .t = leaving},
             {.key = 3, .w = 160, .h = 30, .bg = kGreen, .t = plain}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));

  h.cards = {{.key = 1, .w = 160, .h = 30, .left = 50, .bg = kMoverBlue, .t = plain},
             {.key = 3, .w = 160, .h = 30, .bg = kOrange, .t = plain},
             {.key = 4,
              .w = 160,
              .h = 30,
              .bg = kEntererPurple,
              .t = ElementTransition{.Enter = Motion{.X = -20}, .AfterExits = true}}};
  struct sample {
    milliseconds after;
    float moverX, ghostY, ghostOpacity, greenY, mix;  // mix: fraction towards orange
    bool ghost, entererShown;
  };
  // EaseOut at half-way is 0.875.
  const sample samples[] = {
      {milliseconds(16), 0, 30, 1, 60, 0, true, false},
      {milliseconds(100), 43.75f, 38.75f, 0.125f, 33.75f, 0.875f, true, false},
      {milliseconds(100), 50, 0, 0, 30, 1, false, true},
  };
  for (const sample& s : samples) {
    h.frame(s.after);
    SCOPED_TRACE(::testing::Message() << "sample after " << s.after.count() << " ms");
    EXPECT_NEAR(h.at(1)->x, s.moverX, 1e-3);
    EXPECT_NEAR(h.at(3)->y, s.greenY, 1e-3);
    EXPECT_EQ(h.at(3)->bg, s.mix >= 1 ? kOrange : mixPremultiplied(false, s.mix, kGreen, kOrange));
    ASSERT_EQ(h.ghosts().size(), s.ghost ? 1u : 0u);
    if (s.ghost) {
      EXPECT_NEAR(h.ghosts()[0]->y, s.ghostY, 1e-3);
      EXPECT_NEAR(opacityOf(h.ghosts()[0]), s.ghostOpacity, 1e-3);
    }
    node* enterer = h.at(4);
    EXPECT_EQ(enterer->y, 60) << "its place is taken from the start";
    EXPECT_EQ((enterer->flags & kFlagInvisible) == 0, s.entererShown);
    if (s.entererShown) {
      EXPECT_EQ(enterer->x, -20) << "released: it starts its enter";
      EXPECT_EQ(opacityOf(enterer), 0);
    }
    if (s.after == milliseconds(100) && s.ghost) {
      raster::Image img = raster::NewImage(static_cast<int>(h.rt->scene.Width),
                                           static_cast<int>(h.rt->scene.Height));
      raster::Render(&img, h.rt->scene);
      EXPECT_EQ(raster::golden::Match("orvo/ui", "cards_in_motion", img), "");
    }
  }
}

}  // namespace
}  // namespace orvo::ui
