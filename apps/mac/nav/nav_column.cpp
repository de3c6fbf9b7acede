// The navigation column: the new-task row, the Highlights row, the needs-you
// group, the task groups (new reports, running, done with its earlier fold,
// later, the closed fold) and the connection line at its foot. The pin error
// line and the sort button go with the first task heading that is drawn.

#include <set>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void App::newTaskRow(const ui::Context& ctx) {
  palette p = colors(ctx);
  ui::Element row = ui::ButtonBase(ctx);
  row.Label(locales::NavNewTask()).FillWidth().Padding({12}).Radius({8}).Background(p.card);
  if (sel == "new") {
    row.Bind(navFocus).Border(1, p.accent);
  } else {
    row.Border(1, p.line);
    if (row.Hovered()) row.Background(p.card2);
  }
  row.Children([&] {
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Icon(ctx, &icons().plus).FontSize(15).TextColor(p.ink);
      ui::Text(ctx, locales::NavNewTask()).FontSize(14).TextColor(p.ink);
      ui::Spacer(ctx);
      shortcutChip(ctx, "⌘N");
    });
  });
  if (row.Clicked()) newTask();
}

void App::connectionLine(const ui::Context& ctx, const appstate::Snapshot& snap) {
  palette p = colors(ctx);
  const bool expired = snap.Connection == appstate::Connection::Expired;
  ui::Row(ctx)
      .FillWidth()
      .Padding({6, 10, 8, 18})
      .AlignItems(ui::kAlignCenter)
      .BorderWidth({1, 0, 0, 0})
      .BorderColor(p.line)
      .Children([&] {
        ui::Text(ctx, connectionWord(snap))
            .FontSize(12.5f)
            .SingleLine()
            .Grow(1)
            .TextColor(expired ? p.danger : p.ink2);
        settingsButton(ctx);
      });
}

void App::navColumn(const ui::Context& ctx, const appstate::Snapshot& snap) {
  palette p = colors(ctx);
  std::vector<appstate::Card> cards = openCards(snap);
  std::set<int64_t> carded;
  bool taskless = false;
  for (const appstate::Card& card : cards) {
    int64_t task = cardTask(card);
    if (task != 0) carded.insert(task);
    taskless = taskless || task == 0;
  }
  navTaskGroups groups = taskGroups(snap);
  marks_ = {.held = true, .current = navCurrent(), .live = liveCard()};
  struct release {
    navMarks& marks;
    ~release() { marks.held = false; }
  } released{marks_};
  const float height = ctx.Size().second;
  ui::Column(ctx)
      .Width(navWidth())
      .FillHeight()
      .Background(p.nav)
      .BorderWidth({0, 1, 0, 0})
      .BorderColor(p.line)
      .Children([&] {
        ui::Column(ctx).FillWidth().Padding({14, 12, 6, 12}).Gap(14).Children([&] {
          newTaskRow(ctx);
          navGroup(ctx, [&] { highlightsRow(ctx, taskless, snap); });
          appsGroup(ctx, /*top=*/true, snap);
        });
        ui::Scroll(ctx).FillWidth().Padding({0, 12}).MaxHeight(height * 0.45f).Children([&] {
          needsGroup(ctx, snap);
        });
        ui::Scroll(ctx).FillWidth().Grow(1).Padding({0, 12, 14, 12}).Children([&] {
          taskSection(ctx, groups, carded, snap);
        });
        connectionLine(ctx, snap);
      });
}

void App::taskSection(const ui::Context& ctx, const navTaskGroups& groups,
                      const std::set<int64_t>& carded, const appstate::Snapshot& snap) {
  palette p = colors(ctx);
  newReportsGroup(ctx, snap);
  // The sort button and the pin error line go with the first task heading.
  bool first = true;
  auto heading = [&](const ui::SVG& icon, std::string_view title, int count) {
    if (!first) {
      navHeading(ctx, icon, title, count);
      return;
    }
    first = false;
    navHeadingEnd(ctx, icon, title, count, [&] { taskSortButton(ctx); });
    markErrorLine(ctx);
  };
  auto rows = [&](const taskRefs& tasks, bool cards) {
    for (size_t i = 0; i < tasks.size(); i++) {
      if (i > 0) navRule(ctx);
      const zibapi::Task& task = *tasks[i];
      bool unread = snap.TaskUnread.contains(task.ID) && snap.TaskUnread.at(task.ID);
      taskNavRow(ctx, cards && carded.contains(task.ID), unread, /*report=*/false, task, snap);
    }
  };
  if (!groups.running.empty()) {
    heading(icons().clock, locales::NavRunning(), static_cast<int>(groups.running.size()));
    navGroup(ctx, [&] { rows(groups.running, true); });
  }
  const size_t done = groups.recent.size() + groups.earlier.size();
  if (done > 0) {
    heading(icons().check, locales::NavDone(), static_cast<int>(done));
    navGroup(ctx, [&] {
      rows(groups.recent, true);
      earlierTasks(ctx, groups.earlier, !groups.recent.empty(), snap);
    });
  } else if (groups.running.empty() && groups.later.empty()) {
    navHeading(ctx, icons().list, locales::NavTasks(), 0);
    markErrorLine(ctx);
    first = false;
    navGroup(ctx, [&] {
      ui::Text(ctx, groups.hadActive ? locales::NavNoOtherTasks() : locales::NavNoTasks())
          .FontSize(13)
          .TextColor(p.ink2)
          .Padding({10, 12});
    });
  }
  if (!groups.later.empty()) {
    heading(icons().bookmark, locales::NavLater(), static_cast<int>(groups.later.size()));
    navGroup(ctx, [&] { rows(groups.later, true); });
  }
  if (!groups.closed.empty()) {
    ui::Element fold = ui::ButtonBase(ctx);
    fold.Label(locales::NavClosed()).FillWidth().Padding({16, 8, 8, 8});
    fold.Children([&] {
      ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, locales::NavClosed()).FontSize(13.5f).Bold().TextColor(p.ink2);
        ui::Text(ctx, std::to_string(groups.closed.size())).FontSize(12.5f).TextColor(p.ink3);
        ui::Spacer(ctx);
        ui::Text(ctx, closedOpen ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
      });
    });
    if (fold.Clicked()) closedOpen = !closedOpen;
    if (closedOpen) navGroup(ctx, [&] { rows(groups.closed, false); });
  }
  reviewGroup(ctx, snap);
  appsGroup(ctx, /*top=*/false, snap);
  sessionsGroup(ctx, snap);
}

void App::earlierTasks(const ui::Context& ctx, const taskRefs& earlier, bool afterRecent,
                       const appstate::Snapshot& snap) {
  if (earlier.empty()) return;
  palette p = colors(ctx);
  if (afterRecent) navRule(ctx);
  ui::Element fold = ui::ButtonBase(ctx);
  fold.Label(locales::NavEarlierTasks()).FillWidth().Padding({8, 12});
  fold.Children([&] {
    ui::Row(ctx).FillWidth().Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::NavEarlierCount(static_cast<int>(earlier.size())))
          .FontSize(12.5f)
          .TextColor(p.ink3);
      ui::Spacer(ctx);
      ui::Text(ctx, tasksEarlierOpen ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
    });
  });
  if (fold.Clicked()) tasksEarlierOpen = !tasksEarlierOpen;
  if (!tasksEarlierOpen) return;
  for (const zibapi::Task* task : earlier) {
    navRule(ctx);
    taskNavRow(ctx, false, false, false, *task, snap);
  }
}

}  // namespace kuvo::mac
