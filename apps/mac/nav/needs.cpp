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

std::set<int64_t> cardedTasks(const appstate::Snapshot& snap) {
  std::set<int64_t> carded;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open() && card.Item.Approval && card.Item.Approval->Task) {
      carded.insert(*card.Item.Approval->Task);
    }
  }
  return carded;
}

bool reportBefore(const zibapi::Task& a, const zibapi::Task& b) {
  if (asks(a) != asks(b)) return asks(a);
  int64_t at = std::max(a.CreatedAt, a.ReportedAt);
  int64_t bt = std::max(b.CreatedAt, b.ReportedAt);
  if (at != bt) return at > bt;
  return a.ID > b.ID;
}

bool App::isReport(const zibapi::Task& task, const std::set<int64_t>& carded,
                   const appstate::Snapshot& snap) {
  if (carded.contains(task.ID)) return false;
  bool reading = task.ID == needsReport && task.ID == selectedTask() && beingRead(task);
  return reading || snap.TaskUnread.contains(task.ID) || asks(task);
}

bool App::isReport(int64_t id, const appstate::Snapshot& snap) {
  if (!snap.Tasks || id == 0) return false;
  // Asked on every frame for the open task: found by its id, not by a walk
  // over thousands of records.
  const zibapi::Task* task = listedTask(snap, id);
  return task != nullptr && isReport(*task, cardedTasks(snap), snap);
}

taskRefs App::findReportTasks(const appstate::Snapshot& snap) {
  const std::set<int64_t> carded = cardedTasks(snap);
  taskRefs reports;
  if (!snap.Tasks) return reports;
  for (const zibapi::Task& task : *snap.Tasks) {
    if (isReport(task, carded, snap)) reports.push_back(&task);
  }
  std::stable_sort(
      reports.refs().begin(), reports.refs().end(),
      [](const zibapi::Task* a, const zibapi::Task* b) { return reportBefore(*a, *b); });
  return reports;
}

namespace {

// The open cards' rows and keys, in the order of the snapshot's list.
std::vector<needsRow> cardRowsOf(const appstate::Snapshot& snap) {
  std::vector<needsRow> rows;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Open()) rows.push_back({.card = &card});
  }
  return rows;
}

// The keys of those rows, in their order.
std::vector<std::string> cardKeysOf(const std::vector<needsRow>& cards) {
  std::vector<std::string> keys;
  keys.reserve(cards.size());
  for (const needsRow& row : cards) keys.push_back("card:" + row.card->Key());
  return keys;
}

}  // namespace

const needsMade& App::needsFor(const appstate::Snapshot& snap) {
  const navTaskGroups& groups = taskGroupsFor(snap);
  needsMade& m = needsCache;
  if (m.made > 0 && m.groups == groupsMade.made && m.sessions == snap.OwnerSessions) return m;
  // A new list that moved no task between groups or in their order (the
  // engine sends its whole list for a change to one record) asks the same:
  // the rows follow their records to it unread.
  if (const listChanges* moved = groupsMovedAlone(m.groups);
      moved != nullptr && m.made > 0 && m.sessions == snap.OwnerSessions) {
    auto rows = std::make_shared<std::vector<needsRow>>(*m.rows);
    for (needsRow& row : *rows) {
      if (row.task != nullptr) row.task = keptRef(row.task, *lastSplit.from, *lastSplit.of, *moved);
    }
    m.rows = std::move(rows);
    m.groups = groupsMade.made;
    m.moved++;
    return m;
  }
  auto asking = std::make_shared<std::vector<std::string>>();
  auto rows = std::make_shared<std::vector<needsRow>>();
  m.quiet.clear();
  if (snap.OwnerSessions) {
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      if (session.State != "waiting") continue;
      asking->push_back("waiting-session:" + session.ID);
      rows->push_back({.session = &session});
    }
  }
  for (const zibapi::Task* task : groups.reports) {
    std::string key = "report:" + std::to_string(task->ID);
    if (!asks(*task)) {
      m.quiet.push_back(std::move(key));
      continue;
    }
    asking->push_back(std::move(key));
    rows->push_back({.task = task});
  }
  m.groups = groupsMade.made;
  m.sessions = snap.OwnerSessions;
  m.asking = std::move(asking);
  m.rows = std::move(rows);
  m.made++;
  return m;
}

std::vector<std::string> App::askOrder(const appstate::Snapshot& snap) {
  std::vector<std::string> keys = cardKeysOf(cardRowsOf(snap));
  const needsMade& made = needsFor(snap);
  keys.insert(keys.end(), made.asking->begin(), made.asking->end());
  return keysOnce(std::move(keys));
}

std::vector<std::string> App::needsOrder(const appstate::Snapshot& snap) {
  std::vector<std::string> keys = askOrder(snap);
  const needsMade& made = needsFor(snap);
  keys.insert(keys.end(), made.quiet.begin(), made.quiet.end());
  return keysOnce(std::move(keys));
}

std::vector<std::string> App::visibleNeeds(const std::vector<std::string>& keys) {
  const size_t shown = visibleNeedsCount(keys, {});
  return {keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(shown)};
}

size_t App::visibleNeedsCount(const std::vector<std::string>& cards,
                              const std::vector<std::string>& rest) {
  const size_t total = cards.size() + rest.size();
  // Reaching a folded item by the keyboard or the tray unfolds the group.
  if (!needsOpen && total > kNeedsFolded) {
    // Within a frame's column the current row is the one held for it.
    const std::string current = currentMarks().first;
    auto hidden = [&](const std::vector<std::string>& keys, size_t from) {
      return std::find(keys.begin() + static_cast<std::ptrdiff_t>(std::min(from, keys.size())),
                       keys.end(), current) != keys.end();
    };
    const size_t restFrom = kNeedsFolded > cards.size() ? kNeedsFolded - cards.size() : 0;
    if (hidden(cards, kNeedsFolded) || hidden(rest, restFrom)) needsOpen = true;
  }
  return needsOpen || total <= kNeedsFolded ? total : kNeedsFolded;
}

