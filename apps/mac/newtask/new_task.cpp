// The new-task page: the composer with the folder, seat, roles and lock
// chips, the create request, the started-task toast, and the folder dialog
// that the page and the starter cards share.

#include "apps/mac/newtask/new_task.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_cwd.h"
#include "apps/mac/task/task_dispatch.h"
#include "apps/mac/task/task_lock.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/dialogs.h"
#include "base/unicode_space.h"
#include "orvo/app.h"
#include "orvo/system/dialog.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Collects a folder, seat, permissions and lock in App fields, which the chips edit and submitTask
// reads when the composer sends. submitTask allows one create at a time through taskCreating,
// works inside run and brings the result back through uiUpdate. Success sets startedTask, which
// startedToast picks up on the next draw of the page; failure leaves its message in taskFormErr
// for newTaskPane to show.
constexpr auto kToastShown = std::chrono::seconds(3);
constexpr float kAutoMarginNew = std::numeric_limits<float>::infinity();
constexpr ui::Anchor kTopCentre = 1;

}  // namespace

// Task folders keep their order and come first; recent ones follow unless already listed. {a, b}
// with {b, c} gives {a, b, c}.
std::vector<std::string> newTaskDirs(const std::vector<std::string>& taskDirs,
                                     const std::vector<std::string>& recent) {
  std::vector<std::string> out = taskDirs;
  for (const std::string& dir : recent) {
    if (std::find(out.begin(), out.end(), dir) == out.end()) out.push_back(dir);
  }
  return out;
}

// taskFormErr may hold a code, which becomes words only when drawn. Other text, such as the
// message of a failed create, passes through unchanged.
std::string taskFormError(std::string_view err) {
  if (err == "l10n:taskLockNoMaker") return locales::TaskLockNoMaker();
  if (err == "l10n:taskLockChooseSeat") return locales::TaskLockChooseSeat();
  return std::string(err);
}

std::optional<zibapi::TaskAllow> App::taskAllow(const appstate::Snapshot& snap) {
  return taskAllowFor(newAllow, snap);
}

void App::newTaskPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Scroll(ctx).Grow(1).FillWidth().Padding({36, 40}).Children([&] {
    ui::Column(ctx).FillWidth().MaxWidth(760).Margin({0, kAutoMarginNew}).Gap(14).Children([&] {
      ui::Text(ctx, locales::TasksNew()).FontSize(22).Bold().TextColor(p.inkStrong);
      // The chips and send callbacks capture the snapshot by value, so they do not depend on this
      // call's reference staying alive.
      composerView(ctx, composer{.draft = {&newDraft, "new"},
                                 .placeholder = locales::TasksPlaceholder(),
                                 .minLines = 6,
                                 .maxLines = 16,
                                 .autoFocus = true,
                                 .focus = &focusNew,
                                 .chips = [this, ctx, snap] { newTaskChips(ctx, snap); },
                                 .busy = taskCreating,
                                 .enabled = true,
                                 .isPrivate = lock.on,
                                 .attach = true,
                                 .send =
                                     [this, snap](const std::string& text,
                                                  const std::vector<std::string>& ids) {
                                       submitTask(text, ids, snap);
                                     }});
      if (taskCreating) {
        ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
          spinner(ctx);
          ui::Text(ctx, locales::TasksStarting()).FontSize(12.5f).TextColor(p.ink2);
        });
      }
      if (!taskFormErr.empty()) {
        ui::Text(ctx, taskFormError(taskFormErr))
            .FontSize(12.5f)
            .TextColor(p.danger)
            .LineHeight(1.35f);
      }
      lockArea(ctx);
      startersView(ctx, snap);
    });
  });
  // Drawn outside the scroll area, so the toast does not move with the page's content.
  startedToast(ctx, p);
}

void App::newTaskChips(const ui::Context& ctx, const appstate::Snapshot& snap) {
  std::string label = newDir.empty() ? shortPath(locales::TasksDefault()) : shortPath(newDir);
  menuChip(ctx, &icons().folder, label, !newDir.empty(), &dirMenu, locales::TasksWhere(), [&] {
    if (menuItem(ctx, locales::TasksDefault(), locales::TasksTaskFolder(), false, newDir.empty())) {
      // An empty newDir stands for the default folder, both for the chip's label and in the create
      // request.
      newDir.clear();
      dirMenu = false;
    }
    static const std::vector<std::string> kNone;
    std::vector<std::string> dirs =
        newTaskDirs(snap.TaskDirs != nullptr ? *snap.TaskDirs : kNone, recentDirs);
    if (!dirs.empty()) {
      menuRule(ctx);
      menuHeading(ctx, locales::TasksRecent());
      for (const std::string& dir : dirs) {
        // Keyed by folder, so an item keeps its identity when the list gains or reorders entries.
        ui::Context keyed = ctx;
        keyed.Key(dir);
        if (menuItem(keyed, shortPath(dir), "", true, dir == newDir)) {
          newDir = dir;
          dirMenu = false;
        }
      }
    }
    menuRule(ctx);
    if (menuItem(ctx, locales::TasksChooseFolderMenu(), "", false, false)) {
      dirMenu = false;
      chooseFolder();
    }
  });
  std::vector<zibapi::Seat> leads = leadSeats(seatList(snap));
  // With no lead seat to offer, the folder chip stands alone: seat, dispatch and lock are left
  // out.
  if (leads.empty()) return;
  seatChip(ctx, leads, snap);
  if (!lock.on) dispatchChip(ctx, snap);
  lockChip(ctx, snap);
}

