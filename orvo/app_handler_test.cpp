/*
 * Feeds backend events to the application's handler and compares what the listeners, module hooks
 * and fake windows recorded, mostly as one ordered log. Tests that need a running loop queue their
 * steps with WhenReady, send the event through Inject and end by stopping the loop or calling
 * Quit, since run blocks until then. The others call the application's handler directly on the
 * test thread, which is the main thread because TestApp makes the backend there.
 */
#include "orvo/app_handler.h"

#include <gtest/gtest.h>

#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::FakeWindow;
using testing::TestApp;
using testing::TestBackend;

// The system side stops the loop after a yes, so the application answers and makes its
// preparations without asking the backend to quit. That is why quitCalls stays 0 although the quit
// goes through.
TEST(AppHandler, ASystemQuitRequestRunsTheChecksAndStopsTheLoopItself) {
  TestApp t;
  t.app().OnBeforeQuit([&](QuitEvent&) { t.log.push_back("before quit"); });
  t.app().WhenReady([&] {
    t.backend().Inject([&] {
      bool allowed = t.backend().handler()->QuitRequested();
      t.log.push_back(allowed ? "allowed" : "refused");
      // A second request while stopping is allowed without asking anyone.
      allowed = t.backend().handler()->QuitRequested();
      t.log.push_back(allowed ? "allowed" : "refused");
      t.backend().StopLoop();  // what the system-side backend then does
    });
  });
  t.run();
  EXPECT_EQ(t.log,
            (std::vector<std::string>{"before quit", "allowed", "allowed", "save window states"}));
  EXPECT_EQ(t.backend().quitCalls(), 0);
  EXPECT_EQ(t.clock().Pending(), 1);  // the forced exit is armed
}

TEST(AppHandler, ASystemQuitRequestVetoedByAWindowIsRefused) {
  TestApp t;
  auto first = std::make_shared<FakeWindow>(FakeWindow{.name = "first"});
  auto refusing = std::make_shared<FakeWindow>(FakeWindow{.name = "second", .refuses = true});
  auto third = std::make_shared<FakeWindow>(FakeWindow{.name = "third"});
  t.windows().open = {first, refusing, third};
  bool allowed = true;
  t.app().WhenReady([&] {
    t.backend().Inject([&] {
      allowed = t.backend().handler()->QuitRequested();
      // The veto must be lifted before Quit. Otherwise the second attempt would be refused too,
      // the loop would not be asked to stop, and run would not return.
      refusing->refuses = false;
      t.app().Quit();
    });
  });
  t.run();
  EXPECT_FALSE(allowed);
  // Just the first two entries are checked, because the later Quit appends its own closings and
  // the window state save.
  EXPECT_EQ(t.log.front(), "first closed");
  EXPECT_EQ(t.log[1], "second refuses");
}

// Each path and each URL fires its own event, so two files and one URL give three entries in the
// order of the calls.
TEST(AppHandler, FilesOpenBeforeURLsOneEventEach) {
  TestApp t;
  std::vector<std::string> opened;
  t.app().OnOpenFile([&](const std::string& path) { opened.push_back("file " + path); });
  t.app().OnOpenURL([&](const std::string& url) { opened.push_back("url " + url); });
  t.app().WhenReady([&] {
    t.backend().Inject([&] {
      // One open request that carries both kinds, as the backend splits it.
      t.backend().handler()->OpenFiles({"/a.txt", "/b.txt"});
      t.backend().handler()->OpenURLs({"kuvo://task/1"});
      t.app().Quit();
    });
  });
  t.run();
  EXPECT_EQ(opened, (std::vector<std::string>{"file /a.txt", "file /b.txt", "url kuvo://task/1"}));
}

TEST(AppHandler, AThemeChangeReachesDrawnWindowsBeforeTheModuleAndPagesAfter) {
  TestApp t;
  t.app().modules().themeChanged = [&] { t.log.push_back("theme module"); };
  t.backend().handler();  // not initialised yet: call the framework's handler directly
  // Four steps in a fixed order: the fake layer's backgrounds and content first, then the module
  // hook, and the preferences sent to pages last.
  t.app().handler().ThemeChanged();
  EXPECT_EQ(t.log, (std::vector<std::string>{"update backgrounds", "content theme changed",
                                             "theme module", "send preferences"}));
}

TEST(AppHandler, ALocaleChangeIsHandledAfterTheCurrentEvent) {
  TestApp t;
  t.app().modules().updateLocale = [&] { t.log.push_back("locale updated"); };
  t.app().WhenReady([&] {
    t.backend().Inject([&] {
      // The handler puts the locale work off to a later pass of the loop, so the entry pushed
      // after this call comes first in the log.
      t.backend().handler()->LocaleChanged();
      t.log.push_back("native event done");
      t.app().Quit();
    });
  });
  t.run();
  EXPECT_EQ(t.log.at(0), "native event done");
  EXPECT_EQ(t.log.at(1), "locale updated");
}

TEST(AppHandler, ActivationEventsReachTheirLists) {
  TestApp t;
  std::vector<std::string> heard;
  t.app().OnActivate(
      [&](bool visible) { heard.push_back(visible ? "activate visible" : "activate"); });
  t.app().OnDidBecomeActive([&] { heard.push_back("active"); });
  t.app().OnDidResignActive([&] { heard.push_back("inactive"); });
  platform::AppHandler& handler = t.app().handler();
  handler.Activated(false);
  handler.DidBecomeActive();
  handler.DidResignActive();
  handler.Activated(true);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"activate", "active", "inactive", "activate visible"}));
}

TEST(AppHandler, ModuleEventsReachTheirHooks) {
  TestApp t;
  std::vector<std::string> heard;
  ModuleHooks& hooks = t.app().modules();
  // FakeWindows reports no focused window, so the hook receives a null pointer and the entry reads
  // "menu 3 no window".
  hooks.menuItemClicked = [&](int id, std::shared_ptr<Window> focused) {
    heard.push_back("menu " + std::to_string(id) + (focused ? " focused" : " no window"));
  };
  hooks.hotkeyPressed = [&](int id) { heard.push_back("hotkey " + std::to_string(id)); };
  hooks.notificationClicked = [&](const std::string& id) { heard.push_back("notification " + id); };
  hooks.displaysChanged = [&] { heard.push_back("displays"); };
  hooks.networkChanged = [&](platform::NetworkStatus s) {
    heard.push_back(s.Online ? "online" : "offline");
  };
  hooks.powerEvent = [&](const std::string& name) { heard.push_back("power " + name); };
  platform::AppHandler& handler = t.app().handler();
  handler.MenuItemClicked(3);
  handler.HotkeyPressed(2);
  handler.NotificationClicked("task:1");
  handler.DisplaysChanged();
  handler.NetworkChanged({.Online = true});
  handler.PowerEvent("suspend");
  EXPECT_EQ(heard, (std::vector<std::string>{"menu 3 no window", "hotkey 2", "notification task:1",
                                             "displays", "online", "power suspend"}));
}

// Two Terminating calls and a direct finish share one finishing step: the quit listener runs once,
// and the loop counts as stopped although Run was not called.
TEST(AppHandler, TerminatingFinishesOnce) {
  TestApp t;
  int quits = 0;
  t.app().OnQuit([&] { ++quits; });
  t.app().handler().Terminating();
  t.app().handler().Terminating();
  t.app().finish();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(t.app().loop().stopped());
}

}  // namespace
}  // namespace orvo
