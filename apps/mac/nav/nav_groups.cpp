// How the engine's task list becomes the column's groups (running, done with
// its earlier fold, later, closed; the reports go to the needs-you group),
// and the keyboard order through the column's rows that the arrow keys walk.

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/list_changes.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"

namespace kuvo::mac {
namespace {

constexpr int64_t kEarlierAfterMs = 24 * 60 * 60 * 1000;

int64_t unixMilli(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

bool busyInBackground(const zibapi::Task& task) {
  if (task.Status != "idle" || task.DisplayState == "error") return false;
  return std::any_of(task.Background.begin(), task.Background.end(),
                     [](const zibapi::TaskBackground& job) { return !job.Service; });
}

}  // namespace

bool taskUnderway(const zibapi::Task& task) {
  return task.Status == "closing" || task.Status == "running" || task.Status == "stopping" ||
         task.DirWait.has_value() || busyInBackground(task);
}

bool laterResting(const zibapi::Task& task) { return task.Later && !taskUnderway(task); }

taskRefs pinnedFirst(taskRefs tasks) {
  std::vector<const zibapi::Task*>& refs = tasks.refs();
  std::stable_partition(refs.begin(), refs.end(),
                        [](const zibapi::Task* task) { return task->Pinned; });
  return tasks;
}

taskRefs withoutTasks(taskRefs list, const taskRefs& drop) {
  if (drop.empty()) return list;
  std::set<int64_t> ids;
  for (const zibapi::Task* task : drop) ids.insert(task->ID);
  std::erase_if(list.refs(), [&ids](const zibapi::Task* task) { return ids.contains(task->ID); });
  return list;
}

std::pair<taskRefs, taskRefs> splitRunning(const taskRefs& tasks) {
  taskRefs running;
  taskRefs rest;
  for (const zibapi::Task* task : tasks) (taskUnderway(*task) ? running : rest).push_back(task);
  return {pinnedFirst(std::move(running)), std::move(rest)};
}

namespace {

// The number of word among words, from 1; 0 for any other.
uint8_t wordNumber(std::string_view word, std::initializer_list<std::string_view> words) {
  uint8_t n = 1;
  for (std::string_view w : words) {
    if (w == word) return n;
    n++;
  }
  return 0;
}

// Everything the column's order and groups read of a task; the row reads
// the record itself.
taskFacts factsOf(const zibapi::Task& task) {
  const uint8_t flags = (task.Pinned ? 1 : 0) | (task.Later ? 2 : 0) | (task.Decide ? 4 : 0) |
                        (task.DirWait.has_value() ? 8 : 0) | (busyInBackground(task) ? 16 : 0);
  return {
      .id = task.ID,
      .createdAt = task.CreatedAt,
      .reportedAt = task.ReportedAt,
      .record = &task,
      .flags = flags,
      .status =
          wordNumber(task.Status, {"idle", "running", "closed", "stopped", "stopping", "closing"}),
      .display = wordNumber(task.DisplayState, {"", "done", "working", "waiting", "error", "idle"}),
  };
}

bool sameFacts(const taskFacts& a, const taskFacts& b) {
  return a.id == b.id && a.createdAt == b.createdAt && a.reportedAt == b.reportedAt &&
         a.flags == b.flags && a.status == b.status && a.display == b.display &&
         (a.status != 0 || a.record->Status == b.record->Status) &&
         (a.display != 0 || a.record->DisplayState == b.record->DisplayState);
}

// The facts of every record of tasks, by index.
std::vector<taskFacts> factsOfList(const std::vector<zibapi::Task>& tasks) {
  std::vector<taskFacts> facts;
  facts.reserve(tasks.size());
  // The fields read lie on several cache lines of records a few hundred
  // bytes long: asking for those of the records a little ahead lets the
  // reads overlap rather than wait for memory one after the other.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < tasks.size(); i++) {
    if (i + kAhead < tasks.size()) {
      const zibapi::Task& ahead = tasks[i + kAhead];
      __builtin_prefetch(&ahead.DisplayState);
      __builtin_prefetch(&ahead.Pinned);
      __builtin_prefetch(&ahead.Status);
      __builtin_prefetch(&ahead.CreatedAt);
      __builtin_prefetch(&ahead.Background);
      // A boxed part is there when its pointer is set.
      __builtin_prefetch(&ahead.DirWait);
    }
    facts.push_back(factsOf(tasks[i]));
  }
  return facts;
}

// Whether a done task folds under Earlier: quiet for a day, and nothing
// keeping it among the recent rows. One recent only for its time lowers
// until to when it folds.
bool foldsEarlier(const zibapi::Task& task, const std::set<int64_t>& carded, int64_t open,
                  int64_t cutoff, const appstate::Snapshot& snap, int64_t& until) {
  const bool quiet = task.Status == "idle" &&
                     (task.DisplayState.empty() || task.DisplayState == "done") && !task.Pinned &&
                     !task.Decide && !snap.TaskUnread.contains(task.ID) &&
                     !carded.contains(task.ID) && task.ID != open;
  if (quiet && taskLastAt(task) >= cutoff) {
    // Recent only for its time: it folds away a day after its last report.
    // One from too far ahead for that sum folds at the latest time there
    // is, where the sum overflowed into a time long past and the column
    // made its groups afresh on every frame.
    const int64_t folds =
        std::min(taskLastAt(task), std::numeric_limits<int64_t>::max() - kEarlierAfterMs - 1) +
        kEarlierAfterMs + 1;
    until = until == 0 ? folds : std::min(until, folds);
    return false;
  }
  return quiet;
}

}  // namespace

bool App::taskColumnBefore(const zibapi::Task* a, const zibapi::Task* b) const {
  // Equal for the order, the place in the list decides, so that the order is
  // one however it was reached.
  if (taskSortedBefore(taskSort, *a, *b)) return true;
  return !taskSortedBefore(taskSort, *b, *a) && a < b;
}

std::pair<const taskRefs&, const taskRefs&> App::splitTasks(
    const appstate::SharedList<zibapi::Task>& tasks,
    const std::shared_ptr<const appstate::TaskRevisionList>& revisions) {
  // The state model hands out the very same list until it changes, so the
  // pointer tells whether the sort can be skipped.
  if (tasks && tasks == lastSplit.of) return {lastSplit.active, lastSplit.closed};
  static const std::vector<zibapi::Task> none;
  const std::vector<zibapi::Task>& now = tasks ? *tasks : none;
  const std::vector<zibapi::Task>& before = lastSplit.of ? *lastSplit.of : none;
  auto less = [this](const zibapi::Task* a, const zibapi::Task* b) {
    return taskColumnBefore(a, b);
  };
  const size_t most = now.size() / 8 + 4;
  const bool sized =
      !before.empty() && lastSplit.active.size() + lastSplit.closed.size() == before.size();
  // Where the state model numbered both lists' revisions, the records that
  // kept their numbers are not read at all.
  const bool numbered = tasks && revisions && revisions->of == tasks;
  std::optional<listChanges> changes;
  std::vector<taskFacts> facts;
  if (numbered && lastSplit.revisions && sized) {
    auto same = [](const zibapi::Task& a, const zibapi::Task& b) {
      return sameFacts(factsOf(a), factsOf(b));
    };
    changes = numberedChangesOf(
        before, lastSplit.revisions->numbers, now, revisions->numbers, most,
        [](const zibapi::Task& t) { return t.ID; }, same, lastSplit.read,
        appstate::DifferAfter(*revisions, *lastSplit.revisions));
  } else {
    facts = factsOfList(now);
    lastSplit.read += static_cast<int64_t>(now.size());
    if (tasks && sized && lastSplit.facts.size() == before.size()) {
      changes = listChangesOf(
          lastSplit.facts, facts, most, [](const taskFacts& f) { return f.id; }, sameFacts);
    }
  }
  if (changes) {
    moveRefs(lastSplit.active, before, now, *changes);
    moveRefs(lastSplit.closed, before, now, *changes);
    for (size_t i : changes->placed) {
      const zibapi::Task* task = &now[i];
      placeRef(taskActive(*task) ? lastSplit.active : lastSplit.closed, task, less,
               lastSplit.compared);
    }
    lastSplit.placed += static_cast<int64_t>(changes->placed.size());
    lastSplit.from = lastSplit.of;
  } else {
    // A new list sorts the records' addresses; the records stay where the
    // snapshot holds them.
    std::vector<const zibapi::Task*> sorted;
    sorted.reserve(now.size());
    for (const zibapi::Task& task : now) sorted.push_back(&task);
    std::sort(sorted.begin(), sorted.end(), less);
    lastSplit.active.clear();
    lastSplit.closed.clear();
    for (const zibapi::Task* task : sorted) {
      (taskActive(*task) ? lastSplit.active : lastSplit.closed).push_back(task);
    }
    lastSplit.whole++;
    lastSplit.from = nullptr;
  }
  lastSplit.changes = std::move(changes);
  // A list numbered after one numbered keeps no facts: the next list is
  // compared with it by numbers.
  lastSplit.facts = std::move(facts);
  lastSplit.revisions = numbered ? revisions : nullptr;
  lastSplit.sorts++;
  lastSplit.of = tasks;
  return {lastSplit.active, lastSplit.closed};
}

std::pair<taskRefs, taskRefs> App::splitEarlierTasks(const taskRefs& done,
                                                     const appstate::Snapshot& snap) {
  int64_t until = 0;
  return splitEarlierTasks(done, snap, until);
}

std::pair<taskRefs, taskRefs> App::splitEarlierTasks(const taskRefs& done,
                                                     const appstate::Snapshot& snap,
                                                     int64_t& until) {
  std::set<int64_t> carded;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open()) carded.insert(cardTask(card));
  }
  const int64_t cutoff = unixMilli(now()) - kEarlierAfterMs;
  const int64_t open = selectedTask();
  taskRefs recent;
  taskRefs earlier;
  for (const zibapi::Task* task : done) {
    (foldsEarlier(*task, carded, open, cutoff, snap, until) ? earlier : recent).push_back(task);
  }
  return {pinnedFirst(std::move(recent)), std::move(earlier)};
}

