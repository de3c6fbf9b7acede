// The side pane: its preference file, the toggles, what it draws and when,
// and the pure rules of the work area and the widening.

#include "apps/mac/plugins/side_pane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// A page that notes what it was told, in order.
class notingPage final : public features::Page {
 public:
  explicit notingPage(std::vector<std::string>* calls) : calls_(calls) {}
  void Hidden() override { calls_->push_back("hidden"); }
  void Shown() override { calls_->push_back("shown"); }
  void View(ui::Context& ctx, features::Colors) override {
    ui::Text(ctx, "page body");
    calls_->push_back("view");
  }

 private:
  // Borrowed from the fixture, and shared by the pages it makes, so the order of calls across
  // different pages can be checked in one list.
  std::vector<std::string>* calls_;
};

class SidePane : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    // Wide enough for the pane to sit beside the page: with a navigation of 320, 1400 leaves 660,
    // above the 580 needed, so no widening is queued.
    host.windowSize = {1400, 800, 1};
    auto feature = [this](std::string name, bool rightPane, bool page) {
      features::Feature f;
      f.Name = std::move(name);
      f.Title = [] { return std::string("Practice"); };
      f.RightPane = rightPane;
      if (page) {
        f.New = [this](features::Context) { return std::make_shared<notingPage>(&calls); };
      }
      return f;
    };
    // One feature without the right-pane flag, one without a factory, and two that are usable. The
    // unusable ones come first, so the menu test proves that they are skipped.
    app->featureList = {feature("plain", false, true), feature("bare", true, false),
                        feature("practice", true, true), feature("second", true, true)};
    app->names = {"plain", "bare", "practice", "second"};
    view = [this](const ui::Context& ctx) { app->sidePane(ctx); };
  }

  locales::ScopedLocale english{"en"};
  std::vector<std::string> calls;
};

TEST_F(SidePane, TheFileOpensOnlyAUsableFeatureAndStaysUntilTheNextToggle) {
  ASSERT_EQ(app->sidePaneFile, pref("side-pane"));
  struct {
    const char* file;
    const char* side;
  } cases[] = {
      {"practice\n", "practice"},
      {"  second \n", "second"},
      {"unknown\n", ""},
      {"plain\n", ""},
      {"bare\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // loadSidePane puts back the former value when it rejects a name, so a name left from the case
    // before would survive and hide the result.
    app->side.clear();
    write(app->sidePaneFile, c.file);
    app->loadSidePane();
    EXPECT_EQ(app->side, c.side);
    EXPECT_EQ(read(app->sidePaneFile), c.file) << "loading never rewrites the file";
  }
  // Not enabled: loaded all the same, but drawn nowhere.
  app->names = {"plain"};
  write(app->sidePaneFile, "practice\n");
  app->loadSidePane();
  EXPECT_EQ(app->side, "practice");
  frame();
  EXPECT_EQ(textNode("Practice"), nullptr);
  // An empty list shows that the page was not even told it was shown: sidePane stops at the
  // enabled check before it makes a page.
  EXPECT_TRUE(calls.empty());
}

TEST_F(SidePane, TogglingOpensSwitchesAndClosesAndKeepsTheFile) {
  app->toggleSide("practice");
  EXPECT_EQ(app->side, "practice");
  EXPECT_EQ(read(app->sidePaneFile), "practice\n");
  // Two frames tell the two calls apart: Shown comes once per opening, View once per frame.
  frame();
  frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"shown", "view", "view"}));
  EXPECT_TRUE(app->sideShowing);
  calls.clear();
  app->toggleSide("second");
  // Hidden is sent by the toggle itself, without waiting for a frame. The new page has no calls
  // yet, because it is first made when the pane is drawn.
  EXPECT_EQ(calls, std::vector<std::string>{"hidden"});
  EXPECT_EQ(read(app->sidePaneFile), "second\n");
  app->toggleSide("second");
  EXPECT_EQ(app->side, "");
  EXPECT_EQ(read(app->sidePaneFile), "<missing>");
}

