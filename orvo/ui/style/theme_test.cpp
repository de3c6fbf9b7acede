/*
 * Tests themes at two levels. The plain tests compare whole Theme values after follow and check
 * the derived defaults. The fixture tests run frames through a window and look at what the pass,
 * the root node and the paint look received. In those, the view runs inside frame(), so
 * expectations within it hold for that pass, while those after frame() see what the engine kept.
 */
#include "orvo/ui/style/theme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(Theme, FollowingTheSystemPreferences) {
  struct Case {
    const char* name;
    Theme base;
    Preferences prefs;
    Theme want;
  };
  auto light = LightTheme();
  auto dark = DarkTheme();
  std::vector<Case> cases;
  cases.push_back({"nothing asked", light, {}, light});
  {
    Preferences p;
    // Alpha 0 reads as no accent, so the theme must come back unchanged whatever the other
    // channels hold.
    p.Accent = RGBA(250, 204, 21, 0);
    cases.push_back({"transparent accent", light, p, light});
  }
  {
    Preferences p;
    // The low alpha must not leak through: Accent becomes opaque, and the derived alphas start
    // from 255, not 40.
    p.Accent = RGBA(250, 204, 21, 40);
    Theme want = light;
    want.Accent = RGBA(250, 204, 21, 255);
    want.AccentHover = want.Accent.Mix(RGBA(0, 0, 0, 255), 0.12f);
    want.AccentPressed = want.Accent.Mix(RGBA(0, 0, 0, 255), 0.25f);
    // A quarter of 255 rounds to 64; below, 0.55 of 255 rounds to 140.
    want.Selection = RGBA(250, 204, 21, 64);
    want.Focus = RGBA(250, 204, 21, 140);
    want.AccentText = Hex("#18181b");  // a light accent gets dark text
    cases.push_back({"light accent on the light theme", light, p, want});
  }
  {
    Preferences p;
    p.Accent = RGBA(37, 99, 235, 255);
    Theme want = dark;
    want.Accent = p.Accent;
    want.AccentHover = p.Accent.Mix(RGBA(255, 255, 255, 255), 0.2f);
    want.AccentPressed = p.Accent.Mix(RGBA(0, 0, 0, 255), 0.15f);
    want.Selection = RGBA(37, 99, 235, 102);
    Color focus = p.Accent.Mix(RGBA(255, 255, 255, 255), 0.2f);
    // 0.6 of 255 is 153; the mix with white comes first and leaves the colour opaque.
    focus.A = 153;
    want.Focus = focus;
    want.AccentText = RGBA(255, 255, 255, 255);
    cases.push_back({"dark accent on the dark theme", dark, p, want});
  }
  {
    Preferences p;
    p.HighContrast = true;
    Theme want = light;
    want.Border = light.Border.Mix(light.Text, 0.45f);
    want.TextMuted = light.TextMuted.Mix(light.Text, 0.4f);
    // The same blue as the light theme's focus colour, with its alpha of 140 raised to 255.
    want.Focus = Hex("#2563eb");
    want.Scrollbar = RGBA(0, 0, 0, 131);
    cases.push_back({"high contrast", light, p, want});
  }
  {
    Preferences p;
    p.TextScale = 1.25f;
    Theme want = light;
    // 13 * 1.25.
    want.FontSize = 16.25f;
    cases.push_back({"text scale", light, p, want});
    p.TextScale = 1;
    cases.push_back({"text scale 1", light, p, light});
    // Scales of zero or below are ignored rather than shrinking the text to nothing.
    p.TextScale = -1;
    cases.push_back({"negative text scale", light, p, light});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, because follow changes the theme in place.
    Theme t = c.base;
    t.follow(c.prefs);
    EXPECT_EQ(t, c.want);
  }
}