// The fields are changed inside uiUpdate, after the dialog has returned. An empty answer leaves
// the chosen folder and the recent list as they were.
void App::chooseFolder() {
  run([this] {
    std::string folder = pickFolder(locales::TasksChooseFolder(), locales::TasksChoose());
    if (folder.empty()) return;
    uiUpdate([this, folder] {
      newDir = folder;
      recentDirs = rememberDir(recentDirs, folder);
    });
  });
}

// Gives "" both when the dialog fails and when nothing was chosen; only the failure is logged.
std::string App::dialogFolder(const std::string& title, const std::string& button) {
  orvo::OpenDialogOptions o{
      .Parent = mainWindow(), .Title = title, .ButtonLabel = button, .Directory = true};
  base::Result<std::vector<std::string>> chosen = orvo::App().Dialog().Open(o);
  if (!chosen) {
    log.Warn("folder dialog", "err", chosen.error().Message());
    return "";
  }
  return chosen->empty() ? "" : chosen->front();
}

void App::submitTask(const std::string& text, const std::vector<std::string>& ids,
                     const appstate::Snapshot& snap) {
  std::string prompt(base::TrimSpace(text));
  // Attachments alone are enough to send; blank text without them is not. A second send while a
  // create is under way is dropped.
  if ((prompt.empty() && ids.empty()) || taskCreating) return;
  zibapi::CreateTaskRequest request{.Prompt = prompt,
                                    .Cwd = newDir,
                                    .Seat = taskSeat(snap),
                                    .Allow = taskAllow(snap),
                                    .Attachments = ids};
  auto [seat, model, effort] = withTaskModel(request, snap);
  // Must come before taskCreating is set: a refusal returns here, and nothing later would clear
  // the flag.
  if (!lockRequest(request, snap)) return;
  taskCreating = true;
  taskFormErr.clear();
  // Read now and captured, so the seat saved on success is the one that was sent, even if the
  // choice changes meanwhile.
  const std::string chosenSeat = taskSeat(snap);
  run([this, request, chosenSeat, seat, model, effort, prompt, ids] {
    base::Result<int64_t> created = state->CreateTask(context(), request);
    uiUpdate([this, created, request, chosenSeat, seat, model, effort, prompt, ids] {
      taskCreating = false;
      // Returns before sentFrom and the resets, so the permissions and lock stay set for another
      // try.
      if (!created) {
        taskFormErr = created.error().Message();
        return;
      }
      taskFormErr.clear();
      newAllow = {};
      // A locked task switches the lock off again and does not save its seat as the choice for
      // later tasks.
      if (request.Lock) {
        lock.on = false;
        lock.err.clear();
        lock.loading = false;
      } else {
        saveSeat(chosenSeat, seat, model, effort);
      }
      sentFrom("new", newDraft, prompt, ids);
      startedTask = *created;
      // Cleared so that the toast's time starts when it is first drawn, not when the create
      // returned.
      startedAt = {};
    });
  });
}

// First drawn at 10.0 s and drawn again at 11.2 s, the toast asks for a frame 1.8 s later, when
// its age reaches 3 s and it is no longer drawn. startedTask keeps its value then, but the old
// startedAt holds the toast back until another create succeeds.
void App::startedToast(const ui::Context& ctx, const palette& p) {
  if (startedTask == 0) return;
  if (startedAt == base::TimePoint{}) startedAt = ctx.Now();
  base::Duration age = ctx.Now() - startedAt;
  if (age >= kToastShown) return;
  ctx.After(kToastShown - age);
  ui::Element toast = ui::ButtonBase(ctx)
                          .Padding({8, 14})
                          .Radius({8})
                          .Background(p.card)
                          .Border(1, p.line)
                          .Shadow(0, 8, 24, 0, shadowColor(p, 0.14))
                          .Tooltip(locales::StartersOpenTask())
                          .Attach(kTopCentre, kTopCentre)
                          .Top(16);
  // Copied because a click sets startedTask to 0 before selectTask needs the number.
  const int64_t id = startedTask;
  toast.Children([&] {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::StartersStarted(id))
          .FontSize(13)
          .TextColor(p.ink)
          .SingleLine()
          .Unselectable();
      ui::Text(ctx, locales::StartersOpen())
          .FontSize(13)
          .TextColor(p.accent)
          .SingleLine()
          .Unselectable();
    });
  });
  if (toast.Clicked()) {
    startedTask = 0;
    selectTask(id);
  }
}

}  // namespace kuvo::mac
