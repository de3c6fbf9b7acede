// The theme and appearance files: what reading them selects, what choosing
// writes or removes, and that a failed move leaves nothing behind.

#include "apps/mac/settings/settings_theme.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {
namespace {

// Runs the theme and appearance loading and choosing against real files reached through pref(),
// then compares the selected value, the file's text and the list that handed() returns. The
// current theme is read and set through free functions rather than the app object, so setup and
// teardown both put it back to 0 and no test starts from another's choice. The preview test uses
// no files: it builds one preview in a headless frame and compares the fills of its nodes in walk
// order.
class ThemeFiles : public testing::appFixture {
 protected:
  void SetUp() override {
    testing::appFixture::SetUp();
    make();
    setCurrentTheme(0);
  }
  void TearDown() override {
    setCurrentTheme(0);
    testing::appFixture::TearDown();
  }
  // Returns a copy taken under mu, so a test can compare sizes or the last entry without holding
  // the lock.
  std::vector<std::string> handed() {
    std::lock_guard lock(mu);
    return sources;
  }
};

TEST_F(ThemeFiles, ReadingTheThemeFileComparesNamesExactly) {
  struct {
    const char* text;
    int want;
  } cases[] = {
      {" indigo \n\n", 1},
      {"Indigo", 0},
      {"mono\n", 4},
      {"", 0},
  };
  for (const auto& c : cases) {
    // No case expects 3, so a result of 0 shows that the load selected the default and did not
    // just leave the old theme.
    setCurrentTheme(3);
    write(pref("theme"), c.text);
    app->loadTheme();
    EXPECT_EQ(currentTheme(), c.want) << c.text;
  }
  // An empty file above selects 0, while a file that is not there leaves the 2 set here.
  setCurrentTheme(2);
  std::filesystem::remove(pref("theme"));
  app->loadTheme();
  EXPECT_EQ(currentTheme(), 2) << "a missing file keeps the theme";
}

TEST_F(ThemeFiles, ChoosingAThemeWritesItsNameEvenForTheDefault) {
  app->setTheme(1);
  EXPECT_EQ(read(pref("theme")), "indigo\n");
  app->setTheme(0);
  EXPECT_EQ(currentTheme(), 0);
  EXPECT_EQ(read(pref("theme")), "warm\n");
}

TEST_F(ThemeFiles, AppearanceReadsOnlyLightOrDarkAndFollowSystemRemovesTheFile) {
  struct {
    const char* text;
    std::string want;
    bool handedOver;
  } cases[] = {
      {"Dark", "system", false},
      {" dark\n", "dark", true},
      {"light", "light", true},
      {"sepia", "system", false},
  };
  for (const auto& c : cases) {
    write(pref("appearance"), c.text);
    // The list keeps growing over the cases, so each one is measured against its own starting
    // size.
    const size_t before = handed().size();
    app->loadAppearance();
    EXPECT_EQ(app->appearance, c.want) << c.text;
    EXPECT_EQ(handed().size(), before + (c.handedOver ? 1 : 0)) << c.text;
  }
  app->setAppearance("dark");
  EXPECT_EQ(read(pref("appearance")), "dark\n");
  app->setAppearance("system");
  EXPECT_EQ(app->appearance, "system");
  EXPECT_EQ(read(pref("appearance")), "<missing>");
  EXPECT_EQ(handed().back(), "system");
}

TEST_F(ThemeFiles, AFailedMoveLeavesNoTemporaryFile) {
  // A folder where the file should be makes the rename fail.
  std::filesystem::create_directories(pref("theme") + "/inside");
  app->setTheme(2);
  EXPECT_EQ(currentTheme(), 2) << "the choice still applies";
  EXPECT_FALSE(std::filesystem::exists(pref("theme") + ".tmp"));
}

class ThemePreviews : public testing::viewFrames {};

TEST_F(ThemePreviews, DrawOnlyInTheGivenPaletteWithFadedBars) {
  const palette& p = themes()[1].dark;
  orvo::ui::node* made = nullptr;
  view = [&](const orvo::ui::Context& ctx) { made = themePreview(ctx, p).node(); };
  frame();
  ASSERT_NE(made, nullptr);
  std::vector<Color> fills;
  walk(made, [&](const orvo::ui::node* n) { fills.push_back(n->bg); });
  // The order is the walk's, and the empty colour in fifth place is a node that has no fill of its
  // own.
  const std::vector<Color> want = {p.ground, p.nav,         at(p.ink3, 60), p.accentSoft, {},
                                   p.card,   at(p.ink, 70), at(p.ink3, 60), p.accent};
  EXPECT_EQ(fills, want);
  EXPECT_EQ(made->Bounds().H, 64);
}

}  // namespace
}  // namespace kuvo::mac
