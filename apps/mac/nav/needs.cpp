// What needs the user: the ask order of open cards, waiting agent sessions
// and asking reports, then the reports to read; the group folded to three
// asking items, the step to the next item (Cmd+J, the menus and the tray),
// and the count the tray shows.

#include <algorithm>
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

void App::needsGroup(const ui::Context& ctx, const appstate::Snapshot& snap) {
  std::vector<std::string> asking = askOrder(snap);
  if (asking.empty()) return;
  palette p = colors(ctx);
  std::vector<appstate::Card> cards = openCards(snap);
  const taskRefs reports = reportTasks(snap);
  navHeading(ctx, icons().inbox, locales::NeedsTitle(), static_cast<int>(asking.size()));
  const sessionLabelSet* labels = nullptr;
  navGroup(ctx, [&] {
    bool first = true;
    for (const std::string& key : visibleNeeds(asking)) {
      if (!first) navRule(ctx);
      first = false;
      if (key.starts_with("card:")) {
        for (const appstate::Card& card : cards) {
          if (cardSel(card.Key()) == key) cardRowNav(ctx, card, snap);
        }
      } else if (key.starts_with("waiting-session:") && snap.OwnerSessions) {
        if (labels == nullptr) labels = &sessionSplitFor(snap).labels;
        for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
          if ("waiting-session:" + session.ID == key) {
            ownerSessionRow(ctx, /*waiting=*/true, *labels, session, snap);
          }
        }
      } else {
        for (const zibapi::Task* task : reports) {
          if (reportSel(task->ID) == key) {
            taskNavRow(ctx, false, unreadOf(snap, task->ID), /*report=*/true, *task, snap);
          }
        }
      }
    }
    if (asking.size() <= kNeedsFolded) return;
    navRule(ctx);
    ui::Element more = ui::ButtonBase(ctx);
    std::string text = needsOpen ? locales::NeedsShowLess()
                                 : locales::NeedsMore(static_cast<int64_t>(asking.size()) - 3);
    more.Label(text).FillWidth().Padding({10, 12});
    more.Children([&] { ui::Text(ctx, text).FontSize(12.5f).TextColor(p.ink2); });
    if (more.Clicked()) needsOpen = !needsOpen;
  });
}

void App::openNextNeeds() {
  openMain();
  uiUpdate([this] { nextNeeds(state->Snapshot()); });
}

}  // namespace kuvo::mac
