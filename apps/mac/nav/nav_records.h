#pragma once

// The navigation column's records that App keeps between frames: the cached
// split of the task list, the groups of one frame, the rows of its list and
// what they were made from, and the search jump target. Kept apart from nav.h so that app.h needs
// no toolkit header.
//
// Thread contract: plain values, touched on the UI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/nav/list_changes.h"
#include "apps/mac/task/task_plan.h"
#include "base/clock.h"

namespace kuvo::mac {

// Tasks by address, into the snapshot's list: a frame's groups point into
// it rather than copying thousands of task records.
using taskRefs = shiftedRefs<zibapi::Task>;

// What the column's order and groups read of one task record, in a few
// bytes: a new list is compared with these rather than with the records
// before, which thousands of records make slow to read again. The status
// and the display state are numbered among the engine's words; another word
// (0) is compared in the record itself.
struct taskFacts {
  int64_t id = 0;
  int64_t createdAt = 0;
  int64_t reportedAt = 0;
  const zibapi::Task* record = nullptr;
  uint8_t flags = 0;  // pinned, later, decide, waiting for its folder, busy in the background
  uint8_t status = 0;
  uint8_t display = 0;
};

// The cached split of the engine's task list into open and other tasks,
// each in the column's order, by address into `of`. of keeps the split list
// alive, so comparing the pointer recognises the very list the state model
// handed out before, and the addresses stay valid. A new list that differs
// in a few tasks takes the order of the one before and moves those tasks
// alone; one that differs in many is sorted whole.
struct taskSplit {
  appstate::SharedList<zibapi::Task> of;
  std::vector<taskFacts> facts;  // by index into *of; empty when of was numbered after one numbered
  // The numbers the state model gave the records of of (null: none): a new
  // list numbered too is compared with of by numbers.
  std::shared_ptr<const appstate::TaskRevisionList> revisions;
  taskRefs active;
  taskRefs closed;
  int64_t sorts = 0;  // how many times an order was made
  // When the last new list differed in few tasks from the one before
  // (from): how, so that the groups made from `from` move those alone.
  appstate::SharedList<zibapi::Task> from;
  std::optional<listChanges> changes;
  // For the benchmark and the tests that count work: orders made by sorting
  // a whole list, tasks placed one by one, and the comparisons that took.
  int64_t whole = 0;
  int64_t placed = 0;
  int64_t compared = 0;
  int64_t read = 0;  // records read to tell a new list from the one before
};

// The task groups of one frame, each in its drawing order. Report tasks are
// in none of the others: the needs-you group shows them.
struct navTaskGroups {
  taskRefs reports;  // in the needs-you order, into the snapshot's list
  taskRefs running;
  taskRefs recent;   // done, pinned first
  taskRefs earlier;  // done and quiet for a day
  taskRefs later;
  taskRefs closed;
  // The engine's open list was not empty before the reports were taken out.
  bool hadActive = false;
};

// What the groups were made from: while all of it is the same and the clock
// has not reached `until` (when the next done task becomes a day quiet),
// the groups of the last frame are the groups of this one.
struct navGroupsMade {
  appstate::SharedList<zibapi::Task> tasks;
  std::map<int64_t, bool> unread;
  std::set<int64_t> carded;  // tasks an open card asks about
  std::string sel;
  int64_t needsReport = 0;
  int64_t sorts = -1;  // lastSplit.sorts: a new order sorts again
  int64_t until = 0;   // Unix milliseconds
  navTaskGroups groups;
  int64_t made = 0;  // how many times groups were made, for the tests that count work
  // Whether the groups were last moved to their list by lastSplit's changes
  // with nothing but the addresses changed (every task kept, none came,
  // went or changed what the groups read): what was made of the groups
  // before moves the same way (groupsMovedAlone).
  bool movedAlone = false;
};

// The kinds of rows of the column's list below the needs-you group.
enum class navItemKind : uint8_t {
  kReportsHeading,  // "New reports"
  kRunningHeading,
  kDoneHeading,
  kTasksHeading,  // the heading of an empty task section
  kLaterHeading,
  kNoTasks,
  kTask,
  kReport,
  kEarlierFold,
  kClosedFold,
  kReview,  // the Review heading and its pages, one row
  kApps,    // the feature pages' group at the foot, one row
  kSessionsHeading,
  kSessionsNote,  // loading or none yet
  kSessionsError,
  kRepo,
  kSession,
  kSessionsEarlier,
  kUnreachable,
};

// One row of the column's virtualised list. The rows of a group's box know
// their place in it, so the box is drawn a slice per row and a frame builds
// only the rows in view. A task is named by its index in the task list the
// rows were made for (navItemsMade::of), so that a new list the engine sent
// for a change to one record, every task at its index, leaves the rows as
// they are; sessions are read by address from the snapshot's list. The
// list's row builder keeps both lists alive.
struct navItem {
  navItemKind kind = navItemKind::kTask;
  int32_t task = -1;  // the index in navItemsMade::of; -1 for a row without a task
  const zibapi::OwnerSession* session = nullptr;
  const std::string* text = nullptr;  // the repository or the unreachable host
  int count = 0;                      // a heading's or a fold's number
  bool first = false;   // the first task heading: the order button and the pin error line
  bool card = false;    // a task row whose task an open card asks about
  bool unread = false;  // a report row's task has an unread report
  bool boxed = false, boxTop = false, boxBottom = false, rule = false;
  // A row without a record of its own: its place among the rows of its kind,
  // which tells it apart from them.
  int place = 0;
};

// One asking row of the needs-you group: an open card, a waiting session or
// an asking report, pointing into the snapshot the rows were taken from.
struct needsRow {
  const appstate::Card* card = nullptr;
  const zibapi::OwnerSession* session = nullptr;
  const zibapi::Task* task = nullptr;
};

// The needs-you group past its open cards as last made: the waiting agent
// sessions and the asking reports, key for row, then the keys of the
// reports that do not ask. Made again only when the task groups or the
// session list change, not on every frame; the rows point into the lists
// the groups and `sessions` hold.
struct needsMade {
  int64_t groups = -1;  // navGroupsMade::made
  std::shared_ptr<const std::vector<zibapi::OwnerSession>> sessions;
  std::shared_ptr<const std::vector<std::string>> asking;
  std::shared_ptr<const std::vector<needsRow>> rows;
  std::vector<std::string> quiet;
  int64_t made = 0;   // how many times, for the tests that count work
  int64_t moved = 0;  // how many times the rows were moved to a new list alone
};

// The column's rows as last made, and what they were made from besides the
// groups and the sessions' split, which have their own generations.
struct navItemsMade {
  int64_t groups = -1;    // navGroupsMade::made
  int64_t sessions = -1;  // sessionsMade::made
  bool closedOpen = false, earlierOpen = false, sessionsClosed = false, sessionsEarlier = false;
  bool review = false;
  int apps = 0;
  std::string sessionsError;
  bool sessionsLoaded = false;
  std::shared_ptr<const std::vector<std::string>> unreachable;
  std::shared_ptr<const std::vector<navItem>> items;
  appstate::SharedList<zibapi::Task> of;  // the task list the rows' indices are into
  int64_t made = 0;
  int64_t moved = 0;  // how many times the rows were moved to a new list alone
  // Of those, how many times the rows were written anew, the tasks' indices
  // having moved; a list changed in place takes the rows as they are.
  int64_t rewritten = 0;