TEST(Theme, DerivedValues) {
  Theme t;
  // Spacing is 0 here, so the unit falls back to 4 and two units make 8.
  EXPECT_EQ(t.Space(2), 8);
  t.FontSize = -1;
  EXPECT_EQ(t.Rem(1), 13);
  EXPECT_EQ(t.focusRingWidth(), 2);
  EXPECT_EQ(t.scrollbarWidth(), 6);

  Theme light = LightTheme();
  // Light accent text is white, and mixing it 55% towards black leaves 115 in each channel.
  EXPECT_EQ(light.inactiveAccent(), RGBA(115, 115, 115, 255));
  light.InactiveAccent = RGBA(1, 2, 3, 255);
  EXPECT_EQ(light.inactiveAccent(), RGBA(1, 2, 3, 255));

  Theme inv = LightTheme();
  EXPECT_EQ(inv.inverse(), std::make_pair(inv.Text, inv.Background));
  inv.Inverse = RGBA(9, 9, 9, 255);
  // Only Inverse was set, so the text half still falls back to Background.
  EXPECT_EQ(inv.inverse(), std::make_pair(RGBA(9, 9, 9, 255), inv.Background));

  struct Delay {
    nanoseconds set, delay, warm;
  };
  // Covers the three branches: 0 takes the defaults, a positive delay gets a warm period of two
  // thirds, and a negative one turns both off.
  for (Delay d : {Delay{nanoseconds(0), milliseconds(600), milliseconds(400)},
                  Delay{milliseconds(300), milliseconds(300), milliseconds(200)},
                  Delay{nanoseconds(-1), nanoseconds(0), nanoseconds(0)}}) {
    Theme tip;
    tip.TooltipDelay = d.set;
    EXPECT_EQ(tip.tooltipDelay(), std::make_pair(d.delay, d.warm));
  }
}

class ThemeOfAPass : public apitest::apiFixture {};

TEST_F(ThemeOfAPass, TheAppearanceChoosesAndTheRootTakesIt) {
  host.dark = true;
  view = [](Context& ctx) {
    EXPECT_TRUE(ctx.Theme().Dark);
    EXPECT_EQ(ctx.Theme().Background, Hex("#18181b"));
    EXPECT_EQ(ctx.Root().node()->ts.size, 13);
    EXPECT_EQ(ctx.Root().node()->ts.lang, "en");
  };
  frame();
}

TEST_F(ThemeOfAPass, SetThemeChangesTheWindowAndTheRoot) {
  Theme mine = DarkTheme();
  mine.Background = RGBA(1, 2, 3, 255);
  mine.FontSize = 20;
  int pass = 0;
  view = [&](Context& ctx) {
    pass++;
    if (pass == 1) {
      EXPECT_FALSE(ctx.Theme().Dark);
      // A null theme leaves the light one chosen for this window in place.
      ctx.SetTheme(nullptr);
      EXPECT_FALSE(ctx.Theme().Dark);
      EXPECT_FALSE(ctx.Dark());
      ctx.SetTheme(&mine);
      EXPECT_EQ(ctx.Theme(), mine);
      EXPECT_TRUE(ctx.Dark()) << "the pass's own theme, as Theme gives it";
      // The root was made before the view ran, so SetTheme has to update it within the same pass.
      EXPECT_EQ(ctx.Root().node()->bg, RGBA(1, 2, 3, 255));
      EXPECT_EQ(ctx.Root().node()->ts.size, 20);
      return;
    }
    // The second pass sets nothing, so this theme can only have come from the first.
    EXPECT_EQ(ctx.Theme(), mine) << "kept for the next frames";
  };
  frame();
  frame();
  EXPECT_EQ(pass, 2);
}