TEST_F(SidePane, TheHeaderNamesThePageAndItsCloseButtonClosesIt) {
  app->toggleSide("practice");
  frame();
  ui::node* close = textNode("Close");
  ASSERT_NE(close, nullptr);
  ASSERT_NE(textNode("Practice"), nullptr);
  ASSERT_NE(textNode("page body"), nullptr);
  // The click takes effect in the next frame, which builds the header, sees the click and leaves
  // out the page. That is why the list below holds one view and not two.
  click(close);
  frame();
  EXPECT_EQ(app->side, "");
  EXPECT_EQ(textNode("page body"), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"shown", "view", "hidden"}));
  EXPECT_EQ(read(app->sidePaneFile), "<missing>");
}

TEST_F(SidePane, TheMenuItemTogglesTheFirstEnabledRightPaneFeature) {
  struct {
    std::vector<std::string> enabled;
    const char* side;
  } cases[] = {
      {{"plain", "bare", "practice", "second"}, "practice"},
      {{"second"}, "second"},
      {{"plain", "bare"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // The last two cases open nothing, so without this the "second" of the case before them would
    // still be there and fail them.
    app->side.clear();
    app->names = c.enabled;
    app->toggleRightPane();
    EXPECT_EQ(app->side, c.side) << c.enabled.size();
  }
}

TEST(SidePaneRules, TheWorkAreaIsTheDisplayHoldingMostOfTheWindow) {
  std::vector<orvo::Display> two = {
      {.ID = 1, .WorkArea = {0, 25, 1440, 875}},
      {.ID = 2, .WorkArea = {1440, 0, 1920, 1080}},
  };
  // The second window spans x 1300 to 2100: 140 of its width lie on the first display and 660 on
  // the second, so the second wins although the window starts on the first.
  struct {
    orvo::Rectangle window;
    std::vector<orvo::Display> displays;
    orvo::Rectangle work;
  } cases[] = {
      {{100, 100, 800, 600}, two, {0, 25, 1440, 875}},
      {{1300, 100, 800, 600}, two, {1440, 0, 1920, 1080}},
      {{-5000, -5000, 100, 100}, two, {0, 25, 1440, 875}},  // meets none: the first
      {{1040, 100, 800, 600}, two, {0, 25, 1440, 875}},     // 400 on each: the first
      {{100, 100, 800, 600}, {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(workAreaIn(c.displays, c.window), c.work) << c.window.X;
}

TEST(SidePaneRules, TheWindowGrowsByTheRoomThePaneNeeds) {
  // A work area of zero width stands for no known display: the window then grows in place, neither
  // capped nor moved.
  const orvo::Rectangle none{};
  const orvo::Rectangle work{0, 25, 1440, 875};
  // With a navigation of 400 the content needs 1400, hence 300 more. An outer width of 1300 around
  // content of 1000 asks for 1620, is capped at 1440 and moves to x 0. In the last case 20 are
  // lacking, but the window already fills the work area, so there is nothing to change.
  struct {
    orvo::Rectangle outer;
    int content;
    float navW;
    orvo::Rectangle workArea;
    std::optional<orvo::Rectangle> wider;
  } cases[] = {
      {{10, 30, 1100, 700}, 1100, 320, none, orvo::Rectangle{10, 30, 1320, 700}},
      {{10, 30, 1100, 700}, 1100, 0, none, orvo::Rectangle{10, 30, 1320, 700}},
      {{10, 30, 1320, 700}, 1320, 320, none, std::nullopt},
      {{10, 30, 1400, 700}, 1400, 320, none, std::nullopt},
      {{10, 30, 1100, 700}, 1100, 400, none, orvo::Rectangle{10, 30, 1400, 700}},
      {{300, 30, 1100, 700}, 1100, 320, work, orvo::Rectangle{120, 30, 1320, 700}},
      {{300, 30, 1300, 700}, 1000, 320, work, orvo::Rectangle{0, 30, 1440, 700}},
      {{0, 30, 1440, 700}, 1300, 320, work, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sideWidenedBounds(c.outer, c.content, c.navW, c.workArea), c.wider)
        << c.outer.X << " " << c.content << " " << c.navW;
  }
  // Both sides of the limit: 1319 leaves 579 for the page and 1320 exactly 580, which is enough. A
  // navigation of 0 must give the same answer as 320.
  EXPECT_TRUE(sideFloats(1319, 320));
  EXPECT_FALSE(sideFloats(1320, 320));
  EXPECT_FALSE(sideFloats(1320, 0));
}

}  // namespace
}  // namespace kuvo::mac
