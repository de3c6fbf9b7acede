// The selection model: one key in sel names the page of the right pane, and
// every page change goes through one of these select functions, which leave
// the previous page tidy (no agent-session terminal, no task-terminal error,
// no card selection) and refresh the tray title on the way out.

#include <charconv>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"

namespace kuvo::mac {
namespace {

constexpr auto kEventMark = std::chrono::seconds(2);

// Refreshes the tray title however the select function returns.
struct trayRefresh {
  App* app;
  ~trayRefresh() { app->updateTray(); }
};

}  // namespace

std::string taskSel(int64_t id) { return "task:" + std::to_string(id); }
std::string reportSel(int64_t id) { return "report:" + std::to_string(id); }
std::string cardSel(std::string_view key) { return "card:" + std::string(key); }

int64_t keyID(std::string_view key, std::string_view prefix) {
  if (!key.starts_with(prefix)) return 0;
  std::string_view rest = key.substr(prefix.size());
  int64_t id = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) {
    return 0;
  }
  return id;
}

std::vector<std::string> keysOnce(std::vector<std::string> keys) {
  std::vector<bool> again(keys.size());
  {
    // Views into keys, which stay where they are until every key is seen.
    std::unordered_set<std::string_view> seen;
    seen.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); i++) again[i] = !seen.insert(keys[i]).second;
  }
  size_t kept = 0;
  for (size_t i = 0; i < keys.size(); i++) {
    if (again[i]) continue;
    if (kept != i) keys[kept] = std::move(keys[i]);
    kept++;
  }
  keys.resize(kept);
  return keys;
}

int64_t App::selectedTask() { return keyID(sel, "task:"); }

// Steps 1 to 6 of leaving the current page for key.
void App::leavePage(const std::string& key) {
  needsReport = 0;
  state->ShowTerminal("", "");
  taskTermErrID = 0;
  taskTermErr.clear();
  sel = key;
  selCard.clear();
  cardFocusKey.clear();
  arrowed = false;
  state->CloseTaskView();
}

void App::selectNew() {
  trayRefresh refresh{this};
  leavePage("new");
}

void App::newTask() {
  selectNew();
  focusNew = true;
}

void App::selectChat() {
  trayRefresh refresh{this};
  leavePage("chat");
  chatList.ScrollToEnd();
  if (historyAsk) return;
  historyAsk = true;
  run([this] { state->EnsureHistory(context()); });
}

void App::selectHighlights() {
  trayRefresh refresh{this};
  leavePage("highlights");
  run([this] { state->OpenHighlights(context()); });
}

void App::openHighlights() {
  openMain();
  uiUpdate([this] { selectHighlights(); });
}

void App::selectTask(int64_t taskID) {
  trayRefresh refresh{this};
  needsReport = 0;
  if (isReport(taskID, state->Snapshot())) needsReport = taskID;
  state->ShowTerminal("", "");
  selCard.clear();
  cardFocusKey.clear();
  arrowed = false;
  std::string key = taskSel(taskID);
  if (sel == key) return;
  taskTermErrID = 0;
  taskTermErr.clear();
  sel = key;
  taskList = orvo::ui::ListState();
  taskList.ScrollToEnd();
  openTask(taskID);
}

void App::openTask(int64_t taskID) {
  run([this, taskID] { state->OpenTask(context(), taskID); });
}

void App::selectCard(const appstate::Card& card) {
  trayRefresh refresh{this};
  if (int64_t task = cardTask(card); task != 0) {
    selectTask(task);
  } else {
    selectHighlights();
  }
  needsReport = 0;
  selCard = card.Key();
  focusEventID = card.Item.EventID;
  focusUntil = now() + kEventMark;
  scrollCard = card.Item.EventID;
}

void App::showChatEvent(int64_t eventID) {
  selectChat();
  focusEventID = eventID;
  focusUntil = now() + kEventMark;
  scrollCard = eventID;
}

std::string App::liveCard() {
  if (selCard.empty()) return "";
  for (const appstate::Card& card : openCards(state->Snapshot())) {
    if (card.Key() == selCard) return selCard;
  }
  return "";
}

std::string App::navCurrent() {
  std::string live = liveCard();
  appstate::Snapshot snap = state->Snapshot();
  if (live.empty()) {
    // Only the open task's own record is looked at: the groups are made
    // from the frame's snapshot, not from this one.
    const int64_t open = selectedTask();
    if (isReport(open, snap)) return reportSel(open);
  }
  if (selectedSessionWaits(snap)) return "waiting-" + sel;
  if (!live.empty()) return cardSel(live);
  return sel;
}

bool App::selectedSessionWaits(const appstate::Snapshot& snap) {
  const zibapi::OwnerSession* session = selectedSession(snap);
  return session != nullptr && session->State == "waiting";
}

// ---- Tasks and cards ----

bool taskActive(const zibapi::Task& task) {
  return task.Status == "idle" || task.Status == "closing" || task.Status == "running" ||
         task.Status == "stopping";
}

int64_t taskLastAt(const zibapi::Task& task) { return std::max(task.CreatedAt, task.ReportedAt); }

bool taskBefore(const zibapi::Task& a, const zibapi::Task& b) {
  int64_t at = taskLastAt(a);
  int64_t bt = taskLastAt(b);
  if (at != bt) return at > bt;
  return a.ID > b.ID;
}

bool taskSortedBefore(std::string_view sort, const zibapi::Task& a, const zibapi::Task& b) {
  if (sort != "created") return taskBefore(a, b);
  if (a.CreatedAt != b.CreatedAt) return a.CreatedAt > b.CreatedAt;
  return a.ID > b.ID;
}

std::vector<appstate::Card> openCards(const appstate::Snapshot& snap) {
  std::vector<appstate::Card> open;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open()) open.push_back(card);
  }
  return open;
}

int64_t cardTask(const appstate::Card& card) {
  if (!card.Item.Approval || !card.Item.Approval->Task) return 0;
  return *card.Item.Approval->Task;
}

}  // namespace kuvo::mac