navTaskGroups App::taskGroups(const appstate::Snapshot& snap) { return taskGroupsFor(snap); }

const navTaskGroups& App::taskGroupsFor(const appstate::Snapshot& snap) {
  // A done task folds under Earlier by the clock alone: the column draws
  // again the moment the first one's day passes.
  auto foldFrame = [this](int64_t until) {
    if (until != 0) redrawAt(instantOfUnixMs(until));
  };
  navGroupsMade& m = groupsMade;
  const int64_t at = unixMilli(now());
  std::set<int64_t> carded;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open()) carded.insert(cardTask(card));
  }
  // A new order drops the cached split (setTaskSort), and a split made since
  // moves the sort count: either way the groups are made again.
  if (m.made > 0 && m.tasks == snap.Tasks && lastSplit.of == snap.Tasks &&
      m.sorts == lastSplit.sorts && m.sel == sel && m.needsReport == needsReport &&
      (m.until == 0 || at < m.until) && m.carded == carded && m.unread == snap.TaskUnread) {
    foldFrame(m.until);
    return m.groups;
  }
  // A new list that differs in a few tasks from the one the groups were
  // made from moves those tasks alone, when nothing else they read changed.
  splitTasks(snap.Tasks, snap.TaskRevisions);
  const bool follows =
      m.made > 0 && snap.Tasks && lastSplit.changes && m.tasks && lastSplit.from == m.tasks &&
      m.sorts + 1 == lastSplit.sorts && m.sel == sel && m.needsReport == needsReport &&
      (m.until == 0 || at < m.until) && m.carded == carded && m.unread == snap.TaskUnread;
  m.movedAlone = false;
  if (follows) {
    moveTaskGroups(m.groups, carded, snap, m.until);
    m.movedAlone = lastSplit.changes->placed.empty() && lastSplit.changes->gone == 0;
  } else {
    m.until = 0;
    m.groups = makeTaskGroups(snap, m.until);
  }
  foldFrame(m.until);
  m.tasks = snap.Tasks;
  m.sorts = lastSplit.sorts;
  m.sel = sel;
  m.needsReport = needsReport;
  m.carded = std::move(carded);
  m.unread = snap.TaskUnread;
  m.made++;
  return m.groups;
}

