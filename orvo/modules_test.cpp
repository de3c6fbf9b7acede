// Tests of the shell, screen and theme modules over the test backend.

#include <gtest/gtest.h>

#include "orvo/app_test_support.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/system/screen.h"
#include "orvo/system/shell.h"
#include "orvo/system/theme.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

TEST(Shell, CallsRunOnTheMainThreadAndReturnTheShellsErrors) {
  FrameworkApp t;
  const base::Error refused = base::Error::New("no application for the URL");
  base::Result<void> fromThread;
  base::Result<void> failed;
  t.runWith([&] {
    // From a background task while the main loop keeps turning.
    fromThread =
        t.app().offMain([&] { return t.app().Shell().OpenExternal("https://example.com"); });
    t.app().Shell().ShowItemInFolder("/tmp/a");
    t.backend().shell().openError = refused;
    failed = t.app().Shell().OpenPath("/tmp/b");
  });
  EXPECT_TRUE(fromThread.has_value());
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(base::Is(failed.error(), refused));
  EXPECT_EQ(t.backend().shell().calls,
            (std::vector<std::string>{"open-external https://example.com", "show-item /tmp/a",
                                      "open-path /tmp/b"}));
}

TEST(Shell, AfterTheLoopStoppedNothingIsDone) {
  FrameworkApp t;
  t.runWith([] {});
  EXPECT_TRUE(t.app().Shell().OpenExternal("https://example.com").has_value());
  EXPECT_TRUE(t.backend().shell().calls.empty());
}

TEST(ShellDeathTest, CallsBeforeRunStop) {
  FrameworkApp t;
  EXPECT_DEATH(
      (void)t.app().Shell().OpenExternal("https://example.com"),
      "orvo: Shell.OpenExternal called before App.Run; call it once the application is ready "
      "\\(App.WhenReady\\)");
  EXPECT_DEATH(t.app().Shell().ShowItemInFolder("/"),
               "orvo: Shell.ShowItemInFolder called before App.Run");
  EXPECT_DEATH(t.app().Screen().PrimaryDisplay(),
               "orvo: Screen.PrimaryDisplay called before App.Run");
}

platform::Display display(int64_t id, bool primary) {
  return platform::Display{.ID = id,
                           .Label = "Display " + std::to_string(id),
                           .Bounds = {0, 0, 1512, 982},
                           .WorkArea = {0, 25, 1512, 957},
                           .ScaleFactor = 2,
                           .Internal = id == 1,
                           .Primary = primary};
}

TEST(Screen, PrimaryDisplayFallsBackToTheFirstThenToNone) {
  FrameworkApp t;
  std::vector<Display> all;
  Display marked, unmarked, none;
  t.runWith([&] {
    t.backend().screen().displays = {display(1, false), display(2, true)};
    all = t.app().Screen().Displays();
    marked = t.app().Screen().PrimaryDisplay();
    t.backend().screen().displays = {display(3, false), display(4, false)};
    unmarked = t.app().Screen().PrimaryDisplay();
    t.backend().screen().displays = {};
    none = t.app().Screen().PrimaryDisplay();
  });
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Label, "Display 1");
  EXPECT_EQ(all[0].WorkArea, (Rectangle{0, 25, 1512, 957}));
  EXPECT_DOUBLE_EQ(all[0].ScaleFactor, 2);
  EXPECT_TRUE(all[0].Internal);
  EXPECT_EQ(marked.ID, 2);
  EXPECT_EQ(unmarked.ID, 3);
  EXPECT_EQ(none, Display{});
}

TEST(Screen, DisplayChangesReachTheListeners) {
  FrameworkApp t;
  int changes = 0;
  t.app().Screen().OnDisplaysChanged([&] { ++changes; });
  t.runWith([&] { t.backend().handler()->DisplaysChanged(); });
  EXPECT_EQ(changes, 1);
}

