// The navigation column: the new-task row, the Highlights row, the needs-you
// group, then one virtualised list of the task groups (new reports, running,
// done with its earlier fold, later, the closed fold), the Review group, the
// feature pages and the Sessions group, and the connection line at its foot.
// The list's rows are made again only when what they show changed, and a
// frame builds only those in view, however long the history. The sort button
// goes with the first task heading that is drawn; the pin error line stands
// just above the list.

#include <array>
#include <memory>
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
  const palette& p = colors(ctx);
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
  const palette& p = colors(ctx);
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
  const palette& p = colors(ctx);
  bool taskless = false;
  for (const appstate::Card& card : snap.Pending)
    taskless = taskless || (card.Open() && cardTask(card) == 0);
  const navMarksHold held = holdNavMarks();
  // The feature pages are asked for from the foot group, drawn or not.
  askApps(snap);
  const navItemsMade& made = navItemsFor(/*tasks=*/true, itemsMade, snap);
  followCurrent(navList, made);
  // Both lists build rows late, during layout; they share one snapshot.
  std::shared_ptr<const appstate::Snapshot> kept = keptSnapshot(snap);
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
        needsArea(ctx, kept, 0.45f);
        // The pin error line stands above the list rather than in a row of
        // it, so that a row's height never changes under an open menu.
        if (!markError.empty()) {
          ui::Column(ctx).FillWidth().Padding({4, 12, 0, 12}).Children([&] { markErrorLine(ctx); });
        }
        navItemsList(ctx, navList, made, kept)
            .Grow(1)
            .MinHeight(kNavListAtLeast)
            .Padding({0, 12, 14, 12});
        connectionLine(ctx, snap);
      });
}

namespace {

// Marks the rows appended since `from` as one group box: the first opens
// it, the last closes it.
void box(std::vector<navItem>& items, size_t from) {
  if (items.size() == from) return;
  for (size_t i = from; i < items.size(); i++) items[i].boxed = true;
  items[from].boxTop = true;
  items.back().boxBottom = true;
}

}  // namespace

void App::taskItems(std::vector<navItem>& items, const appstate::Snapshot& snap) {
  const navTaskGroups& groups = taskGroupsFor(snap);
  std::set<int64_t> carded;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open() && cardTask(card) != 0) carded.insert(cardTask(card));
  }
  auto unread = [&snap](int64_t id) {
    auto found = snap.TaskUnread.find(id);
    return found != snap.TaskUnread.end() && found->second;
  };
  const zibapi::Task* const base = snap.Tasks ? snap.Tasks->data() : nullptr;
  auto indexOf = [base](const zibapi::Task* task) { return static_cast<int32_t>(task - base); };
  auto add = [&](const taskRefs& tasks, bool cards, bool ruleFirst) {
    for (size_t i = 0; i < tasks.size(); i++) {
      const zibapi::Task* task = tasks[i];
      items.push_back({.kind = navItemKind::kTask,
                       .task = indexOf(task),
                       .card = cards && carded.contains(task->ID),
                       .unread = unread(task->ID),
                       .rule = i > 0 || ruleFirst});
    }
  };

  size_t quiet = 0;
  for (const zibapi::Task* task : groups.reports) quiet += reportAsks(*task) ? 0 : 1;
  if (quiet > 0) {
    items.push_back({.kind = navItemKind::kReportsHeading, .count = static_cast<int>(quiet)});
    const size_t from = items.size();
    for (const zibapi::Task* task : groups.reports) {
      if (reportAsks(*task)) continue;
      items.push_back({.kind = navItemKind::kReport,
                       .task = indexOf(task),
                       .unread = unread(task->ID),
                       .rule = items.size() > from});
    }
    box(items, from);
  }

  // The order button and the pin error line go with the first task heading.
  bool first = true;
  auto heading = [&](navItemKind kind, size_t count) {
    items.push_back({.kind = kind, .count = static_cast<int>(count), .first = first});
    first = false;
  };
  if (!groups.running.empty()) {
    heading(navItemKind::kRunningHeading, groups.running.size());
    const size_t from = items.size();
    add(groups.running, true, false);
    box(items, from);
  }
  const size_t done = groups.recent.size() + groups.earlier.size();
  if (done > 0) {
    heading(navItemKind::kDoneHeading, done);
    const size_t from = items.size();
    add(groups.recent, true, false);
    if (!groups.earlier.empty()) {
      items.push_back({.kind = navItemKind::kEarlierFold,
                       .count = static_cast<int>(groups.earlier.size()),
                       .rule = !groups.recent.empty()});
      if (tasksEarlierOpen) add(groups.earlier, false, true);
    }
    box(items, from);
  } else if (groups.running.empty() && groups.later.empty()) {
    items.push_back({.kind = navItemKind::kTasksHeading, .first = true});
    first = false;
    const size_t from = items.size();
    items.push_back({.kind = navItemKind::kNoTasks, .count = groups.hadActive ? 1 : 0});
    box(items, from);
  }
  if (!groups.later.empty()) {
    heading(navItemKind::kLaterHeading, groups.later.size());
    const size_t from = items.size();
    add(groups.later, true, false);
    box(items, from);
  }
  if (!groups.closed.empty()) {
    items.push_back(
        {.kind = navItemKind::kClosedFold, .count = static_cast<int>(groups.closed.size())});
    if (closedOpen) {
      const size_t from = items.size();
      add(groups.closed, false, false);
      box(items, from);
    }
  }
}

