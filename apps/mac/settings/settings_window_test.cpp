// The settings window, its sidebar and the Permissions tab: the tables of
// tabs and permission records, the pane and the window's view in headless
// frames over the real state model, and the windows themselves on the
// framework's test backend.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/permissions.h"
#include "apps/mac/settings/settings_frames_test_support.h"
#include "apps/mac/settings/settings_nav.h"
#include "apps/mac/widgets/view_test_support.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace fs = std::filesystem;

// Checks the tab and permission tables by plain calls, the tabs and the window's view in headless
// frames, and window creation on the test backend. The frame tests set the app's fields directly,
// assign view and call frame(); background work is held in queued, where refreshes can be counted
// without running. The window tests instead replace app->dispatch with one that starts real
// threads, take a hold from the framework for each task and join the threads once runWith has
// returned.
appstate::Privacy record(std::string path, std::map<std::string, std::string> permissions = {}) {
  return {.Responsible = std::move(path), .CheckedAt = 0, .Permissions = std::move(permissions)};
}

TEST(SettingsTabs, ListGroupsAndTitles) {
  using keys = std::vector<std::string>;
  EXPECT_EQ(settingsTabs(false, false),
            (keys{"ais", "skills", "devices", "permissions", "appearance"}));
  EXPECT_EQ(settingsTabs(true, true), (keys{"ais", "skills", "devices", "permissions", "appearance",
                                            "cloud-users", "feedback"}));
  // Without the users tab the gap before Feedback stays: General is group 2.
  EXPECT_NE(settingsTabGroup("appearance"), settingsTabGroup("feedback"));
  EXPECT_EQ(settingsTabGroup("cloud-users"), settingsTabGroup("feedback"));
  EXPECT_EQ(settingsTabGroup("ais"), settingsTabGroup("skills"));
  EXPECT_EQ(settingsTabGroup("devices"), settingsTabGroup("permissions"));
  // One note is kept per language and the two are compared after the loop, so a table that stuck
  // to the first language would fail.
  std::string notes[2];
  int i = 0;
  for (const char* tag : {"en", "zh-Hans"}) {
    locales::ScopedLocale in{tag};
    EXPECT_EQ(settingsTabNames().at("ais"), "AI") << tag;
    notes[i++] = settingsInfos().at("ais").note;
    for (const std::string& key : settingsTabs(true, true)) {
      EXPECT_NE(settingsInfos().at(key).icon, nullptr) << key;
    }
  }
  EXPECT_NE(notes[0], notes[1]) << "the note follows the language";
}

TEST(Permissions, GroupsWordsAndDragPaths) {
  locales::ScopedLocale english{"en"};
  const std::vector<appstate::Privacy> records = {
      record("/opt/a/zezur-core"), record("/usr/bin/other"), record("/opt/b/zezur-core")};
  std::vector<std::string> got;
  for (const appstate::Privacy& r : privacyGroups(records)) got.push_back(r.Responsible);
  EXPECT_EQ(got, (std::vector<std::string>{"/opt/a/zezur-core", "/opt/b/zezur-core", "node"}))
      << "two terminal records in order, no third program, a placeholder for the engine";
  EXPECT_EQ(privacyOwner("/x/node"), "Kuvo");
  EXPECT_EQ(privacyOwner("/x/zezur-core"), "Task sessions");
  EXPECT_EQ(privacyOwner("/x/helper"), "helper");
  EXPECT_EQ(privacyWord("granted"), "Granted");
  EXPECT_EQ(privacyWord("denied"), "Not granted");
  EXPECT_EQ(privacyWord(""), "Unavailable");
  EXPECT_EQ(privacyWord("restricted"), "Unavailable");

  // The process id in the folder name keeps test runs at the same time out of each other's files.
  const fs::path home = fs::temp_directory_path() / ("kuvo-privacy-" + std::to_string(getpid()));
  // One bundle lies inside another, and the expected drag path ends at the inner one, the nearest
  // above the program. A file outside any bundle is its own drag path.
  const fs::path inner = home / "Outer.app/Contents/Helpers/Inner.app/Contents/MacOS";
  fs::create_directories(inner);
  std::ofstream(inner / "node") << "";
  std::ofstream(home / "tool") << "";
  EXPECT_EQ(privacyDragPath((inner / "node").string()),
            (home / "Outer.app/Contents/Helpers/Inner.app").string());
  EXPECT_EQ(privacyDragPath((home / "tool").string()), (home / "tool").string());
  // A relative path and a path that does not exist both give an empty string; missing.app is never
  // created.
  EXPECT_EQ(privacyDragPath("relative/node"), "");
  EXPECT_EQ(privacyDragPath((home / "missing.app/x").string()), "");
  fs::remove_all(home);

  // Both areas end at 900 (25 + 875 and 0 + 900), which gives the same y of 728. The extra point
  // of width in the second would move a centred guide by half a point, and x stays 490.
  EXPECT_EQ(guideOrigin({0, 25, 1440, 875}), std::make_pair(490, 728));
  EXPECT_EQ(guideOrigin({0, 0, 1441, 900}), std::make_pair(490, 728)) << "whole points";
}