// A view that installs its own theme built on the window's, as the
// application's palettes are, turns dark with the appearance.
TEST_F(ThemeOfAPass, AViewsOwnThemeFollowsTheAppearanceThroughTheBuiltInOne) {
  std::vector<bool> dark;
  view = [&](Context& ctx) {
    Theme mine = ctx.Theme();
    dark.push_back(mine.Dark);
    mine.Background = mine.Dark ? RGBA(26, 21, 18, 255) : RGBA(250, 246, 240, 255);
    ctx.SetTheme(&mine);
  };
  frame();
  frame();
  // Changing the host alone does nothing yet: the third frame still builds light, and dark arrives
  // with the fourth, after themeChanged.
  host.dark = true;
  frame();
  rt->themeChanged();
  frame();
  frame();
  EXPECT_EQ(dark, (std::vector<bool>{false, false, false, true, true}))
      << "the appearance is asked again only on a theme change";
  EXPECT_EQ(rt->c.root->bg, RGBA(26, 21, 18, 255));
}

// Readers that keep a copy of the pass's theme trust its version: it stays
// while frames set the same theme again and moves when one sets another.
TEST_F(ThemeOfAPass, ItsVersionMovesOnlyWhenItChanges) {
  Color background = RGBA(250, 246, 240, 255);
  view = [&](Context& ctx) {
    Theme mine = LightTheme();
    mine.Background = background;
    ctx.SetTheme(&mine);
  };
  frame();
  // Taken after the first frame, which itself may move the version by installing the view's theme.
  const uint64_t first = rt->passThemeVersion;
  frame();
  frame();
  EXPECT_EQ(rt->passThemeVersion, first);
  // The view captures this by reference, so the next frame builds a different theme and the
  // version must rise.
  background = RGBA(26, 21, 18, 255);
  frame();
  EXPECT_GT(rt->passThemeVersion, first);
  EXPECT_EQ(rt->passTheme.Background, background);
  const uint64_t second = rt->passThemeVersion;
  frame();
  EXPECT_EQ(rt->passThemeVersion, second);
}

TEST_F(ThemeOfAPass, PaintingDrawsWithTheWindowsTheme) {
  Theme mine = LightTheme();
  mine.Focus = RGBA(10, 20, 30, 255);
  mine.FocusRingOffset = 3;
  mine.Scrollbar = RGBA(40, 50, 60, 128);
  mine.ScrollbarWidth = 9;
  mine.Selection = RGBA(70, 80, 90, 255);
  view = [&](Context& ctx) { ctx.SetTheme(&mine); };
  frame();
  const paintTheme& look = rt->paintLook;
  EXPECT_EQ(look.Focus, mine.Focus);
  EXPECT_EQ(look.FocusRingOffset, 3);
  EXPECT_EQ(look.Scrollbar, mine.Scrollbar);
  EXPECT_EQ(look.scrollbarWidth(), 9);
  EXPECT_EQ(look.Selection, mine.Selection);
}

// Counts how often the host is asked: a plain rebuild must reuse the cached answer, and only
// themeChanged may ask again.
TEST_F(ThemeOfAPass, PreferencesAreCachedUntilTheThemeChanges) {
  struct prefsHost : frametest::recordingHost {
    platform::Preferences preferences() override {
      asked++;
      platform::Preferences p;
      p.TextScale = scale;
      return p;
    }
    int asked = 0;
    // 0 stands for a system that gives no scale; the view below must still read a scale above 0,
    // as fromPlatform turns it into 1.
    double scale = 0;
  } prefs;
  std::unique_ptr<engine> window = frametest::testRuntime(
      [&](context& c) {
        Context ctx = makeContext(&c);
        EXPECT_GT(ctx.Preferences().TextScale, 0);
      },
      prefs);
  window->runFrame();
  window->changed();
  window->runFrame();
  EXPECT_EQ(prefs.asked, 1);
  prefs.scale = 2;
  window->themeChanged();
  window->runFrame();
  EXPECT_EQ(prefs.asked, 2);
  // The default size of 13 at the new scale of 2.
  EXPECT_EQ(window->passTheme.FontSize, 26);
  window->close();
}

}  // namespace
}  // namespace orvo::ui