const navItemsMade& App::navItemsFor(bool tasks, navItemsMade& made,
                                     const appstate::Snapshot& snap) {
  int apps = 0;
  for (const features::Feature* f : shownFeatures(featureList, names)) apps += f->Top ? 0 : 1;
  if (tasks) taskGroupsFor(snap);
  const int64_t groups = tasks ? groupsMade.made : 0;
  const int64_t sessions = sessionsClosed ? 0 : sessionSplitFor(snap).made;
  const bool review = tasks && snap.Review.Ready && !snap.Review.Hidden;
  const bool rest = made.sessions == sessions && made.closedOpen == closedOpen &&
                    made.earlierOpen == tasksEarlierOpen && made.sessionsClosed == sessionsClosed &&
                    made.sessionsEarlier == earlierOpen && made.review == review &&
                    made.apps == (tasks ? apps : 0) && made.sessionsError == snap.SessionsError &&
                    made.sessionsLoaded == snap.SessionsLoaded &&
                    made.unreachable == snap.Unreachable;
  if (made.items && made.groups == groups && rest) return made;
  // A new list that moved no task between groups or in their order holds
  // the same rows: they follow their records to it unread.
  if (const listChanges* moved = made.items && tasks && rest && made.of == lastSplit.from
                                     ? groupsMovedAlone(made.groups)
                                     : nullptr) {
    if (!moved->inPlace) {
      auto items = std::make_shared<std::vector<navItem>>(*made.items);
      for (navItem& item : *items) {
        if (item.task >= 0) item.task = static_cast<int32_t>(moved->keptAt(item.task));
      }
      made.items = std::move(items);
      made.rewritten++;
    }
    made.of = lastSplit.of;
    made.groups = groups;
    made.moved++;
    return made;
  }
  auto items = std::make_shared<std::vector<navItem>>();
  // A new list mostly holds as many rows as the one before.
  if (made.items) items->reserve(made.items->size() + 8);
  if (tasks) {
    taskItems(*items, snap);
    if (review) items->push_back({.kind = navItemKind::kReview});
    if (apps > 0) items->push_back({.kind = navItemKind::kApps});
  }
  sessionItems(*items, snap);
  // Rows of the same kind without a record of their own are told apart by
  // their place among their kind.
  // kUnreachable is the last kind.
  std::array<int, static_cast<size_t>(navItemKind::kUnreachable) + 1> seen{};
  for (navItem& item : *items) {
    if (item.task < 0 && item.session == nullptr) {
      item.place = seen[static_cast<size_t>(item.kind)]++;
    }
  }
  made.groups = groups;
  made.sessions = sessions;
  made.closedOpen = closedOpen;
  made.earlierOpen = tasksEarlierOpen;
  made.sessionsClosed = sessionsClosed;
  made.sessionsEarlier = earlierOpen;
  made.review = review;
  made.apps = tasks ? apps : 0;
  made.sessionsError = snap.SessionsError;
  made.sessionsLoaded = snap.SessionsLoaded;
  made.unreachable = snap.Unreachable;
  made.items = std::move(items);
  made.of = tasks ? snap.Tasks : nullptr;
  made.made++;
  return made;
}

void App::followCurrent(ui::ListState& list, const navItemsMade& made) {
  // The row of the current page comes into view when the page changes (an
  // arrow key, a search, a notification), as the focus would bring it.
  const std::string& current = marks_.current;
  if (current == navShown) return;
  navShown = current;
  for (size_t i = 0; i < made.items->size(); i++) {
    const navItem& item = (*made.items)[i];
    const zibapi::Task* task = navItemsMade::taskOf(item, made.of);
    const bool match =
        (task != nullptr && current == (item.kind == navItemKind::kReport ? reportSel(task->ID)
                                                                          : taskSel(task->ID))) ||
        (item.kind == navItemKind::kSession && current == "session:" + item.session->ID);
    if (match) return list.ScrollIntoView(static_cast<int>(i));
  }
}

