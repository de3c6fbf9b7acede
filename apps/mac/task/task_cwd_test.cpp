// The task's folder chip: when it offers a menu, what choosing a folder
// sends, and which folders it lists.

#include "apps/mac/task/task_cwd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"

namespace kuvo::mac {
namespace {

// A task that meets each condition for the menu, so a case can break one at a time. Dir is the
// text on the chip; Cwd is what a move is compared with.
zibapi::Task folderTask() {
  zibapi::Task t;
  t.ID = 7;
  t.Status = "running";
  t.Dir = "/w/app";
  t.Cwd = "/w/app";
  return t;
}

class FolderChip : public testing::taskViews {};

TEST_F(FolderChip, MenuOnlyForALocalLiveTaskWithAFolder) {
  struct chipCase {
    const char* name;
    // Applied to a fresh task per case, so changes do not add up.
    std::function<void(zibapi::Task&)> change;
    bool menu;
  };
  std::vector<chipCase> cases{
      {"running here", [](zibapi::Task&) {}, true},
      {"closed", [](zibapi::Task& t) { t.Status = "closed"; }, false},
      {"on another machine", [](zibapi::Task& t) { t.Machine = "studio"; }, false},
      {"without a working folder", [](zibapi::Task& t) { t.Cwd.clear(); }, false},
  };
  appstate::Snapshot snap;
  for (const chipCase& c : cases) {
    zibapi::Task task = folderTask();
    c.change(task);
    view = [&](const orvo::ui::Context& ctx) { app->taskDirChip(ctx, task, snap); };
    frame();
    EXPECT_TRUE(shows("/w/app")) << c.name;
    // The chevron is what tells a chip with a menu from a fixed one; the folder's name shows in
    // both.
    EXPECT_EQ(shows("⌄"), c.menu) << c.name;
  }
}

TEST_F(FolderChip, ChoosingAFolderSendsTheMove) {
  zibapi::Task task = folderTask();
  app->moveTaskTo(task, "/w/app");
  EXPECT_EQ(engine->seen(), std::vector<std::string>{}) << "its own folder changes nothing";
  app->moveTaskTo(task, "/w/other");
  // The same call as the first one, but now the folder counts as detected, so it must reach the
  // engine.
  task.CwdAuto = "/w/app";
  app->moveTaskTo(task, "/w/app");
  EXPECT_EQ(engine->seen(), (std::vector<std::string>{"move 7 /w/other", "move 7 /w/app"}))
      << "a detected folder is confirmed although it does not change";

  appstate::Snapshot snap;
  // The two lists overlap: /w/docs is in both, and /w/app, the task's own, is in both as well.
  // Merged, they leave /w/lib, /w/docs and /w/new.
  snap.TaskDirs = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"/w/app", "/w/lib", "/w/docs"});
  app->recentDirs = {"/w/docs", "/w/app", "/w/new"};
  view = [&](const orvo::ui::Context& ctx) { app->taskDirChip(ctx, task, snap); };
  frame();
  EXPECT_TRUE(shows("/w/app · Detected"));
  press("/w/app · Detected");
  frame();
  // The menu's rows exist only after a frame drawn with the menu open.
  press("/w/lib");
  EXPECT_EQ(engine->count("move 7 /w/lib"), 1);
  EXPECT_EQ(otherDirs(task, *snap.TaskDirs, app->recentDirs),
            (std::vector<std::string>{"/w/lib", "/w/docs", "/w/new"}))
      << "the current folder is never listed under Recent";
}

}  // namespace
}  // namespace kuvo::mac