const listChanges* App::groupsMovedAlone(int64_t made) const {
  const navGroupsMade& m = groupsMade;
  // Only the groups split lists, so while lastSplit is of the groups' list
  // its changes are the ones the groups moved by; a new order drops them.
  if (made + 1 != m.made || !m.movedAlone || lastSplit.of != m.tasks || !lastSplit.changes) {
    return nullptr;
  }
  return &*lastSplit.changes;
}

navTaskGroups App::makeTaskGroups(const appstate::Snapshot& snap, int64_t& until) {
  navTaskGroups groups;
  auto [active, closed] = splitTasks(snap.Tasks, snap.TaskRevisions);
  groups.hadActive = !active.empty();
  groups.reports = findReportTasks(snap);
  auto [later, open, shut] = splitLater(withoutTasks(std::move(active), groups.reports),
                                        withoutTasks(std::move(closed), groups.reports));
  groups.later = std::move(later);
  groups.closed = std::move(shut);
  auto [running, done] = splitRunning(std::move(open));
  groups.running = std::move(running);
  auto [recent, earlier] = splitEarlierTasks(std::move(done), snap, until);
  groups.recent = std::move(recent);
  groups.earlier = std::move(earlier);
  return groups;
}

void App::moveTaskGroups(navTaskGroups& groups, const std::set<int64_t>& carded,
                         const appstate::Snapshot& snap, int64_t& until) {
  const std::vector<zibapi::Task>& before = *lastSplit.from;
  const std::vector<zibapi::Task>& tasks = *lastSplit.of;
  const listChanges& changes = *lastSplit.changes;
  for (taskRefs* group : {&groups.reports, &groups.running, &groups.recent, &groups.earlier,
                          &groups.later, &groups.closed}) {
    moveRefs(*group, before, tasks, changes);
  }
  groups.hadActive = !lastSplit.active.empty();
  auto column = [this](const zibapi::Task* a, const zibapi::Task* b) {
    return taskColumnBefore(a, b);
  };
  // Running and recent tasks have the pinned ones first.
  auto pinned = [this](const zibapi::Task* a, const zibapi::Task* b) {
    if (a->Pinned != b->Pinned) return a->Pinned;
    return taskColumnBefore(a, b);
  };
  // Reports equal for their order keep their order in the list.
  auto report = [](const zibapi::Task* a, const zibapi::Task* b) {
    if (reportBefore(*a, *b)) return true;
    return !reportBefore(*b, *a) && a < b;
  };
  const std::set<int64_t> reportCarded = cardedTasks(snap);
  const int64_t cutoff = unixMilli(now()) - kEarlierAfterMs;
  const int64_t open = selectedTask();
  int64_t& compared = lastSplit.compared;
  for (size_t i : changes.placed) {
    const zibapi::Task* task = &tasks[i];
    if (isReport(*task, reportCarded, snap)) {
      placeRef(groups.reports, task, report, compared);
    } else if (laterResting(*task)) {
      placeRef(groups.later, task, column, compared);
    } else if (!taskActive(*task)) {
      placeRef(groups.closed, task, column, compared);
    } else if (taskUnderway(*task)) {
      placeRef(groups.running, task, pinned, compared);
    } else if (foldsEarlier(*task, carded, open, cutoff, snap, until)) {
      placeRef(groups.earlier, task, column, compared);
    } else {
      placeRef(groups.recent, task, pinned, compared);
    }
  }
}