TEST(Theme, TheSourceIsStoredBeforeRunAndAppliedAtStart) {
  FrameworkApp t;
  t.app().Theme().SetSource("");
  EXPECT_EQ(t.app().Theme().Source(), "system");
  t.app().Theme().SetSource("dark");
  EXPECT_TRUE(t.backend().theme().sources.empty());
  EXPECT_TRUE(t.log.empty());
  bool dark = false;
  t.runWith([&] {
    dark = t.app().Theme().IsDark();
    t.log.clear();
    t.app().Theme().SetSource("light");
  });
  EXPECT_TRUE(dark);
  EXPECT_EQ(t.backend().theme().sources, (std::vector<std::string>{"dark", "light"}));
  EXPECT_EQ(t.log[0], "update backgrounds");
  EXPECT_EQ(t.log[1], "content theme changed");
}

TEST(Theme, PreferencesAreCachedUntilTheThemeChanges) {
  FrameworkApp t;
  t.backend().theme().preferences = {
      .Accent = {255, 0, 0, 255}, .ReduceMotion = true, .TextScale = 0};
  ThemePreferences first, second, third;
  std::vector<std::string> order;
  int updates = 0;
  t.app().Theme().OnUpdated([&] {
    ++updates;
    t.log.push_back("theme listeners");
  });
  t.runWith([&] {
    first = t.app().Theme().Preferences();
    second = t.app().Theme().Preferences();
    t.backend().theme().preferences.TextScale = 1.25;
    t.log.clear();
    t.backend().handler()->ThemeChanged();
    order = t.log;
    third = t.app().Theme().Preferences();
  });
  EXPECT_DOUBLE_EQ(first.TextScale, 1);
  EXPECT_TRUE(first.ReduceMotion);
  EXPECT_EQ(first, second);
  EXPECT_DOUBLE_EQ(third.TextScale, 1.25);
  EXPECT_EQ(t.backend().theme().preferenceReads, 2);
  EXPECT_EQ(updates, 1);
  // Drawn windows first, then the module's listeners, then the pages.
  EXPECT_EQ(order, (std::vector<std::string>{"update backgrounds", "content theme changed",
                                             "theme listeners", "send preferences"}));
}

TEST(ThemePreferences, WritesTheAccentAsHexOrNull) {
  ThemePreferences prefs{.Accent = {255, 0, 0, 255}, .HighContrast = true, .TextScale = 1};
  EXPECT_EQ(prefs.MarshalJSON(),
            "{\"accent\":\"#ff0000\",\"reduceMotion\":false,\"reduceTransparency\":false,"
            "\"highContrast\":true,"
            "\"textScale\":1}");
  prefs.Accent.A = 128;
  prefs.TextScale = 1.5;
  EXPECT_NE(prefs.MarshalJSON().find("\"accent\":\"#ff000080\""), std::string::npos);
  EXPECT_NE(prefs.MarshalJSON().find("\"textScale\":1.5"), std::string::npos);
  prefs.Accent.A = 0;
  EXPECT_NE(prefs.MarshalJSON().find("\"accent\":null"), std::string::npos);
}

TEST(ThemePreferences, ReadsWhatItWrites) {
  ThemePreferences prefs{.ReduceMotion = true};
  ASSERT_TRUE(prefs.UnmarshalJSON(R"({"accent":"#0f0","textScale":1.5,"extra":[1]})").has_value());
  EXPECT_EQ(prefs, (ThemePreferences{.Accent = {0, 255, 0, 255}, .TextScale = 1.5}));

  ThemePreferences original{.Accent = {1, 2, 3, 4}, .ReduceTransparency = true, .TextScale = 0.75};
  ThemePreferences copy;
  ASSERT_TRUE(copy.UnmarshalJSON(original.MarshalJSON()).has_value());
  EXPECT_EQ(copy, original);

  ThemePreferences exact;
  ASSERT_TRUE(exact.UnmarshalJSON(R"({"ReduceMotion":true,"accent":null})").has_value());
  EXPECT_FALSE(exact.ReduceMotion);
}

TEST(ThemePreferences, ABadAccentFailsAfterTheOtherFields) {
  ThemePreferences prefs;
  base::Result<void> read =
      prefs.UnmarshalJSON(R"({"accent":"Nope","highContrast":true,"textScale":2})");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().Message(), "orvo: invalid color \"nope\"");
  EXPECT_TRUE(prefs.HighContrast);
  EXPECT_DOUBLE_EQ(prefs.TextScale, 2);
  EXPECT_FALSE(prefs.UnmarshalJSON("{").has_value());
}

}  // namespace
}  // namespace orvo