ui::Element App::navItemsList(const ui::Context& ctx, ui::ListState& list, const navItemsMade& made,
                              std::shared_ptr<const appstate::Snapshot> snap) {
  // The list builds rows it had not built yet while it lays out, after this
  // function: the rows keep the snapshot their records live in.
  auto items = made.items;
  auto tasks = made.of;
  // A row's identity is worded when the list asks for it, for the rows it
  // builds, rather than for thousands of rows each time they are made.
  list.Key = [items, tasks](int i) {
    const navItem& item = (*items)[static_cast<size_t>(i)];
    std::string key = std::to_string(static_cast<int>(item.kind));
    if (const zibapi::Task* task = navItemsMade::taskOf(item, tasks)) {
      key += ":" + std::to_string(task->ID);
    } else if (item.session != nullptr) {
      key += ":" + item.session->ID;
    } else {
      key += "#" + std::to_string(item.place);
    }
    return ui::Key(key);
  };
  return ui::List(ctx, &list, static_cast<int>(items->size()),
                  {[this, items, tasks, kept = std::move(snap)](const ui::ListRow& r) {
                    const size_t i = static_cast<size_t>(r.Index);
                    if (i >= items->size()) return;
                    const navItem& item = (*items)[i];
                    navItemView(*r.Context, item, navItemsMade::taskOf(item, tasks), *kept);
                  }})
      .FillWidth();
}

void App::navItemView(const ui::Context& ctx, const navItem& item, const zibapi::Task* task,
                      const appstate::Snapshot& snap) {
  if (!item.boxed) {
    ui::Column(ctx).FillWidth().Children([&] { navItemBody(ctx, item, task, snap); });
    return;
  }
  navBoxSlice(ctx, item.boxTop, item.boxBottom, item.rule,
              [&] { navItemBody(ctx, item, task, snap); });
}

void App::navItemBody(const ui::Context& ctx, const navItem& item, const zibapi::Task* task,
                      const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  auto heading = [&](const ui::SVG& icon, std::string_view title) {
    if (!item.first) {
      navHeading(ctx, icon, title, item.count);
      return;
    }
    navHeadingEnd(ctx, icon, title, item.count, [&] { taskSortButton(ctx); });
  };
  switch (item.kind) {
    case navItemKind::kReportsHeading:
      navHeading(ctx, icons().book, locales::NeedsNewReports(), item.count);
      return;
    case navItemKind::kRunningHeading:
      return heading(icons().clock, locales::NavRunning());
    case navItemKind::kDoneHeading:
      return heading(icons().check, locales::NavDone());
    case navItemKind::kLaterHeading:
      return heading(icons().bookmark, locales::NavLater());
    case navItemKind::kTasksHeading:
      navHeading(ctx, icons().list, locales::NavTasks(), 0);
      return;
    case navItemKind::kNoTasks:
      ui::Text(ctx, item.count > 0 ? locales::NavNoOtherTasks() : locales::NavNoTasks())
          .FontSize(13)
          .TextColor(p.ink2)
          .Padding({10, 12});
      return;
    case navItemKind::kTask:
      return taskNavRow(ctx, item.card, item.unread, /*report=*/false, *task, snap);
    case navItemKind::kReport:
      return taskNavRow(ctx, false, item.unread, /*report=*/true, *task, snap);
    case navItemKind::kEarlierFold: {
      ui::Element fold = ui::ButtonBase(ctx);
      fold.Label(locales::NavEarlierTasks()).FillWidth().Padding({8, 12});
      fold.Children([&] {
        ui::Row(ctx).FillWidth().Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Text(ctx, locales::NavEarlierCount(item.count)).FontSize(12.5f).TextColor(p.ink3);
          ui::Spacer(ctx);
          ui::Text(ctx, tasksEarlierOpen ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
        });
      });
      if (fold.Clicked()) tasksEarlierOpen = !tasksEarlierOpen;
      return;
    }
    case navItemKind::kClosedFold: {
      ui::Element fold = ui::ButtonBase(ctx);
      fold.Label(locales::NavClosed()).FillWidth().Padding({16, 8, 8, 8});
      fold.Children([&] {
        ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Text(ctx, locales::NavClosed()).FontSize(13.5f).Bold().TextColor(p.ink2);
          ui::Text(ctx, std::to_string(item.count)).FontSize(12.5f).TextColor(p.ink3);
          ui::Spacer(ctx);
          ui::Text(ctx, closedOpen ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
        });
      });
      if (fold.Clicked()) closedOpen = !closedOpen;
      return;
    }
    case navItemKind::kReview:
      return reviewGroup(ctx, snap);
    case navItemKind::kApps:
      return appsGroup(ctx, /*top=*/false, snap);
    default:
      return sessionItemBody(ctx, item, snap);
  }
}

}  // namespace kuvo::mac