std::vector<std::string> App::navOrder(const appstate::Snapshot& snap) {
  std::vector<std::string> order = {"new", "highlights"};
  for (std::string& key : appSels(featureList, names, /*top=*/true))
    order.push_back(std::move(key));
  for (std::string& key : needsNav(snap)) order.push_back(std::move(key));
  // The sessions come right after the needs-you rows although their group is
  // drawn at the foot of the column; the waiting ones stand in needs-you.
  if (!sessionsClosed && snap.OwnerSessions) {
    const sessionsMade& split = sessionSplitFor(snap);
    const sessionRefs& current = split.current;
    const sessionRefs& earlier = split.earlier;
    auto addSessions = [&order](const sessionRefs& sessions) {
      for (const zibapi::OwnerSession* s : sessions) {
        if (s->State != "waiting") order.push_back("session:" + s->ID);
      }
    };
    addSessions(current);
    if (earlierOpen) addSessions(earlier);
  }
  const navTaskGroups& groups = taskGroupsFor(snap);
  auto add = [&order](const taskRefs& tasks) {
    for (const zibapi::Task* task : tasks) order.push_back(taskSel(task->ID));
  };
  add(groups.running);
  add(groups.recent);
  if (tasksEarlierOpen) add(groups.earlier);
  add(groups.later);
  if (closedOpen) add(groups.closed);
  if (snap.Review.Ready && !snap.Review.Hidden) {
    for (std::string& key : reviewPages(snap)) order.push_back(std::move(key));
  }
  for (std::string& key : appSels(featureList, names, /*top=*/false))
    order.push_back(std::move(key));
  return keysOnce(std::move(order));
}