std::vector<std::string> App::needsNav(const appstate::Snapshot& snap) {
  std::vector<std::string> keys = cardKeysOf(cardRowsOf(snap));
  const needsMade& made = needsFor(snap);
  const size_t shown = visibleNeedsCount(keys, *made.asking);
  keys.resize(std::min(keys.size(), shown));
  keys.reserve(shown + made.quiet.size());
  for (size_t i = 0; keys.size() < shown; ++i) keys.push_back((*made.asking)[i]);
  keys.insert(keys.end(), made.quiet.begin(), made.quiet.end());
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
  const palette& p = colors(ctx);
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
  std::vector<needsRow> rows = cardRowsOf(snap);
  const needsMade& made = needsFor(snap);
  rows.insert(rows.end(), made.rows->begin(), made.rows->end());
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
  const std::vector<needsRow> cards = cardRowsOf(snap);
  const std::vector<std::string> cardKeys = cardKeysOf(cards);
  const needsMade& made = needsFor(snap);
  const size_t total = cards.size() + made.asking->size();
  if (total == 0) return;
  const size_t shown = visibleNeedsCount(cardKeys, *made.asking);
  navHeading(ctx, icons().inbox, locales::NeedsTitle(), static_cast<int>(total));
  navGroup(ctx, [&] {
    for (size_t i = 0; i < shown && i < total; i++) {
      if (i > 0) navRule(ctx);
      needsRowView(ctx, i < cards.size() ? cards[i] : (*made.rows)[i - cards.size()], snap);
    }
    if (total <= kNeedsFolded) return;
    navRule(ctx);
    if (needsFoldButton(ctx, needsOpen, total)) needsOpen = !needsOpen;
  });
}

void App::needsArea(const ui::Context& ctx, const std::shared_ptr<const appstate::Snapshot>& kept,
                    float share) {
  const appstate::Snapshot& snap = *kept;
  std::vector<std::string> cardKeys = cardKeysOf(cardRowsOf(snap));
  const needsMade& made = needsFor(snap);
  const size_t shown = visibleNeedsCount(cardKeys, *made.asking);
  // The bound is a share of the column, which alert bars above it make
  // shorter than the window; its height is known only once laid out. The
  // window's share is the most the area can be, and so decides whether the
  // rows could overflow it.
  const float most = ctx.Size().second * share;
  if (static_cast<float>(shown) * kNeedsRowAtLeast <= most) {
    needsShown.clear();
    ui::Scroll(ctx).FillWidth().Padding({0, 12}).MaxHeightPercent(share * 100).Children([&] {
      needsGroup(ctx, snap);
    });
    return;
  }
  // More rows than the scroller holds: it is as high as it may be either
  // way, and a frame builds only the rows in view. The list builds rows it
  // had not built yet while it lays out, after this function: the rows keep
  // the snapshot their records live in. The rows past the cards are the
  // ones made when the group last changed, read where they are.
  auto cards = std::make_shared<const std::vector<needsRow>>(cardRowsOf(snap));
  auto keys = std::make_shared<const std::vector<std::string>>(std::move(cardKeys));
  std::shared_ptr<const std::vector<std::string>> asking = made.asking;
  std::shared_ptr<const std::vector<needsRow>> rows = made.rows;
  const size_t total = keys->size() + asking->size();
  const size_t listed = std::min(shown, total);
  const int count = static_cast<int>(listed) + 2;  // the heading and the fold
  auto keyOf = [keys, asking](size_t at) -> const std::string& {
    return at < keys->size() ? (*keys)[at] : (*asking)[at - keys->size()];
  };
  const std::string& current = marks_.current;
  if (current != needsShown) {
    needsShown = current;
    for (size_t at = 0; at < listed; ++at) {
      if (keyOf(at) != current) continue;
      needsList.ScrollIntoView(static_cast<int>(at) + 1);
      break;
    }
  }
  needsList.Key = [keyOf, listed](int i) {
    if (i == 0) return ui::Key("needs-heading");
    const size_t at = static_cast<size_t>(i - 1);
    return at < listed ? ui::Key(keyOf(at)) : ui::Key("needs-fold");
  };
  ui::List(ctx, &needsList, count, {[this, cards, rows, kept, total, listed](const ui::ListRow& r) {
             const ui::Context& c = *r.Context;
             if (r.Index == 0) {
               ui::Column(c).FillWidth().Children([&] {
                 navHeading(c, icons().inbox, locales::NeedsTitle(), static_cast<int>(total));
               });
               return;
             }
             const size_t i = static_cast<size_t>(r.Index - 1);
             if (i < listed) {
               const needsRow& row = i < cards->size() ? (*cards)[i] : (*rows)[i - cards->size()];
               navBoxSlice(c, i == 0, false, i > 0, [&] { needsRowView(c, row, *kept); });
               return;
             }
             navBoxSlice(c, false, true, true, [&] {
               if (needsFoldButton(c, needsOpen, total)) needsOpen = !needsOpen;
             });
           }})
      .FillWidth()
      .Padding({0, 12})
      .HeightPercent(share * 100);
}

void App::openNextNeeds() {
  openMain();
  uiUpdate([this] { nextNeeds(state->Snapshot()); });
}

}  // namespace kuvo::mac
