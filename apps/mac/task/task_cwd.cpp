/*
 * Shortens folder paths, keeps the recent ones and runs the folder chip with its menu. A choice
 * from the menu's lists goes straight to moveTaskTo, which closes the menu and sends the move;
 * "choose folder" first goes through the system dialog and comes back through a callback, which
 * also remembers the folder. Only folders picked in that dialog enter recentDirs. The request and
 * the dialog are both handed to run, and the dialog's result returns through uiUpdate.
 */
#include "apps/mac/task/task_cwd.h"

#include <algorithm>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/chips.h"
#include "base/user_dirs.h"
#include "orvo/app.h"
#include "orvo/system/dialog.h"

namespace kuvo::mac {

namespace {

// Counts the folder just chosen too, so at most five older ones are kept.
constexpr size_t kRecentDirs = 6;

}  // namespace

std::string shortPath(std::string_view path) {
  base::Result<std::string> home = base::UserHomeDir();
  if (!home || home->empty()) return std::string(path);
  if (path == *home) return "~";
  // A sibling whose name merely begins with the home folder's stays whole.
  if (path.starts_with(*home) && path.size() > home->size() && path[home->size()] == '/') {
    // The one extra character skips the slash: with the home folder /Users/ana, /Users/ana/src
    // becomes "~/" and "src".
    return "~/" + std::string(path.substr(home->size() + 1));
  }
  return std::string(path);
}

std::vector<std::string> rememberDir(const std::vector<std::string>& recent,
                                     std::string_view chosen) {
  std::vector<std::string> out{std::string(chosen)};
  for (const std::string& dir : recent) {
    if (out.size() == kRecentDirs) break;
    // A folder chosen again moves to the front instead of appearing twice: /b chosen from /a, /b
    // gives /b, /a.
    if (dir != chosen) out.push_back(dir);
  }
  return out;
}

std::vector<std::string> otherDirs(const zibapi::Task& task,
                                   const std::vector<std::string>& taskDirs,
                                   const std::vector<std::string>& recent) {
  std::vector<std::string> out;
  auto add = [&](const std::string& dir) {
    // Paths are compared as plain text, so two spellings of one folder count as two.
    if (dir == task.Cwd || std::ranges::find(out, dir) != out.end()) return;
    out.push_back(dir);
  };
  // The engine's folders go first, so one that is in both lists keeps its place among them.
  for (const std::string& dir : taskDirs) add(dir);
  for (const std::string& dir : recent) add(dir);
  return out;
}

void App::taskDirChip(const orvo::ui::Context& ctx, const zibapi::Task& task,
                      const appstate::Snapshot& snap) {
  // Drawn before the check for a folder name, so a wait shows even when the task has no folder to
  // display.
  taskDirWaitChip(ctx, task);
  if (task.Dir.empty()) return;
  bool detected = !task.CwdAuto.empty();
  std::string label = detected ? locales::TaskCwdAutoDir(task.Dir) : task.Dir.str();
  // A menu needs a task on this machine, with a known working folder, that is running or idle. In
  // other cases the same label is drawn as a chip that cannot be opened.
  if (!task.Machine.empty() || task.Cwd.empty() ||
      (task.Status != "running" && task.Status != "idle")) {
    fixedChip(ctx, &icons().folder, label, true);
    return;
  }
  std::string tip = detected ? locales::TaskCwdAutoTip() : locales::TaskCwdWhere();
  menuChip(ctx, &icons().folder, label, true, &taskDirMenu, tip, [&] {
    menuHeading(ctx, locales::TaskCwdFolder());
    // The task's own folder is a real choice when it was detected: picking it confirms it, as
    // moveTaskTo then sends the move although the path is the same.
    if (menuItem(ctx, shortPath(task.Cwd), detected ? locales::TaskCwdAuto() : "", true, true)) {
      moveTaskTo(task, task.Cwd);
    }
    // Stands in for a null TaskDirs. Being a named object of the same type, it lets the
    // conditional below yield a reference and not copy the list.
    static const std::vector<std::string> noDirs;
    std::vector<std::string> others =
        otherDirs(task, snap.TaskDirs != nullptr ? *snap.TaskDirs : noDirs, recentDirs);
    if (!others.empty()) {
      menuRule(ctx);
      menuHeading(ctx, locales::TaskCwdRecent());
      for (const std::string& dir : others) {
        if (menuItem(ctx, shortPath(dir), "", true, false)) moveTaskTo(task, dir);
      }
    }
    menuRule(ctx);
    if (menuItem(ctx, locales::TaskCwdChooseFolderMenu(), "", false, false)) {
      // Closed here because the move may never come: a cancelled dialog does not call back.
      taskDirMenu = false;
      // The task is captured by value, as the dialog's answer arrives long after this frame's
      // reference.
      chooseFolderFor([this, task](const std::string& dir) {
        recentDirs = rememberDir(recentDirs, dir);
        moveTaskTo(task, dir);
      });
    }
  });
}

void App::moveTaskTo(const zibapi::Task& task, const std::string& folder) {
  taskDirMenu = false;
  // Nothing to send for the folder the task already has, unless it was only detected. The menu has
  // been closed by then either way.
  if (folder == task.Cwd && task.CwdAuto.empty()) return;
  if (state == nullptr) return;
  // Copies the id and the folder, since the references may be gone when this runs. The result is
  // dropped, so a failed move is not reported from here.
  run([this, id = task.ID, folder] { (void)state->MoveTask(context(), id, folder); });
}

void App::chooseFolderFor(std::function<void(const std::string&)> receive) {
  run([this, receive = std::move(receive)] {
    orvo::OpenDialogOptions o{.Parent = mainWindow(),
                              .Title = locales::TaskCwdChooseFolder(),
                              .ButtonLabel = locales::TaskCwdChoose(),
                              .Directory = true};
    base::Result<std::vector<std::string>> chosen = orvo::App().Dialog().Open(o);
    // A failed dialog and a cancelled one end alike: receive is not called.
    if (!chosen || chosen->empty()) return;
    // The callback changes the app's recent folders and menu state, so it is passed to uiUpdate
    // and not called from this task.
    uiUpdate([receive, dir = chosen->front()] { receive(dir); });
  });
}

}  // namespace kuvo::mac