void App::navMove(int step, const appstate::Snapshot& snap) {
  std::vector<std::string> order = navOrder(snap);
  std::string current = navCurrent();
  auto found = std::find(order.begin(), order.end(), current);
  int64_t from = found == order.end() ? 0 : found - order.begin();
  int64_t at = std::clamp<int64_t>(from + step, 0, static_cast<int64_t>(order.size()) - 1);
  // An arrow past either end leaves the page as it is: choosing the shown
  // row again would read its page again on every press.
  if (found != order.end() && at == from) return;
  navChoose(order[at], snap);
}

void App::navChoose(const std::string& key, const appstate::Snapshot& snap) {
  if (key == "new") return selectNew();
  if (key == "highlights") return selectHighlights();
  if (key.starts_with("card:")) {
    for (const appstate::Card& card : openCards(snap)) {
      if (cardSel(card.Key()) == key) return selectCard(card);
    }
    return;
  }
  if (key.starts_with("session:") || key.starts_with("waiting-session:")) {
    if (!snap.OwnerSessions) return;
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      if ("session:" + session.ID == key || "waiting-session:" + session.ID == key) {
        return selectOwnerSession(session);
      }
    }
    return;
  }
  if (key.starts_with("report:")) return selectTask(keyID(key, "report:"));
  if (key.starts_with("task:")) return selectTask(keyID(key, "task:"));
  if (key.starts_with("review:")) return selectReview(key);
  if (key.starts_with("app:")) return selectApp(key.substr(4));
}

std::string connectionWord(const appstate::Snapshot& snap) {
  if (snap.Connection == appstate::Connection::Online) {
    return snap.Session.Rotating ? locales::NavRotating() : locales::NavOnline();
  }
  if (!snap.Note.empty()) return snap.Note;
  return appstate::Label(snap.Connection);
}

}  // namespace kuvo::mac
