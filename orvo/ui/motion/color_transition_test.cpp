/*
 * Checks the fades by painting cards in a harness whose frames advance by given times, then
 * reading the values left in the node. Most colour cases go through fadeToBlue, which paints a red
 * card, turns it blue and returns the background shown some time later. The remaining cases cover
 * a skipped frame, a second paint within one frame, and shadow lists, both painted and mixed
 * directly.
 */
#include "orvo/ui/motion/color_transition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/transition_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

const Color kFadeRed{255, 0, 0, 255};
const Color kFadeBlue{0, 0, 255, 255};
// Linear over 200 ms keeps the expected values easy to work out: 100 ms is exactly half-way.
const Animation kLinear200{.Duration = milliseconds(200), .Ease = Linear};

// The tolerance applies to each channel separately, alpha included.
bool colorsNear(Color a, Color b, int tolerance) {
  return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
         std::abs(a.B - b.B) <= tolerance && std::abs(a.A - b.A) <= tolerance;
}

std::string colorText(Color c) {
  return "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) +
         ", " + std::to_string(c.A) + ")";
}

// A red card painted in two frames, then turned blue, then painted `after`
// later; returns the background shown.
Color fadeToBlue(transitionHarness& h, const ElementTransition& t, milliseconds after,
                 const std::function<void(transitionHarness&)>& before = nullptr) {
  // The red card has to be painted in the frame just before the change, or the blue would show at
  // once. `before` runs after those frames, so its setting first matters in the frame that paints
  // the change. The fade starts in that frame at progress 0, and `after` counts from there; with 0
  // no further frame is painted.
  h.cards = {{.key = 1, .bg = kFadeRed, .t = t}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  h.cards[0].bg = kFadeBlue;
  if (before) before(h);
  h.frame(milliseconds(16));
  if (after.count() > 0) h.frame(after);
  return h.at(1)->bg;
}

TEST(ColorTransition, BackgroundsFade) {
  struct row {
    const char* name;
    ElementTransition t;
    milliseconds after;
    Color want;
    int tolerance = 0;
    std::function<void(transitionHarness&)> before;
  };
  // Half-way between red and blue is 127.5 in each of the two channels, rounded to 128; both are
  // opaque, so premultiplying changes nothing. The instantFrame row names frame + 1 because the
  // hook runs between frames and the change is painted in the next one.
  const row rows[] = {
      {"the change's own frame shows the old colour",
       {.Animation = kLinear200},
       milliseconds(0),
       kFadeRed},
      {"half-way in sRGB", {.Animation = kLinear200}, milliseconds(100), {128, 0, 128, 255}},
      {"the default EaseOut is half-way at about 41 ms",
       {},
       milliseconds(41),
       {128, 0, 128, 255},
       1},
      {"arrived", {}, milliseconds(200), kFadeBlue},
      {"reduced motion still fades",
       {.Animation = kLinear200},
       milliseconds(100),
       {128, 0, 128, 255},
       0,
       [](transitionHarness& h) { h.reduceMotion(true); }},
      {"DisableAnimations switches at once",
       {},
       milliseconds(0),
       kFadeBlue,
       0,
       [](transitionHarness& h) { h.rt->instantFrame = h.rt->frame + 1; }},
      {"Duration -1 switches at once", {.Duration = milliseconds(-1)}, milliseconds(0), kFadeBlue},
      {"Position alone switches colours at once", {.Position = true}, milliseconds(0), kFadeBlue},
      {"Colors alone fades",
       {.Animation = kLinear200, .Colors = true},
       milliseconds(100),
       {128, 0, 128, 255}},
  };
  for (const row& r : rows) {
    // A new harness for each row, so that no fade or setting carries over.
    transitionHarness h;
    Color got = fadeToBlue(h, r.t, r.after, r.before);
    EXPECT_TRUE(colorsNear(got, r.want, r.tolerance)) << r.name << ": " << colorText(got);
  }
}

TEST(ColorTransition, OklabMixesDifferently) {
  transitionHarness h;
  Animation oklab = kLinear200;
  oklab.Oklab = true;
  Color got = fadeToBlue(h, {.Animation = oklab}, milliseconds(100));
  EXPECT_EQ(got, mixPremultiplied(/*oklab=*/true, 0.5f, kFadeRed, kFadeBlue));
  // The second check makes sure the Oklab result really differs from the sRGB one and that the
  // flag reached the mix.
  EXPECT_FALSE(colorsNear(got, {128, 0, 128, 255}, 2)) << colorText(got);
}

TEST(ColorTransition, AChangeAfterAnUnpaintedFrameSwitchesAtOnce) {
  transitionHarness h;
  h.cards = {{.key = 1, .bg = kFadeRed, .t = ElementTransition{}}};
  h.frame(milliseconds(0));
  h.frame(milliseconds(16));
  // Hides the card for one frame, so its last painted frame is two behind when the colour changes:
  // painted in 2, skipped in 3, changed in 4, and 2 + 1 is not 4.
  h.extra = [&](context&) { h.at(1)->flags |= kFlagInvisible; };
  h.frame(milliseconds(16));
  h.extra = nullptr;
  h.cards[0].bg = kFadeBlue;
  h.frame(milliseconds(16));
  EXPECT_EQ(h.at(1)->bg, kFadeBlue);
}

TEST(ColorTransition, APaintTwiceInAFrameDoesNotAdvanceTwice) {
  transitionHarness h;
  Color first = fadeToBlue(h, {.Animation = kLinear200}, milliseconds(50));
  node& n = *h.at(1);
  transition* r = currentTransition(*h.rt, n);
  ASSERT_NE(r, nullptr);
  // Painting left the mixed colour in the node, so the view's own value is put back, as if the
  // node were about to be painted again.
  n.bg = kFadeBlue;
  // The clock moves but the frame number does not. If the second call advanced the fade, progress
  // would go from 50 / 200 = 0.25 to 0.75 and the colour would change.
  h.rt->c.now += milliseconds(100);
  animateColors(*h.rt, n, *r);
  EXPECT_EQ(n.bg, first);
  EXPECT_TRUE(r->colorMoving);
}

TEST(ShadowTransition, ListsFadeIndexByIndex) {
  const shadow small{.x = 0, .y = 2, .blur = 4, .color = {0, 0, 0, 255}};
  const shadow big{.x = 0, .y = 4, .blur = 8, .color = {0, 0, 0, 255}};
  const shadow red{.x = 10, .y = 10, .blur = 10, .spread = 2, .color = kFadeRed};
  // Equal to `big` except for the kind, so the second row can only switch because of `inset`.
  const shadow inner{.x = 0, .y = 4, .blur = 8, .color = {0, 0, 0, 255}, .inset = true};
  struct row {
    const char* name;
    std::vector<shadow> from, to, want;  // want: 100 ms into 200 ms linear
  };
  // In the first row the shadow at index 0 goes half-way from y 2 to 4 and from blur 4 to 8,
  // giving 3 and 6. The red one has no partner and starts from a default shadow, so its offset 10
  // shows as 5 and its spread 2 as 1.
  const row rows[] = {
      {"one to two: the second grows from nothing",
       {small},
       {big, red},
       {{.x = 0, .y = 3, .blur = 6, .color = {0, 0, 0, 255}},
        {.x = 5,
         .y = 5,
         .blur = 5,
         .spread = 1,
         .color = mixPremultiplied(/*oklab=*/false, 0.5f, Color{}, kFadeRed)}}},
      {"outer to inner switches at once", {small}, {inner}, {inner}},
  };
  for (const row& r : rows) {
    transitionHarness h;
    h.cards = {{.key = 1, .shadows = r.from, .t = ElementTransition{.Animation = kLinear200}}};
    h.frame(milliseconds(0));
    h.frame(milliseconds(16));
    h.cards[0].shadows = r.to;
    // This frame starts the fade at progress 0; the next one brings it to 100 of 200 ms.
    h.frame(milliseconds(16));
    h.frame(milliseconds(100));
    const std::vector<shadow>& got = h.at(1)->shadows();
    // Stops the test on a different length, since the loop indexes both lists by the size of
    // `got`.
    ASSERT_EQ(got.size(), r.want.size()) << r.name;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_FLOAT_EQ(got[i].x, r.want[i].x) << r.name << " #" << i;
      EXPECT_FLOAT_EQ(got[i].y, r.want[i].y) << r.name << " #" << i;
      EXPECT_FLOAT_EQ(got[i].blur, r.want[i].blur) << r.name << " #" << i;
      EXPECT_FLOAT_EQ(got[i].spread, r.want[i].spread) << r.name << " #" << i;
      EXPECT_EQ(got[i].color, r.want[i].color) << r.name << " #" << i;
      EXPECT_EQ(got[i].inset, r.want[i].inset) << r.name << " #" << i;
    }
  }
}

TEST(ShadowTransition, ARemovedShadowShrinksIntoNothing) {
  const shadow inner{.x = 4, .y = 4, .blur = 8, .spread = -2, .color = kFadeRed, .inset = true};
  std::vector<shadow> out;
  // At 0.75 a quarter of the shadow is left: offset 4 becomes 1, blur 8 becomes 2 and spread -2
  // becomes -0.5. The entry stays in the list although the target is empty.
  mixShadows(out, {inner}, {}, 0.75f, /*oklab=*/false);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0].x, 1);
  EXPECT_FLOAT_EQ(out[0].blur, 2);
  EXPECT_FLOAT_EQ(out[0].spread, -0.5f);
  EXPECT_TRUE(out[0].inset) << "it keeps its kind";
  EXPECT_EQ(out[0].color, mixPremultiplied(/*oklab=*/false, 0.75f, kFadeRed, Color{}));
}

}  // namespace
}  // namespace orvo::ui
