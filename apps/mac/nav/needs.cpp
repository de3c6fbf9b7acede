// What needs the user: the ask order of open cards, waiting agent sessions
// and asking reports, then the reports to read; the group folded to three
// asking items, the step to the next item (Cmd+J, the menus and the tray),
// and the count the tray shows.

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// The needs-you group shows this many asking items until it is unfolded.
constexpr size_t kNeedsFolded = 3;

bool beingRead(const zibapi::Task& task) {
  return task.Status == "idle" || task.Status == "closing" || task.Status == "running" ||
         task.Status == "stopping";
}

bool unreadOf(const appstate::Snapshot& snap, int64_t id) {
  auto found = snap.TaskUnread.find(id);
  return found != snap.TaskUnread.end() && found->second;
}

bool asks(const zibapi::Task& task) { return reportAsks(task); }

}  // namespace

bool reportAsks(const zibapi::Task& task) {
  return task.Decide || task.DisplayState == "waiting" ||
         (task.Status == "idle" && task.DisplayState == "error");
}

taskRefs App::reportTasks(const appstate::Snapshot& snap) { return taskGroupsFor(snap).reports; }

namespace {

// The tasks an open card stands for: it asks about them itself.
std::set<int64_t> cardedTasks(const appstate::Snapshot& snap) {
  std::set<int64_t> carded;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open() && card.Item.Approval && card.Item.Approval->Task) {
      carded.insert(*card.Item.Approval->Task);
    }
  }
  return carded;
}

}  // namespace

bool App::isReport(const zibapi::Task& task, const std::set<int64_t>& carded,
                   const appstate::Snapshot& snap) {
  if (carded.contains(task.ID)) return false;
  bool reading = task.ID == needsReport && task.ID == selectedTask() && beingRead(task);
  return reading || snap.TaskUnread.contains(task.ID) || asks(task);
}

bool App::isReport(int64_t id, const appstate::Snapshot& snap) {
  if (!snap.Tasks || id == 0) return false;
  for (const zibapi::Task& task : *snap.Tasks) {
    if (task.ID == id) return isReport(task, cardedTasks(snap), snap);
  }
  return false;
}

taskRefs App::findReportTasks(const appstate::Snapshot& snap) {
  const std::set<int64_t> carded = cardedTasks(snap);
  taskRefs reports;
  if (!snap.Tasks) return reports;
  for (const zibapi::Task& task : *snap.Tasks) {
    if (isReport(task, carded, snap)) reports.push_back(&task);
  }
  std::stable_sort(reports.begin(), reports.end(),
                   [](const zibapi::Task* a, const zibapi::Task* b) {
                     if (asks(*a) != asks(*b)) return asks(*a);
                     int64_t at = std::max(a->CreatedAt, a->ReportedAt);
                     int64_t bt = std::max(b->CreatedAt, b->ReportedAt);
                     if (at != bt) return at > bt;
                     return a->ID > b->ID;
                   });
  return reports;
}

std::vector<std::string> App::askOrder(const appstate::Snapshot& snap) {
  std::vector<std::string> keys;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open()) keys.push_back("card:" + card.Key());
  }
  if (snap.OwnerSessions) {
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      if (session.State == "waiting") keys.push_back("waiting-session:" + session.ID);
    }
  }
  for (const zibapi::Task* task : reportTasks(snap)) {
    if (asks(*task)) keys.push_back("report:" + std::to_string(task->ID));
  }
  return keys;
}

std::vector<std::string> App::needsOrder(const appstate::Snapshot& snap) {
  std::vector<std::string> keys = askOrder(snap);
  for (const zibapi::Task* task : reportTasks(snap)) {
    if (!asks(*task)) keys.push_back("report:" + std::to_string(task->ID));
  }
  return keys;
}

std::vector<std::string> App::visibleNeeds(const std::vector<std::string>& keys) {
  // Reaching a folded item by the keyboard or the tray unfolds the group.
  std::string current = navCurrent();
  if (std::find(keys.begin() + std::min<size_t>(keys.size(), kNeedsFolded), keys.end(), current) !=
      keys.end()) {
    needsOpen = true;
  }
  if (needsOpen || keys.size() <= kNeedsFolded) return keys;
  return {keys.begin(), keys.begin() + kNeedsFolded};
}

std::vector<std::string> App::needsNav(const appstate::Snapshot& snap) {
  std::vector<std::string> asking = askOrder(snap);
  std::vector<std::string> keys = visibleNeeds(asking);
  for (const zibapi::Task* task : reportTasks(snap)) {
    if (!asks(*task)) keys.push_back("report:" + std::to_string(task->ID));
  }
  return keys;
}

void App::nextNeeds(const appstate::Snapshot& snap) {
  std::vector<std::string> order = needsOrder(snap);
  if (order.empty()) return;
  auto found = std::find(order.begin(), order.end(), navCurrent());
  size_t next = found == order.end() ? 0 : (found - order.begin() + 1) % order.size();
  if (next >= kNeedsFolded && next < askOrder(snap).size()) needsOpen = true;
  navChoose(order[next], snap);
}

std::string App::needsTrayTitle(const appstate::Snapshot& snap) {
  size_t count = askOrder(snap).size();
  return count == 0 ? "" : std::to_string(count);
}

