// What needs the user: the ask order of open cards, waiting agent sessions
// and asking reports, and the count the tray shows.

#include <algorithm>
#include <set>
#include <utility>

#include "apps/mac/app.h"

namespace kuvo::mac {
namespace {

// The task waits for a decision, a reply, or a look at its error.
bool asks(const zibapi::Task& task) {
  return task.Decide || task.DisplayState == "waiting" ||
         (task.Status == "idle" && task.DisplayState == "error");
}

bool beingRead(const zibapi::Task& task) {
  return task.Status == "idle" || task.Status == "closing" || task.Status == "running" ||
         task.Status == "stopping";
}

}  // namespace

std::vector<zibapi::Task> App::reportTasks(const appstate::Snapshot& snap) {
  // An open card stands for the task it asks about.
  std::set<int64_t> carded;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open() && card.Item.Approval && card.Item.Approval->Task) {
      carded.insert(*card.Item.Approval->Task);
    }
  }
  std::vector<zibapi::Task> reports;
  if (!snap.Tasks) return reports;
  for (const zibapi::Task& task : *snap.Tasks) {
    if (carded.contains(task.ID)) continue;
    bool reading =
        task.ID == needsReport && sel == "task:" + std::to_string(task.ID) && beingRead(task);
    if (reading || snap.TaskUnread.contains(task.ID) || asks(task)) reports.push_back(task);
  }
  std::stable_sort(reports.begin(), reports.end(),
                   [](const zibapi::Task& a, const zibapi::Task& b) {
                     if (asks(a) != asks(b)) return asks(a);
                     int64_t at = std::max(a.CreatedAt, a.ReportedAt);
                     int64_t bt = std::max(b.CreatedAt, b.ReportedAt);
                     if (at != bt) return at > bt;
                     return a.ID > b.ID;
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
  for (const zibapi::Task& task : reportTasks(snap)) {
    if (asks(task)) keys.push_back("report:" + std::to_string(task.ID));
  }
  return keys;
}

std::string App::needsTrayTitle(const appstate::Snapshot& snap) {
  size_t count = askOrder(snap).size();
  return count == 0 ? "" : std::to_string(count);
}

void App::openNextNeeds() {
  openMain();
  uiUpdate([this] { nextNeeds(state->Snapshot()); });
}

}  // namespace kuvo::mac
