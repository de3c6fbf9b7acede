// Tooltips on the injected clock: delays and warm-up from the theme, focus
// and presses, Escape, disabled elements and empty texts.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/clock.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/widgets/controls.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Three stacked rows 40 high: two buttons with tooltips, then plain space.
class Tooltips : public apitest::apiFixture {
 protected:
  // Some tests call this again to start a case afresh; the clock isn't reset and runs on. No frame
  // is built here, so that a test can set the theme, texts or disabled flags first.
  void SetUp() override {
    apitest::apiFixture::SetUp();
    rt->clock = &clock;
    view = [this](Context& ctx) {
      if (theme != nullptr) ctx.SetTheme(theme);
      for (int i = 0; i < 2; i++) {
        Element button = ButtonBase(ctx).Height(40).Disabled(disabled[i]).Tooltip(texts[i]);
        ids[i] = button.ID();
        descriptions[i] = button.node()->rare().description;
      }
      Box(ctx).Height(40);
    };
  }
  void move(float y) {
    send(platform::EventPointerMove, y);
    frame();
  }
  // The row is picked by y alone: 5 is the first button, 45 the second and 100 the plain space.
  void send(platform::SurfaceEventKind kind, float y) { pointer(kind, 5, y); }
  void wait(int ms) {
    clock.Advance(milliseconds(ms));
    frame();
  }
  // The element whose tooltip is on screen after the last frame: -1 none,
  // else 0 or 1.
  int shown() {
    // States can outlast their elements, so only those seen in the last frame count. The tooltip's
    // anchor tells which button it belongs to.
    int at = -1;
    for (const auto& [id, st] : rt->states) {
      if (st->role != kRoleTooltip || rt->seenOf(*st) != rt->frame) continue;
      EXPECT_EQ(at, -1) << "one tooltip at most";
      for (int i = 0; i < 2; i++) {
        if (st->anchor == ids[i]) at = i;
      }
    }
    return at;
  }

  base::FakeClock clock;
  const Theme* theme = nullptr;
  std::string texts[2] = {"Save", "Share"};
  bool disabled[2] = {};
  uint64_t ids[2] = {};
  std::string descriptions[2];
};

// The delay is inclusive: 599 ms show nothing, 600 ms do. A negative delay shows the tooltip in
// the very frame of the move.
TEST_F(Tooltips, TheThemeSetsTheDelayAndTheWarmUp) {
  struct Case {
    const char* name;
    int delayMs;  // TooltipDelay; 0 the default
    int waitMs;   // rest before the check
    int shows;
  };
  const Case cases[] = {
      {"default, before the delay", 0, 599, -1},
      {"default, at the delay", 0, 600, 0},
      {"own delay", 300, 300, 0},
      {"own delay, early", 300, 299, -1},
      {"negative: at once", -1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    Theme own = LightTheme();
    own.TooltipDelay = milliseconds(k.delayMs);
    theme = &own;
    frame();
    move(5);
    if (k.waitMs > 0) wait(k.waitMs);
    EXPECT_EQ(shown(), k.shows);
    // Cleared because own ends with this round of the loop, and the view function would use the
    // pointer again.
    theme = nullptr;
  }
}

TEST_F(Tooltips, AWaitingTooltipAsksForAFrameWhenItsDelayEnds) {
  frame();
  // The clock stands still during the move, so this is also the moment the hover begins.
  base::TimePoint rested = clock.Now();
  move(5);
  ASSERT_FALSE(host.afterTimers.empty());
  EXPECT_EQ(host.afterTimers.back(), rested + milliseconds(600));
}

TEST_F(Tooltips, MovingOnWithinTheWarmUpShowsTheNextAtOnce) {
  struct Case {
    const char* name;
    int gapMs;  // time between leaving the first and reaching the second
    int shows;
  };
  const Case cases[] = {
      {"straight across", 0, 1},
      {"within the warm-up", 400, 1},
      {"after the warm-up", 401, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    frame();
    move(5);
    wait(600);
    ASSERT_EQ(shown(), 0);
    if (k.gapMs > 0) {
      // This frame still records the old tooltip as last shown, so the gap is counted from here:
      // 400 ms are within the warm-up, 401 are not.
      move(100);
      EXPECT_EQ(shown(), -1);
      wait(k.gapMs);
    }
    move(45);
    EXPECT_EQ(shown(), k.shows);
  }
}

TEST_F(Tooltips, KeyboardFocusShowsAtOnceAndAClickDoesNot) {
  frame();
  key(platform::KeyTab);
  EXPECT_EQ(shown(), 0) << "Tab shows the tooltip at once";

  SetUp();
  frame();
  move(5);
  send(platform::EventPointerDown, 5);
  send(platform::EventPointerUp, 5);
  frame();
  // Longer than the 600 ms delay, so only the dismissal can keep the tooltip away.
  wait(700);
  EXPECT_EQ(shown(), -1) << "the click dismissed it";
  // A frame with the pointer elsewhere lifts the dismissal; the rest on the button then starts
  // from zero.
  move(100);
  move(5);
  wait(600);
  EXPECT_EQ(shown(), 0) << "back again after leaving";
}

TEST_F(Tooltips, AHeldButtonSuppressesTheTooltip) {
  frame();
  move(5);
  send(platform::EventPointerDown, 5);
  // The press must be seen by a frame while the button is held. Releasing it changes nothing,
  // since the pointer is still on the same element.
  frame();
  wait(700);
  EXPECT_EQ(shown(), -1);
  send(platform::EventPointerUp, 5);
  wait(700);
  EXPECT_EQ(shown(), -1) << "dismissed until the pointer leaves";
}

TEST_F(Tooltips, EscapeHidesItUntilThePointerLeavesAndReturns) {
  frame();
  move(5);
  wait(600);
  ASSERT_EQ(shown(), 0);
  key(platform::KeyEscape);
  EXPECT_EQ(shown(), -1);
  wait(1000);
  EXPECT_EQ(shown(), -1);
  move(100);
  // Well past the warm-up, so the return needs the full 600 ms again.
  wait(1000);
  move(5);
  wait(600);
  EXPECT_EQ(shown(), 0);
}

// The two rows fail at different points: the disabled button is passed over when the hover is
// chosen, while the empty text returns from setTooltip before any tooltip is offered.
TEST_F(Tooltips, DisabledAndEmptyTooltipsShowNothing) {
  disabled[0] = true;
  texts[1] = "";
  frame();
  move(5);
  wait(700);
  EXPECT_EQ(shown(), -1);
  EXPECT_EQ(descriptions[0], "Save") << "a disabled element keeps its text as its description";
  move(45);
  wait(700);
  EXPECT_EQ(shown(), -1);
  EXPECT_EQ(descriptions[1], "");
}

}  // namespace
}  // namespace orvo::ui