namespace {

// Every needs-you row is a navigation row padded 10 points above and below,
// so at least this high: more rows than the scroller's height over this
// fill it whatever the rows hold.
constexpr float kNeedsRowAtLeast = 20;

// The button under a group of more than three asking items; whether it was
// clicked.
bool needsFoldButton(const ui::Context& ctx, bool open, size_t asking) {
  palette p = colors(ctx);
  ui::Element more = ui::ButtonBase(ctx);
  std::string text = open ? locales::NeedsShowLess()
                          : locales::NeedsMore(static_cast<int64_t>(asking) - kNeedsFolded);
  more.Label(text).FillWidth().Padding({10, 12});
  more.Children([&] { ui::Text(ctx, text).FontSize(12.5f).TextColor(p.ink2); });
  return more.Clicked();
}

}  // namespace

std::vector<needsRow> App::needsRows(const appstate::Snapshot& snap) {
  // The order of askOrder, row for key.
  std::vector<needsRow> rows;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open()) rows.push_back({.card = &card});
  }
  if (snap.OwnerSessions) {
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      if (session.State == "waiting") rows.push_back({.session = &session});
    }
  }
  for (const zibapi::Task* task : reportTasks(snap)) {
    if (asks(*task)) rows.push_back({.task = task});
  }
  return rows;
}

void App::needsRowView(const ui::Context& ctx, const needsRow& row,
                       const appstate::Snapshot& snap) {
  if (row.card != nullptr) {
    cardRowNav(ctx, *row.card, snap);
  } else if (row.session != nullptr) {
    ownerSessionRow(ctx, /*waiting=*/true, sessionSplitFor(snap).labels, *row.session, snap);
  } else if (row.task != nullptr) {
    taskNavRow(ctx, false, unreadOf(snap, row.task->ID), /*report=*/true, *row.task, snap);
  }
}

void App::needsGroup(const ui::Context& ctx, const appstate::Snapshot& snap) {
  std::vector<std::string> asking = askOrder(snap);
  if (asking.empty()) return;
  const std::vector<needsRow> rows = needsRows(snap);
  const size_t shown = visibleNeeds(asking).size();
  navHeading(ctx, icons().inbox, locales::NeedsTitle(), static_cast<int>(asking.size()));
  navGroup(ctx, [&] {
    for (size_t i = 0; i < shown && i < rows.size(); i++) {
      if (i > 0) navRule(ctx);
      needsRowView(ctx, rows[i], snap);
    }
    if (asking.size() <= kNeedsFolded) return;
    navRule(ctx);
    if (needsFoldButton(ctx, needsOpen, asking.size())) needsOpen = !needsOpen;
  });
}

void App::needsArea(const ui::Context& ctx, const appstate::Snapshot& snap, float cap) {
  auto asking = std::make_shared<std::vector<std::string>>(askOrder(snap));
  const size_t shown = visibleNeeds(*asking).size();
  if (static_cast<float>(shown) * kNeedsRowAtLeast <= cap) {
    needsShown.clear();
    ui::Scroll(ctx).FillWidth().Padding({0, 12}).MaxHeight(cap).Children(
        [&] { needsGroup(ctx, snap); });
    return;
  }
  // More rows than the scroller holds: it is as high as it may be either
  // way, and a frame builds only the rows in view. The list builds rows it
  // had not built yet while it lays out, after this function: the rows keep
  // the snapshot their records live in.
  auto kept = std::make_shared<const appstate::Snapshot>(snap);
  auto rows = std::make_shared<const std::vector<needsRow>>(needsRows(*kept));
  const size_t total = asking->size();
  asking->resize(std::min(shown, rows->size()));
  const int count = static_cast<int>(asking->size()) + 2;  // the heading and the fold
  const std::string& current = marks_.current;
  if (current != needsShown) {
    needsShown = current;
    auto found = std::find(asking->begin(), asking->end(), current);
    if (found != asking->end()) {
      needsList.ScrollIntoView(static_cast<int>(found - asking->begin()) + 1);
    }
  }
  needsList.Key = [asking](int i) {
    if (i == 0) return ui::Key("needs-heading");
    const size_t at = static_cast<size_t>(i - 1);
    return at < asking->size() ? ui::Key((*asking)[at]) : ui::Key("needs-fold");
  };
  ui::List(ctx, &needsList, count, {[this, asking, rows, kept, total](const ui::ListRow& r) {
             const ui::Context& c = *r.Context;
             if (r.Index == 0) {
               ui::Column(c).FillWidth().Children([&] {
                 navHeading(c, icons().inbox, locales::NeedsTitle(), static_cast<int>(total));
               });
               return;
             }
             const size_t i = static_cast<size_t>(r.Index - 1);
             if (i < asking->size()) {
               navBoxSlice(c, i == 0, false, i > 0, [&] { needsRowView(c, (*rows)[i], *kept); });
               return;
             }
             navBoxSlice(c, false, true, true, [&] {
               if (needsFoldButton(c, needsOpen, total)) needsOpen = !needsOpen;
             });
           }})
      .FillWidth()
      .Padding({0, 12})
      .Height(cap);
}

void App::openNextNeeds() {
  openMain();
  uiUpdate([this] { nextNeeds(state->Snapshot()); });
}

}  // namespace kuvo::mac
