// Tests of the tray module over the test backend's status-bar items.

#include "orvo/menus/tray.h"

#include <gtest/gtest.h>

#include "base/go.h"
#include "orvo/app_test_support.h"
#include "orvo/menus/menu.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

TEST(Tray, MakingSetsOnlyTheGivenValuesInOrderAndListenersHearTheItem) {
  FrameworkApp t;
  std::vector<std::string> heard;
  std::vector<std::string> calls;
  t.runWith([&] {
    // ID and Title are left out, so the recorded calls hold no entry for them from the making.
    base::Result<std::shared_ptr<Tray>> tray = NewTray(
        {.Icon = {1, 2, 3},
         .IconIsTemplate = true,
         .ToolTip = "Kuvo",
         .Menu = NewMenu({NewMenuItem({.Label = "Open"}), NewMenuItem({.Label = "Quit"})})});
    ASSERT_TRUE(tray.has_value()) << tray.error().Message();
    // Adding the one click listener records "activatable" and stop() records "not activatable";
    // the two listeners after it record nothing.
    Unsubscribe stop = (*tray)->OnClick([&] { heard.push_back("click"); });
    (*tray)->OnRightClick([&] { heard.push_back("right"); });
    (*tray)->OnAppearanceChange([&] { heard.push_back("appearance"); });
    // The events are raised on the handler directly, in place of a real status-bar item.
    platform::TrayHandler& h = t.backend().trays().at(0)->handler();
    h.Clicked();
    h.RightClicked();
    h.AppearanceChanged();
    stop();
    // No listener is left for this click, so heard holds "click" once.
    h.Clicked();
    (*tray)->SetTitle("3");
    (*tray)->PopUpMenu();
    (*tray)->SetMenu(nullptr);
    (*tray)->PopUpMenu();
    // Copied before the tray goes out of scope, because its destructor posts a removal that would
    // reach the same item.
    calls = t.backend().trays().at(0)->calls;
  });
  EXPECT_EQ(heard, (std::vector<std::string>{"click", "right", "appearance"}));
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "image 3 bytes template", "tooltip Kuvo", "menu 2 items", "activatable",
                       "not activatable", "title 3", "popup 2 items", "menu none", "popup none"}));
}

TEST(Tray, BackendFailuresReachTheCaller) {
  FrameworkApp t;
  base::Result<std::shared_ptr<Tray>> refused;
  base::Result<void> badIcon;
  t.runWith([&] {
    // Makes the backend refuse the item; it is unset again before the second tray is made.
    t.backend().trayError = base::Errorf("no status bar");
    refused = NewTray({.Title = "never"});
    t.backend().trayError = base::Error();
    base::Result<std::shared_ptr<Tray>> tray = NewTray({});
    ASSERT_TRUE(tray.has_value());
    // Without an icon in its options NewTray does not call SetImage, so SetIcon is the call that
    // meets this error.
    t.backend().trays().at(0)->imageError = base::Errorf("orvo: invalid image data");
    badIcon = (*tray)->SetIcon({1}, /*isTemplate=*/false);
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Message(), "no status bar");
  ASSERT_FALSE(badIcon.has_value());
  EXPECT_EQ(badIcon.error().Message(), "orvo: invalid image data");
}

TEST(Tray, ADestroyedTrayAnswersZeroAndFalseAndCallsNothing) {
  FrameworkApp t;
  std::vector<std::string> calls;
  // These starting values differ from the expected answers, so a call that assigned nothing would
  // be noticed.
  Rectangle bounds{.X = 1};
  bool dark = true;
  base::Result<void> icon = base::Fail(base::Errorf("not run"));
  t.runWith([&] {
    base::Result<std::shared_ptr<Tray>> tray = NewTray({});
    ASSERT_TRUE(tray.has_value());
    // The item itself would answer with this rectangle and dark, so zero and false show that it
    // was not asked.
    t.backend().trays().at(0)->bounds = {.X = 10, .Y = 0, .Width = 30, .Height = 22};
    t.backend().trays().at(0)->dark = true;
    (*tray)->Destroy();
    (*tray)->Destroy();
    bounds = (*tray)->Bounds();
    dark = (*tray)->Dark();
    (*tray)->SetTitle("3");
    icon = (*tray)->SetIcon({1}, /*isTemplate=*/true);
    calls = t.backend().trays().at(0)->calls;
  });
  EXPECT_EQ(bounds, Rectangle{});
  EXPECT_FALSE(dark);
  EXPECT_TRUE(icon.has_value());
  // The second Destroy, SetTitle and SetIcon leave no record, nor does the tray's destructor.
  EXPECT_EQ(calls, (std::vector<std::string>{"destroy"}));
}

TEST(Tray, MakingFromABackgroundTaskWaitsUntilTheApplicationIsReady) {
  FrameworkApp t;
  using made = std::pair<std::shared_ptr<Tray>, bool>;
  Completion<made> done;
  // Started before the run, so that NewTray finds the application not ready and has to wait.
  base::Go([&t, done] {
    base::Result<std::shared_ptr<Tray>> tray = NewTray({.Title = "1"});
    // Read right after NewTray returns, to show that the application was ready by then.
    bool ready = t.app().IsReady();
    t.app().deliver(done, made(std::move(tray).value_or(nullptr), ready));
  });
  made answer;
  // The main thread must go on running posted work while it awaits, because NewTray needs it to
  // make the item.
  t.runWith([&] { answer = t.app().await(done); });
  EXPECT_NE(answer.first, nullptr);
  EXPECT_TRUE(answer.second);
  ASSERT_EQ(t.backend().trays().size(), 1u);
  // With no ID or icon given, the title is the first value set.
  EXPECT_EQ(t.backend().trays()[0]->calls.at(0), "title 1");
}

TEST(TrayDeathTest, MakingOnTheMainThreadBeforeReadyStops) {
  // The application exists but is not running, and the test is on its main thread, so NewTray
  // stops the program instead of waiting.
  FrameworkApp t;
  EXPECT_DEATH((void)NewTray({}),
               "orvo: NewTray called before the application is ready; create trays in "
               "App.WhenReady");
}

}  // namespace
}  // namespace orvo