  // The task of a row, from the list the rows are for; null for none.
  static const zibapi::Task* taskOf(const navItem& item,
                                    const appstate::SharedList<zibapi::Task>& of) {
    return item.task >= 0 && of ? &(*of)[static_cast<size_t>(item.task)] : nullptr;
  }
};

// What a task's row shows, worked out from the task and the caller's flags:
// the look word ("done", "error", "waiting", "working", "unknown" or the
// engine's display state), whether it asks to be looked at, the pill's word,
// the row's tooltip and its key.
struct taskRowState {
  std::string look;
  bool attention = false;
  std::string word;
  std::string tip;
  std::string key;
};

// The words of one task's row as last made: its state, its number and the
// time of its last activity, with the revision of the task record and the
// flags they were made from. A row of the same record and flags takes them
// as they are; the time is worded again once the clock reaches `whenUntil`.
struct taskRowWords {
  const zibapi::Task* task = nullptr;  // the record, by address into taskRowsMade::of
  uint64_t revision = 0;               // the number of its revision; 0 for a list unnumbered
  int64_t seen = 0;                    // the taskRowsMade::lists of the last list it was asked in
  bool openCard = false, unread = false, report = false;
  taskRowState state;
  std::string number;                       // "#" and the task's number
  planCountWords plan;                      // its plan's counter
  std::string when;                         // how long ago it was last active ("5m ago")
  std::optional<base::TimePoint> whenTurn;  // when that text next reads differently
  base::TimePoint whenAt, whenUntil;        // it was worded at whenAt, holds until whenUntil
};

// The rows' words by task number, made once per revision of a task record
// rather than on every frame a row is built: a task list is immutable, so
// while `of` is the snapshot's list an address in it names one revision
// (`of` keeps the list alive, and with it the addresses). A new list whose
// records come numbered by revision keeps the words of the records whose
// numbers it holds, since the engine sends its whole list for any change;
// one unnumbered, or another language, starts afresh.
struct taskRowsMade {
  appstate::SharedList<zibapi::Task> of;
  int64_t lists = 0;  // how many lists `of` has been
  std::string locale;
  std::unordered_map<int64_t, taskRowWords> rows;
  taskRowWords loose;  // the words of a row whose record is not in `of`, for that row only
  int64_t made = 0;    // how many times a row's words were made, for the tests that count work
  int64_t timed = 0;   // how many times a row's time alone was worded again
};

// How a task row's second line reads (task_rows.cpp).
struct taskLooks {
  bool working = false;
  bool quiet = false;
  bool done = false;
  std::string stuck;
};

// The message a search jump scrolls to and rings; an empty sel means none.
struct findSpot {
  std::string sel;  // "task:" + id or "session:" + id
  int64_t at = 0;
  std::string kind;  // a task timeline entry's kind; empty on a session page
  int seq = 0;       // a session message's number; 0 on a task page
  bool scrolled = false;
  base::TimePoint until;
};

}  // namespace kuvo::mac
