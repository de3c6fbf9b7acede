// Pins and "later": the two marks the engine keeps on a task, set from a
// row's right-click menu. A pinned task leads its group and never folds
// away; a task saved for later rests in its own group until it works again.
// A failed mark is kept language-neutral and shown under the first task
// heading until the next mark completes or the user dismisses it.

#include <algorithm>
#include <string>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/page_menus.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// The result says whether the row counts as pinned: a report row gets no menu and answers false.
// The menu's closure takes the task's number and flags by value, so it does not need the task
// reference to outlive this call.
bool App::taskMenu(const ui::Context& ctx, ui::Element row, bool report, const zibapi::Task& task) {
  if (report) return false;
  const bool active = taskActive(task);
  const int64_t id = task.ID;
  const bool pinned = task.Pinned;
  const bool later = task.Later;
  menuOn(ctx, row, [this, active, id, pinned, later](kuvoMenu& m) {
    // The test of active comes before Item, so a task that is not active gets no pin entry at all,
    // only the one for later.
    if (active && m.Item(pinned ? locales::PinsUnpin() : locales::PinsPin()).Chosen()) {
      // The failure's words are chosen here because markTask sees only a number and a function,
      // and cannot tell a pin from an unpin.
      markTask(id, keepM1Text(pinned ? "pinsUnpinFailed" : "pinsPinFailed"),
               [this, pinned](const base::Context& c, int64_t task) {
                 return state->PinTask(c, task, !pinned);
               });
    }
    if (m.Item(later ? locales::PinsRemoveLater() : locales::PinsLater()).Chosen()) {
      markTask(id, keepM1Text(later ? "pinsRemoveLaterFailed" : "pinsLaterFailed"),
               [this, later](const base::Context& c, int64_t task) {
                 return state->LaterTask(c, task, !later);
               });
    }
  });
  return active && pinned;
}

// The mark runs inside run, and only its outcome, copied into plain values, goes through uiUpdate,
// where markError is written.
void App::markTask(int64_t taskID, std::string action, markFunc mark) {
  run([this, taskID, action = std::move(action), mark = std::move(mark)] {
    base::Result<void> marked = mark(context(), taskID);
    std::string error = marked ? "" : marked.error().Message();
    uiUpdate([this, taskID, action, ok = marked.has_value(), error] {
      // Cleared before ok is looked at, so a success also removes the line an earlier failure
      // left, whichever task that was about.
      markError.clear();
      if (ok) return;
      // The action is itself a kept text, nested as an argument; markErrorLine words the whole
      // when it draws.
      markError = keepM1Text(
          "pinsMarkFailed",
          {{"task", "#" + std::to_string(taskID)}, {"action", action}, {"error", error}});
    });
  });
}

// Returns later, active and closed, in that order. With 2 and 4 resting, active 1, 2, 3 and closed
// 4 become later 2 and 4 (as taskSort orders them), active 1, 3 and an empty closed.
std::tuple<taskRefs, taskRefs, taskRefs> App::splitLater(const taskRefs& active,
                                                         const taskRefs& closed) {
  auto resting = [](const taskRefs& tasks) {
    return std::any_of(tasks.begin(), tasks.end(),
                       [](const zibapi::Task* task) { return laterResting(*task); });
  };
  if (!resting(active) && !resting(closed)) return {{}, active, closed};
  taskRefs later;
  auto keep = [&later](const taskRefs& tasks) {
    taskRefs kept;
    // Appending in turn keeps the order of the tasks that stay, so only later needs sorting.
    for (const zibapi::Task* task : tasks) (laterResting(*task) ? later : kept).push_back(task);
    return kept;
  };
  taskRefs open = keep(active);
  taskRefs shut = keep(closed);
  // Two lists were joined here, active first; the stable sort merges them and leaves an active
  // task ahead of a closed one where they tie.
  std::stable_sort(later.refs().begin(), later.refs().end(),
                   [this](const zibapi::Task* a, const zibapi::Task* b) {
                     return taskSortedBefore(taskSort, *a, *b);
                   });
  return {std::move(later), std::move(open), std::move(shut)};
}

void App::markErrorLine(const ui::Context& ctx) {
  if (markError.empty()) return;
  const palette& p = colors(ctx);
  ui::Element line = ui::ButtonBase(ctx);
  line.Label(locales::PinsDismiss()).FillWidth().Padding({4, 8, 8, 8}).FocusRing(false);
  line.Children([&] {
    ui::Text(ctx, sayM1Text(markError)).FontSize(12.5f).LineHeight(1.35f).TextColor(p.danger);
  });
  // Cleared only after the children have read the text for this frame.
  if (line.Clicked()) markError.clear();
}

void pinIcon(const ui::Context& ctx, bool shown) {
  if (!shown) return;
  ui::Icon(ctx, &icons().pin).FontSize(12).TextColor(colors(ctx).ink3);
}

}  // namespace kuvo::mac