// Draws in English in a tall window, 900 by 1400, with dispatched work held back. has() compares
// whole texts, so a word inside a longer sentence does not count as found.
class SettingsFrames : public testing::viewFrames {
 protected:
  void SetUp() override {
    testing::viewFrames::SetUp();
    host.windowSize = {900, 1400, 1};
    holdDispatch();
  }
  bool has(const std::string& text) {
    std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  // As a member it is set before SetUp runs and lasts until the fixture is destroyed, so texts()
  // and the expected strings use the same language.
  locales::ScopedLocale english{"en"};
};

TEST_F(SettingsFrames, AnUnknownStateIsUnavailableWithoutAButtonAndNoRecordIsNotRead) {
  std::vector<appstate::Privacy> records = {record(
      "/opt/zezur-core",
      {{"fullDiskAccess", "granted"}, {"screenRecording", "denied"}, {"accessibility", "odd"}})};
  view = [&](const ui::Context& ctx) { app->permissionsTab(ctx, records); };
  frame();
  EXPECT_TRUE(has("Granted"));
  EXPECT_TRUE(has("Not granted"));
  EXPECT_TRUE(has("Unavailable"));
  EXPECT_TRUE(has(locales::PermissionsOpenSettings()));
  EXPECT_TRUE(has("Kuvo")) << "the engine's section";
  EXPECT_TRUE(has(locales::PermissionsNotRead()));
  // The view captured records by reference, so the next frame draws the changed permissions
  // without a new view. No permission is denied any more, which is what removes the button.
  records[0].Permissions = {{"fullDiskAccess", "odd"}, {"screenRecording", ""}};
  frame();
  EXPECT_TRUE(has("Unavailable"));
  EXPECT_FALSE(has(locales::PermissionsOpenSettings())) << "only a denied one offers it";
}

TEST_F(SettingsFrames, OpeningAgainReturnsToTheAITabAndRefreshesAgain) {
  app->settingsTab = "permissions";
  app->openSettings();
  EXPECT_EQ(app->settingsTab, "ais");
  EXPECT_TRUE(app->settingsOpen);
  EXPECT_TRUE(app->settingsFront);
  // selectSettings queues five refreshes itself and refreshAccounts adds to them; the lower bound
  // leaves room for other work that opening queues.
  EXPECT_GE(queued.size(), 6u) << "team, seat status, seats, standby, pool, accounts";
  // Emptied so that the second count covers only the second opening.
  queued.clear();
  app->settingsTab = "permissions";
  app->openSettings();
  EXPECT_EQ(app->settingsTab, "ais");
  EXPECT_GE(queued.size(), 6u) << "the open-time refreshes run again";
  queued.clear();
}

TEST_F(SettingsFrames, AStaleTabKeyShowsTheAITabWithoutARefresh) {
  app->settingsTab = "cloud-users";  // the engine no longer offers the page
  view = [this](const ui::Context& ctx) { app->settingsPane(ctx, app->state->Snapshot()); };
  frame();
  frame();
  EXPECT_TRUE(has(locales::SettingsNavAiNote())) << "the AI tab's heading";
  // settingsPane draws its first tab for a key it does not find, but leaves the stored key alone.
  // Its index has not changed either, so no refresh is queued.
  EXPECT_EQ(app->settingsTab, "cloud-users");
  EXPECT_TRUE(queued.empty());
  // Picking another tab runs its refresh.
  ui::node* skills = textNode(locales::SkillsTitle());
  ASSERT_NE(skills, nullptr);
  click(skills);
  frame();
  EXPECT_EQ(app->settingsTab, "skills");
  // Exactly one, because the "skills" branch of refreshSettingsTab queues a single task.
  EXPECT_EQ(queued.size(), 1u);
  queued.clear();
}

// A tab opens at its top: the offset the pane was read down to on one tab is
// not carried to the next, nor back to the first when it opens again.
TEST_F(SettingsFrames, EachTabOpensAtItsTop) {
  app->settingsTab = "appearance";
  view = [this](const ui::Context& ctx) {
    // The pane gets a height of only 300, so that the tab's content is longer than it and can
    // scroll at all.
    ui::Column(ctx).Height(300).FillWidth().Children(
        [&] { app->settingsPane(ctx, app->state->Snapshot()); });
  };
  frame();
  frame();
  // Climbs from the note to the nearest ancestor that scrolls vertically and reads its offset. A
  // missing note, scroller or state gives -1, which cannot pass for an offset of 0.
  auto scrolled = [this](const std::string& note) {
    ui::node* n = textNode(note);
    while (n != nullptr && (n->flags & ui::kFlagScrollY) == 0) n = n->parent;
    return n == nullptr || n->st == nullptr ? -1.0 : n->st->scrollY;
  };
  const std::string general = settingsInfos().at("appearance").note;
  ASSERT_EQ(scrolled(general), 0);
  ui::node* pane = textNode(general);
  orvo::platform::SurfaceEvent wheel;
  wheel.Kind = orvo::platform::EventScroll;
  // The event is placed 10 inside the note's bounds, so it lands on something within the scrolling
  // pane.
  wheel.X = pane->Bounds().X + 10;
  wheel.Y = pane->Bounds().Y + 10;
  wheel.DY = 200;
  wheel.Precise = true;
  rt->routeEvent(wheel);
  frame();
  // Without this the loop below would prove nothing, since an offset that never moved is 0 on
  // every tab.
  ASSERT_GT(scrolled(general), 0) << "the General tab is longer than the pane";

  for (const char* key : {"permissions", "appearance"}) {
    SCOPED_TRACE(key);
    click(textNode(settingsTabNames().at(key)));
    frame();
    frame();
    ASSERT_EQ(app->settingsTab, key);
    EXPECT_EQ(scrolled(settingsInfos().at(key).note), 0);
  }
  queued.clear();
}

// No window exists here, so closeSettings takes the path that clears both flags itself, and the
// test can read the result from them.
TEST_F(SettingsFrames, EscapeClosesAnOpenModelMenuFirstThenTheWindow) {
  // The shortcut looks at every entry of modelMenus and not at particular keys, so one open entry
  // is enough.
  app->modelMenus["seat:a"] = true;
  app->settingsOpen = app->settingsFront = true;
  view = [this](const ui::Context& ctx) { app->settingsView(ctx); };
  frame();
  testing::pressKey(*rt, orvo::platform::KeyEscape);
  frame();
  EXPECT_FALSE(app->modelMenus["seat:a"]);
  EXPECT_TRUE(app->settingsOpen);
  testing::pressKey(*rt, orvo::platform::KeyEscape);
  frame();
  EXPECT_FALSE(app->settingsOpen);
  EXPECT_FALSE(app->settingsFront);
}

TEST_F(SettingsFrames, SigningOutShowsTheGateAndAnswersAPendingQuestionNo) {
  std::vector<bool> answers;
  app->asking = question{
      .title = "Remove?", .message = "Remove it?", .yes = "Remove", .answer = [&](bool yes) {
        answers.push_back(yes);
      }};
  app->askingOpen = true;
  app->settingsOpen = app->settingsFront = true;
  view = [this](const ui::Context& ctx) { app->settingsView(ctx); };
  frame();
  EXPECT_TRUE(has("Remove it?")) << "in front, the shared question is drawn here";
  app->settingsFront = false;
  frame();
  EXPECT_FALSE(has("Remove it?")) << "the main window draws it while it is in front";
  EXPECT_TRUE(answers.empty());
  app->cloud = std::make_shared<cloudState>();  // signed out
  frame();
  EXPECT_TRUE(has(locales::CloudIntro()));
  // The answer comes although settingsFront is false at this point: settingsView settles the
  // pending question before it looks at that flag. One entry also shows that the callback ran
  // once.
  EXPECT_EQ(answers, std::vector<bool>{false});
}

class SettingsWindows : public testing::appFixture {
 protected:
  locales::ScopedLocale english{"en"};
  orvo::testing::WindowApp framework;
};

TEST_F(SettingsWindows, TwoQuickOpensMakeOneWindow) {
  make();
  // showSettingsWindow returns at once without this, and no window would be made.
  app->desktop = true;
  // Atomic because window creation is started from several task threads.
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  framework.app().OnWindowCreated([&](const std::shared_ptr<orvo::Window>&) { made++; });
  framework.runWith([&] {
    // Each task gets a thread of its own, so the two opens really compete for settingsMake. The
    // hold is taken before the thread starts and released after the task, so there is no gap in
    // which the run could end with work outstanding.
    app->dispatch = [&](std::function<void()> fn) {
      std::function<void()> release = framework.hold();
      threads.emplace_back([fn = std::move(fn), release] {
        fn();
        release();
      });
    };
    app->openSettings();
    app->openSettings();
  });
  // The count is read only after every task has ended.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(made, 1);
}

TEST_F(SettingsWindows, TheGuideIsReusedForAnotherPermissionAndClosesOnceGranted) {
  const std::string privacy = home + "/privacy";
  // Set before make(), so the state model is built with the test's own folder for permission
  // records.
  tuneDeps = [&](appstate::Deps& d) { d.PrivacyDir = privacy; };
  make();
  app->desktop = true;
  // The program lies inside a bundle, which gives the guide an application to offer for dragging.
  const fs::path program = fs::path(home) / "Kuvo.app/Contents/MacOS/node";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "";
  fs::create_directories(privacy);
  std::vector<std::shared_ptr<orvo::Window>> made;
  std::vector<std::thread> threads;
  framework.app().OnWindowCreated(
      [&](const std::shared_ptr<orvo::Window>& w) { made.push_back(w); });
  // The next step, run on the main thread once a background task ended: the
  // tasks wait on the main thread themselves, so it must not wait for them.
  std::function<void()> next;
  framework.runWith([&] {
    app->dispatch = [&](std::function<void()> fn) {
      std::function<void()> release = framework.hold();
      threads.emplace_back([&, fn = std::move(fn), release] {
        fn();
        orvo::App().post([&, release] {
          // next is emptied before the step runs, so the step can store its successor; calling it
          // in place would overwrite the function while it was executing.
          if (next) std::exchange(next, nullptr)();
          // Released after the step, so a further task started by the step takes its own hold
          // while this one still stands.
          release();
        });
      });
    };
    // The first step runs once the first guide's task has ended. It stores the second step before
    // asking for the other permission, so that the second task finds it waiting.
    next = [&] {
      ASSERT_EQ(made.size(), 1u);
      EXPECT_TRUE(made[0]->IsPanel());
      next = [&] {
        EXPECT_EQ(made.size(), 1u) << "the open guide is reused";
        EXPECT_EQ(app->grant.key, "accessibility");
        // The next read says granted: the guide's next frame closes it.
        std::ofstream(privacy + "/node.json")
            << R"({"responsible":")" << program.string()
            << R"(","checkedAt":1,"permissions":{"accessibility":"granted"}})";
        app->state->RefreshPrivacy();
        // The guide's view is drawn in a separate headless frame, so the moment at which it sees
        // the new record is under the test's control.
        testing::settingsFrames guideFrame(
            [this](const ui::Context& ctx) { app->privacyGuideView(ctx); });
        guideFrame.frame();
        // Either state counts as closed, so the test does not depend on whether the panel is
        // destroyed or hidden.
        EXPECT_TRUE(made[0]->IsDestroyed() || !made[0]->IsVisible()) << "closed";
        EXPECT_TRUE(guideFrame.drew(locales::PermissionsDrop("Accessibility")));
      };
      app->showPrivacyGuide(program.string(), "accessibility", "");
    };
    app->showPrivacyGuide(program.string(), "screenRecording", "");
  });
  for (std::thread& t : threads) t.join();
}

}  // namespace
}  // namespace kuvo::mac
