// The navigation column's logic on the fake clock: the selection model, the
// task groups, the keyboard order, the needs-you steps, pins and later, the
// card texts, the Highlights line and the search ring.

#include "apps/mac/nav/nav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/formatting.h"

namespace kuvo::mac {
namespace {

using appstate::StateTestAccess;

// Drives a real App from two fixtures, Nav for the selection, the groups and the keyboard steps,
// and TaskRows for the words and looks of one task's row. Tests put lists and cards into the state
// model through StateTestAccess, or pass a snapshot of their own, then call App methods and read
// its fields directly. Page loads run on background threads, so a test that selects pages calls
// settle to join them, and its return value tells how many loads were started. Time moves only
// when a test advances the clock, which makes the time limits exact. The NavChanges tests also
// read the work counters kept in lastSplit, to show that a small change costs little.
constexpr int64_t kHour = 60 * 60 * 1000;

// Without a ReportedAt, taskLastAt falls back to createdAt. Small values such as 10 or 0 therefore
// mean the first moments of the epoch, and an idle task made that way counts as reported long ago.
zibapi::Task navTask(int64_t id, std::string status, int64_t createdAt = 0) {
  zibapi::Task t;
  t.ID = id;
  t.Title = "Task " + std::to_string(id);
  t.Status = std::move(status);
  t.CreatedAt = createdAt;
  return t;
}

// The card's key comes out as "a:" and the id, so its row is "card:a:ap1" for "ap1". Passing
// nullopt makes cardTask return 0, which sends the card to Highlights. The id is copied into Item
// before it is moved into the approval.
appstate::Card navApproval(std::string id, std::optional<int64_t> task, int64_t event = 0) {
  appstate::Card c;
  c.Item.Target = "approval";
  c.Item.ID = id;
  c.Item.EventID = event;
  c.Item.Approval = zibapi::Approval{.ID = std::move(id), .Task = task};
  return c;
}

// The key has the form "q:q1:0" for the id "q1". A question carries no approval, so cardTask is 0
// for it and it belongs to Highlights whatever its kind.
appstate::Card navQuestion(std::string id, std::string kind = "", std::string text = "") {
  appstate::Card c;
  c.Item.Target = "question";
  c.Item.ID = id;
  c.Item.Question = zibapi::Question{.ID = std::move(id), .Kind = std::move(kind)};
  c.Item.Question->Item.Question = std::move(text);
  return c;
}

// Groups hold pointers into a task list, and those differ from one list to the next; the IDs are
// what can be compared.
std::vector<int64_t> navIDs(const taskRefs& tasks) {
  std::vector<int64_t> ids;
  for (const zibapi::Task* t : tasks) ids.push_back(t->ID);
  return ids;
}

// Every call makes a new shared vector, even from equal tasks. Tests of the caches depend on that:
// listOf(*tasks) is a different list with the same contents.
appstate::SharedList<zibapi::Task> listOf(std::vector<zibapi::Task> tasks) {
  return std::make_shared<const std::vector<zibapi::Task>>(std::move(tasks));
}

// The app exists only after make() in SetUp, so tests set its fields in their bodies. English is
// held for the whole test because many expectations are literal texts.
class Nav : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
  }
  // The engine's lists as the state model hands them out.
  void seed(std::vector<zibapi::Task> tasks, std::vector<appstate::Card> cards = {}) {
    // Both lists are replaced, so seed({}, {}) empties the column, and leaving out the cards drops
    // the ones seeded before.
    StateTestAccess::SetLists(*app->state, listOf(std::move(tasks)), nullptr);
    StateTestAccess::SetPending(*app->state, std::move(cards), /*ready=*/true, /*frameCount=*/1);
  }
  appstate::Snapshot snap() { return app->state->Snapshot(); }
  locales::ScopedLocale language{"en"};
  // Joins the background work started so far; the number of tasks it was.
  size_t settle() {
    // The threads are taken out under the lock and joined without it, since a thread that needed
    // tasksMu to finish would otherwise never end. Taking them out also starts the count afresh: a
    // second settle sees only work begun after this swap.
    std::vector<std::thread> started;
    {
      std::lock_guard<std::mutex> lock(tasksMu);
      started.swap(tasks);
    }
    for (std::thread& t : started) t.join();
    return started.size();
  }
  // Milliseconds since the epoch on the fake clock, the unit in which the tasks' CreatedAt and
  // ReportedAt are compared.
  int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch())
        .count();
  }
};

// A number the engine gives below zero reads back as itself, so that its
// task's page is the one shown.
TEST_F(Nav, SelectedTaskReadsOnlyADecimalTaskKey) {
  // The number must fill the rest of the key: "task:12x" parses as 12 but stops before the x, so
  // it counts as 0. The lowest int64_t still fits, while 9223372036854775808 is one above the
  // highest and is refused as out of range. "report:4" fails on the prefix.
  const std::pair<std::string, int64_t> cases[] = {
      {"task:12", 12},
      {"task:12x", 0},
      {"task:", 0},
      {"task:-3", -3},
      {"task:-", 0},
      {"task:-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"task:9223372036854775808", 0},
      {"chat", 0},
      {"report:4", 0},
  };
  for (const auto& [key, id] : cases) {
    app->sel = key;
    EXPECT_EQ(app->selectedTask(), id) << key;
  }
}

// Selecting the shown task again reloads nothing and keeps its error line,
// but still drops the card selection.
TEST_F(Nav, TheSameTaskSelectedTwiceIsNotReloaded) {
  seed({navTask(5, "idle")});
  app->selectTask(5);
  EXPECT_EQ(app->sel, "task:5");
  EXPECT_EQ(settle(), 1u) << "the task is opened once";
  // Set by hand to show how far the second selectTask(5) gets: it clears selCard and arrowed, then
  // returns because sel already equals "task:5", before the error is cleared and the task opened.
  app->taskTermErrID = 5;
  app->taskTermErr = "no terminal";
  app->selCard = "a:x";
  app->arrowed = true;
  app->selectTask(5);
  EXPECT_EQ(settle(), 0u);
  EXPECT_EQ(app->taskTermErr, "no terminal");
  EXPECT_EQ(app->selCard, "");
  EXPECT_FALSE(app->arrowed);
  // Another key passes that check, so the error goes and one load starts. Task 6 need not be in
  // the seeded list for that.
  app->selectTask(6);
  EXPECT_EQ(settle(), 1u);
  EXPECT_EQ(app->taskTermErr, "");
}

// historyAsk is set by the first selectChat, and leaving the page does not reset it. selectNew
// starts no background work, so the single thread counted at the end is the history request.
TEST_F(Nav, TheChatHistoryIsAskedForOnce) {
  app->selectChat();
  app->selectNew();
  app->selectChat();
  EXPECT_EQ(app->sel, "chat");
  EXPECT_EQ(settle(), 1u);
  EXPECT_TRUE(app->historyAsk);
}

// The row that stands for the page: a live card first, then the report row
// of the selected task, then a waiting session, then sel itself.
TEST_F(Nav, NavCurrentPrefersTheLiveCardThenTheReport) {
  zibapi::Task unread = navTask(7, "idle");
  StateTestAccess::SetLists(*app->state, listOf({unread, navTask(8, "running")}), nullptr);
  appstate::Card ask = navApproval("ap1", 8, 40);
  StateTestAccess::SetPending(*app->state, {ask}, true, 1);
  zibapi::OwnerSession waiting;
  waiting.ID = "s1";
  waiting.State = "waiting";
  StateTestAccess::SetOwnerSessions(*app->state, {waiting});
  appstate::Snapshot s = snap();
  s.TaskUnread[7] = true;

  // Task 8 runs and has an open card, but no card is selected yet, so the page's own key stands.
  app->sel = "task:8";
  EXPECT_EQ(app->navCurrent(), "task:8");
  // The card belongs to the task already shown, so selectTask returns early and sel stays;
  // selectCard sets selCard afterwards, and navCurrent then names the card's row.
  app->selectCard(ask);
  EXPECT_EQ(app->sel, "task:8");
  EXPECT_EQ(app->navCurrent(), "card:a:ap1");
  EXPECT_EQ(app->focusEventID, 40);
  // Equality is exact because the fake clock has not moved since selectCard read it.
  EXPECT_EQ(app->focusUntil, clock.Now() + std::chrono::seconds(2));
  EXPECT_EQ(app->scrollCard, 40);

  // Answered: the page's own key again.
  appstate::Card answered = ask;
  // selCard still holds the key. liveCard looks for it among the open cards only, so an answered
  // card loses its mark without the selection being cleared.
  answered.Item.Answered = true;
  StateTestAccess::SetPending(*app->state, {answered}, true, 1);
  EXPECT_EQ(app->liveCard(), "");
  EXPECT_EQ(app->navCurrent(), "task:8");

  app->sel = "session:s1";
  EXPECT_EQ(app->navCurrent(), "waiting-session:s1");
  // The list is read once for a selection, and again when either changes.
  EXPECT_EQ(app->navCurrent(), "waiting-session:s1");
  EXPECT_EQ(app->sessionShown.looked, 1);
  waiting.State = "working";
  StateTestAccess::SetOwnerSessions(*app->state, {waiting});
  EXPECT_EQ(app->navCurrent(), "session:s1");
  // No session with this ID is in the list, so nothing waits and sel itself is returned.
  app->sel = "session:s2";
  EXPECT_EQ(app->navCurrent(), "session:s2");
  // One look for s1 while waiting, one after the session list changed, one after sel changed. The
  // calls made earlier with a task selected added none.
  EXPECT_EQ(app->sessionShown.looked, 3);
  settle();
}

// cardTask gives 0 in both cases, once because there is no approval and once because the approval
// names no task. selCard still holds the key afterwards because selectCard sets it after
// selectHighlights, whose leavePage clears it.
TEST_F(Nav, ACardWithoutATaskOpensHighlights) {
  for (const appstate::Card& c : {navQuestion("q1"), navApproval("ap2", std::nullopt)}) {
    app->sel = "new";
    app->selectCard(c);
    EXPECT_EQ(app->sel, "highlights") << c.Key();
    EXPECT_EQ(app->selCard, c.Key());
  }
  settle();
}

TEST_F(Nav, TheTaskOrderFollowsTheSortPreference) {
  // The last times are 100, 200 and 100, as task 2's report at 200 outweighs its creation at 50.
  // By last time the order is 2, then the tie between 1 and 3, which the higher ID wins. By
  // creation, 3 and 1 tie at 100 and 2 comes last.
  zibapi::Task a = navTask(1, "idle", 100), b = navTask(2, "idle", 50), c = navTask(3, "idle", 100);
  b.ReportedAt = 200;
  struct {
    std::string sort;
    std::vector<int64_t> order;
  } cases[] = {{"", {2, 3, 1}}, {"created", {3, 1, 2}}, {"recent", {2, 3, 1}}};
  for (const auto& c2 : cases) {
    // "recent" is turned into the empty preference, so the third case checks that the order comes
    // back after "created" was in force.
    app->setTaskSort(c2.sort == "recent" ? "" : c2.sort);
    auto [active, closed] = app->splitTasks(listOf({a, b, c}));
    EXPECT_EQ(navIDs(active), c2.order) << c2.sort;
  }
}

// The very list handed out again is not sorted again; a new list or a new
// order is.
TEST_F(Nav, TheSplitIsCachedForTheSameList) {
  // The cache goes by the list object, not by its contents: the second call with the same pointer
  // leaves the count at 1, and an equal copy raises it to 2. The last call brings both a new copy
  // and a new order.
  appstate::SharedList<zibapi::Task> tasks = listOf({navTask(1, "idle"), navTask(2, "stopped")});
  app->splitTasks(tasks);
  auto [active, closed] = app->splitTasks(tasks);
  EXPECT_EQ(app->lastSplit.sorts, 1);
  EXPECT_EQ(navIDs(active), std::vector<int64_t>{1});
  EXPECT_EQ(navIDs(closed), std::vector<int64_t>{2});
  app->splitTasks(listOf(*tasks));
  EXPECT_EQ(app->lastSplit.sorts, 2);
  app->setTaskSort("created");
  app->splitTasks(listOf(*tasks));
  EXPECT_EQ(app->lastSplit.sorts, 3);
}

// Pinned task 3 comes before 1 although it was handed in later. Tasks 5 and 6 are idle by status
// but count as running, 5 with a background command that is no service and 6 with a folder wait.
// Task 4 has only a service and stays in the rest, and so does 7, which is a copy of 5 shown in
// error.
TEST_F(Nav, SplitRunningPutsPinnedRunningTasksFirst) {
  zibapi::Task a = navTask(1, "running"), b = navTask(2, "idle"), c = navTask(3, "running");
  b.Pinned = c.Pinned = true;
  zibapi::Task services = navTask(4, "idle"), busy = navTask(5, "idle"),
               folder = navTask(6, "idle");
  services.Background = {{.Kind = "service", .Service = true}};
  busy.Background = {{.Kind = "agent", .Service = true}, {.Kind = "command", .Service = false}};
  folder.DirWait = zibapi::TaskDirWait{};
  zibapi::Task failing = busy;
  failing.ID = 7;
  failing.DisplayState = "error";
  auto [running, rest] = splitRunning({&a, &b, &c, &services, &busy, &folder, &failing});
  EXPECT_EQ(navIDs(running), (std::vector<int64_t>{3, 1, 5, 6}));
  EXPECT_EQ(navIDs(rest), (std::vector<int64_t>{2, 4, 7}));
}

// A done task reported 25 hours ago folds away unless one of six things
// keeps it among the recent rows.
TEST_F(Nav, TheEarlierFoldAndItsExemptions) {
  // A done task folds away a day after its last activity, so 25 hours is past the limit and the 23
  // hours of fresh are within it.
  const int64_t old = nowMs() - 25 * kHour;
  auto at = [old](int64_t id) {
    zibapi::Task t = navTask(id, "idle", old);
    t.DisplayState = "done";
    return t;
  };
  // Task 1 has nothing to keep it. The others are each kept by one thing: 2 by its pin, 3 by the
  // unread mark, 4 by Decide, 5 by an open card, 6 by a display state other than done, 7 by being
  // the selected page, and 8 simply by its age.
  zibapi::Task plain = at(1), pinned = at(2), unread = at(3), decide = at(4), carded = at(5),
               shown = at(6), selected = at(7), fresh = at(8);
  pinned.Pinned = true;
  decide.Decide = true;
  shown.DisplayState = "working";
  fresh.CreatedAt = nowMs() - 23 * kHour;
  appstate::Snapshot s;
  s.TaskUnread[3] = true;
  s.Pending = {navApproval("ap", 5)};
  app->sel = "task:7";
  auto [recent, earlier] = app->splitEarlierTasks(
      {&plain, &pinned, &unread, &decide, &carded, &shown, &selected, &fresh}, s);
  EXPECT_EQ(navIDs(earlier), std::vector<int64_t>{1});
  EXPECT_EQ(navIDs(recent), (std::vector<int64_t>{2, 3, 4, 5, 6, 7, 8}));
}

// A done task reported at a time from far ahead stays recent, and the
// column folds it at the latest time there is.
TEST_F(Nav, ADoneTaskFromFarAheadFoldsAtTheLatestTime) {
  // The fold time is the last activity plus one day. For the highest int64_t that sum would
  // overflow, which is undefined for signed numbers, and for 24 hours less it lands exactly on the
  // highest value. Both must report the same until.
  for (int64_t at :
       {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() - 24 * kHour}) {
    SCOPED_TRACE(at);
    zibapi::Task ahead = navTask(1, "idle", at);
    ahead.DisplayState = "done";
    int64_t until = 0;
    auto [recent, earlier] = app->splitEarlierTasks({&ahead}, appstate::Snapshot{}, until);
    EXPECT_EQ(navIDs(recent), std::vector<int64_t>{1});
    EXPECT_TRUE(earlier.empty());
    EXPECT_EQ(until, std::numeric_limits<int64_t>::max());
  }
}

TEST_F(Nav, TheGroupsOfTheColumn) {
  // The times fall from 10 to 1 so that each group's expected order, latest first, is also the
  // order of the IDs. All of them lie in the first milliseconds of the epoch, which puts the idle
  // tasks 2 and 10 in the earlier group.
  zibapi::Task run = navTask(1, "running", 10), done = navTask(2, "idle", 9),
               stopped = navTask(3, "stopped", 8), failed = navTask(4, "failed", 7),
               closed = navTask(5, "closed", 6), laterIdle = navTask(6, "idle", 5),
               laterRunning = navTask(7, "running", 4), laterStopped = navTask(8, "stopped", 3),
               asking = navTask(9, "idle", 2), old = navTask(10, "idle", 1);
  // Later moves only tasks that rest: 6 is idle and 8 is stopped, so they go to the later group,
  // while 7 still runs and stays with the running ones.
  laterIdle.Later = laterRunning.Later = laterStopped.Later = true;
  asking.Decide = true;
  seed({run, done, stopped, failed, closed, laterIdle, laterRunning, laterStopped, asking, old});
  navTaskGroups g = app->taskGroups(snap());
  EXPECT_EQ(navIDs(g.reports), std::vector<int64_t>{9});
  EXPECT_EQ(navIDs(g.running), (std::vector<int64_t>{1, 7}));
  EXPECT_EQ(navIDs(g.recent), std::vector<int64_t>{}) << "reported long ago";
  EXPECT_EQ(navIDs(g.earlier), (std::vector<int64_t>{2, 10}));
  EXPECT_EQ(navIDs(g.later), (std::vector<int64_t>{6, 8}));
  EXPECT_EQ(navIDs(g.closed), (std::vector<int64_t>{3, 4, 5}));
  EXPECT_TRUE(g.hadActive);

  // No later-resting task: the lists come back as they were.
  auto [later, active, shut] = app->splitLater({&run, &laterRunning}, {&stopped});
  // Task 7 is marked Later but runs, so there is nothing to take out of either list.
  EXPECT_TRUE(later.empty());
  EXPECT_EQ(navIDs(active), (std::vector<int64_t>{1, 7}));
  EXPECT_EQ(navIDs(shut), std::vector<int64_t>{3});
}

// A new list from the engine derives the groups from the ones before:
// whatever changed, they are the groups a fresh derivation makes, and the
// work follows the tasks that changed, not the length of the list.
class NavChanges : public Nav {
 protected:
  using list = std::vector<zibapi::Task>;

  // Running, done (some of the last day, most older), closed, put aside,
  // pinned, asking, in error, and one with background work.
  list many(int count) {
    // Task i was created i/2 hours ago, so the first 47 are less than a day old. With the clock
    // standing still, two calls with the same count make equal lists, and a test can change one of
    // them knowing that nothing else differs.
    const int64_t at = nowMs();
    list out;
    for (int i = 1; i <= count; i++) {
      zibapi::Task t = navTask(i, "idle", at - static_cast<int64_t>(i) * kHour / 2);
      t.DisplayState = "done";
      if (i % 9 == 0) t.Status = "running";
      // The order of these lines counts where two divisors meet: task 36 is first made running and
      // then closed.
      if (i % 4 == 0) t.Status = "closed";
      if (i % 11 == 0) t.Later = true;
      if (i % 13 == 0) t.Pinned = true;
      if (i % 17 == 0) t.Decide = true;
      if (i % 19 == 0) t.DisplayState = "error";
      if (i % 23 == 0) t.Background = {{.Kind = "command", .Service = false}};
      out.push_back(std::move(t));
    }
    return out;
  }

  // numbered: as the state model hands lists out, with the numbers of their
  // records' revisions.
  // told: the numbers say where they differ from those of the list before;
  // otherwise the column compares them itself.
  const navTaskGroups& show(list tasks, bool numbered = false, bool told = true) {
    // The new list goes in first, because RevisionsOf numbers shown.Tasks against the revisions
    // left from the previous call. Only these two fields are replaced; whatever a test has put
    // into shown.Pending or shown.TaskUnread stays.
    shown.Tasks = listOf(std::move(tasks));
    shown.TaskRevisions =
        numbered ? appstate::RevisionsOf(shown.Tasks, shown.TaskRevisions.get()) : nullptr;
    if (numbered && !told) {
      // The revision numbers are kept and only the tie to the previous list is dropped, on a copy,
      // so the column has to compare the numbers to find which tasks differ.
      auto apart = std::make_shared<appstate::TaskRevisionList>(*shown.TaskRevisions);
      apart->after = 0;
      shown.TaskRevisions = std::move(apart);
    }
    return app->taskGroupsFor(shown);
  }

  // The groups made from the shown list alone, the caches left as they were.
  void expectFresh(const navTaskGroups& got, const std::string& what) {
    // Emptying both caches forces a full derivation to compare with. They are put back before the
    // comparisons for two reasons: got may refer into groupsMade, and the counters in lastSplit
    // must not include the extra work. want is a copy, so it survives the restore.
    const taskSplit split = app->lastSplit;
    const navGroupsMade made = app->groupsMade;
    app->lastSplit = {};
    app->groupsMade = {};
    const navTaskGroups want = app->taskGroupsFor(shown);
    app->lastSplit = split;
    app->groupsMade = made;
    EXPECT_EQ(navIDs(got.reports), navIDs(want.reports)) << what;
    EXPECT_EQ(navIDs(got.running), navIDs(want.running)) << what;
    EXPECT_EQ(navIDs(got.recent), navIDs(want.recent)) << what;
    EXPECT_EQ(navIDs(got.earlier), navIDs(want.earlier)) << what;
    EXPECT_EQ(navIDs(got.later), navIDs(want.later)) << what;
    EXPECT_EQ(navIDs(got.closed), navIDs(want.closed)) << what;
    EXPECT_EQ(got.hadActive, want.hadActive) << what;
    // The groups point into the new list.
    for (const taskRefs* group :
         {&got.reports, &got.running, &got.recent, &got.earlier, &got.later, &got.closed}) {
      // A ref left over from the previous list could show the right ID and still dangle once that
      // list is freed. Checking that the address lies within the new vector catches this.
      for (const zibapi::Task* task : *group) {
        EXPECT_TRUE(task >= shown.Tasks->data() && task < shown.Tasks->data() + shown.Tasks->size())
            << what;
      }
    }
  }

  // Kept from one show call to the next, so that a new list's revisions are numbered on from those
  // of the list before.
  appstate::Snapshot shown;
};

TEST_F(NavChanges, EveryChangeDerivesWhatAFreshListMakes) {
  const int64_t at = nowMs();
  // Positions count from 0, so l[4] is task 5. A changed task is read twice when numbered, as it
  // is and as it was; an added one has no earlier record and is read once; a removed one leaves
  // the others' revisions alone and costs no read. Swapping the times of two tasks therefore gives
  // 2 placed and 4 read.
  struct {
    const char* what;
    std::function<void(list&)> change;
    int64_t placed;  // tasks placed one by one; -1: the list is sorted whole
    // Records read, of both lists, when the lists come numbered: those whose
    // revision is new, and the ones before they may be.
    int64_t read;
  } cases[] = {
      {"nothing", [](list&) {}, 0, 0},
      {"a title and a report",
       [](list& l) {
         // Neither the sort order nor the groups depend on the title or the report's text, so the
         // task is read but keeps its place.
         l[4].Title = "Renamed";
         l[4].LatestReport = "x";
       },
       0, 2},
      {"a report now", [at](list& l) { l[30].ReportedAt = at; }, 1, 2},
      {"running, then done", [](list& l) { l[8].Status = "idle"; }, 1, 2},
      {"done, then running", [](list& l) { l[1].Status = "running"; }, 1, 2},
      {"pinned", [](list& l) { l[5].Pinned = true; }, 1, 2},
      {"put aside", [](list& l) { l[6].Later = true; }, 1, 2},
      {"asking", [](list& l) { l[2].Decide = true; }, 1, 2},
      {"in error", [](list& l) { l[2].DisplayState = "error"; }, 1, 2},
      {"background work", [](list& l) { l[2].Background = {{.Kind = "agent"}}; }, 1, 2},
      {"a service alone", [](list& l) { l[2].Background = {{.Kind = "web", .Service = true}}; }, 0,
       2},
      {"closed", [](list& l) { l[9].Status = "closed"; }, 1, 2},
      {"two times swapped", [](list& l) { std::swap(l[3].CreatedAt, l[20].CreatedAt); }, 2, 4},
      {"one added", [at](list& l) { l.insert(l.begin() + 7, navTask(500, "running", at)); }, 1, 1},
      {"one removed", [](list& l) { l.erase(l.begin() + 12); }, 0, 0},
      {"the engine's order", [](list& l) { std::swap(l[0], l[40]); }, 0, 0},
      {"two moved and one changed",
       [](list& l) {
         // The rotation carries the tasks at positions 10 and 11 to positions 48 and 49 and moves
         // those between two places forward, so l[30] is now task 33. A new order of the engine's
         // list costs no placing; only the pin does.
         std::rotate(l.begin() + 10, l.begin() + 12, l.begin() + 50);
         l[30].Pinned = true;
       },
       1, 2},
      {"many",
       [](list& l) {
         // Each task moves by the same millisecond, so the order stays as it was, but every record
         // differs and the list is sorted whole rather than task by task.
         for (auto& t : l) t.CreatedAt -= 1;
       },
       -1, 0},
      {"none", [](list& l) { l.clear(); }, -1, 0},
  };
  // Three ways for the column to find the changes: by comparing the records, by comparing the
  // revision numbers, and by being told where the numbers differ. All of them must give the same
  // groups.
  for (auto [numbered, told] : {std::pair{false, false}, {true, false}, {true, true}}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (numbered ? ", numbered" : "") +
                               (told ? ", told where the numbers differ" : "");
      // Every case starts again from the plain list, so no change builds on the one before.
      show(many(60), numbered);
      list changed = many(60);
      c.change(changed);
      // Copied after the plain list was shown, so the differences below count only the work that
      // the change caused.
      const taskSplit before = app->lastSplit;
      const navTaskGroups& got = show(std::move(changed), numbered, told);
      expectFresh(got, what);
      if (c.placed < 0) {
        EXPECT_EQ(app->lastSplit.whole, before.whole + 1) << what;
      } else {
        EXPECT_EQ(app->lastSplit.whole, before.whole) << what;
        EXPECT_EQ(app->lastSplit.placed - before.placed, c.placed) << what;
      }
      // Without numbers the records themselves have to be compared, so the expected reads apply to
      // numbered lists only.
      if (numbered) {
        EXPECT_EQ(app->lastSplit.read - before.read, c.read) << what;
      }
    }
  }
}

// What the groups read besides the list, changed with it: the groups are
// made afresh, and equal what a fresh list makes.
TEST_F(NavChanges, TheSelectionTheCardsAndTheUnreadTakeEffect) {
  struct {
    const char* what;
    std::function<void(App&, appstate::Snapshot&)> change;
  } cases[] = {
      {"a task chosen", [](App& a, appstate::Snapshot&) { a.sel = "task:3"; }},
      {"a card open", [](App&, appstate::Snapshot& s) { s.Pending = {navApproval("ap", 2)}; }},
      {"an unread report", [](App&, appstate::Snapshot& s) { s.TaskUnread[1] = true; }},
  };
  for (const auto& c : cases) {
    // The selection and the snapshot outlive a case; left alone, the task chosen in the first case
    // would still be exempt from folding in the next.
    app->sel.clear();
    shown = {};
    show(many(60));
    // The change falls between two show calls, so the second one meets a new list and a new
    // selection, card or unread mark at the same time.
    c.change(*app, shown);
    list changed = many(60);
    changed[10].Status = "running";
    expectFresh(show(std::move(changed)), c.what);
  }
}

TEST_F(NavChanges, OneChangedTaskOf10000IsPlacedAlone) {
  for (bool numbered : {false, true}) {
    const std::string what = numbered ? "one of 10,000, numbered" : "one of 10,000";
    list tasks = many(10'000);
    show(tasks, numbered);
    // A copy, since lastSplit goes on counting; later figures are taken as differences from it.
    const taskSplit before = app->lastSplit;
    // Adds up the refs written in the two split lists and in all six groups, to tell whether a
    // change rewrote refs or only shifted them to the new list.
    auto written = [](const taskSplit& s, const navTaskGroups& g) {
      int64_t n = s.active.written() + s.closed.written();
      for (const taskRefs* group :
           {&g.reports, &g.running, &g.recent, &g.earlier, &g.later, &g.closed}) {
        n += group->written();
      }
      return n;
    };
    const int64_t wroteBefore = written(before, app->groupsMade.groups);
    // This is task 5001, an ordinary done task created 2,500.5 hours ago. A report now takes it
    // from deep among the earlier tasks to the front of the order, a long way to move for a single
    // placement.
    tasks[5000].ReportedAt = nowMs();
    const navTaskGroups& got = show(tasks, numbered);
    EXPECT_EQ(app->lastSplit.whole, before.whole) << what << ": not sorted whole";
    EXPECT_EQ(app->lastSplit.placed - before.placed, 1) << what;
    // A binary search among 10,000 takes at most 14 steps, as 2^14 is 16,384. The limit of 30
    // allows for two searches with a step to spare in each, far from the comparisons of a full
    // sort.
    EXPECT_LE(app->lastSplit.compared - before.compared, 2 * 15)
        << what << ": binary searches among 10,000";
    // The state model's numbers leave the changed task alone to be read,
    // before and now.
    if (numbered) {
      EXPECT_EQ(app->lastSplit.read - before.read, 2) << what;
    }
    expectFresh(got, what);
    ASSERT_TRUE(app->lastSplit.changes) << what;
    EXPECT_EQ(app->lastSplit.changes->inPlace, numbered) << what << ": changed where it stood";
    // Changed where it stood, the task is found among the refs by address
    // and placed again; the others only take the distance to the new list.
    const int64_t wrote = written(app->lastSplit, app->groupsMade.groups);
    if (numbered) {
      EXPECT_EQ(wrote, wroteBefore) << what << ": no ref written to move it";
    }
    // A change the order and the groups do not read, as each chunk of a
    // streaming report makes, leaves every task where it stood: numbered,
    // the tasks move without a table of their places, and none is placed;
    // the refs only take the distance to the new list, none written.
    const taskSplit moved = app->lastSplit;
    tasks[5000].Title = "Renamed";
    expectFresh(show(tasks, numbered), what + ", renamed");
    EXPECT_EQ(app->lastSplit.placed, moved.placed) << what;
    ASSERT_TRUE(app->lastSplit.changes) << what;
    EXPECT_EQ(app->lastSplit.changes->inPlace, numbered) << what;
    EXPECT_EQ(app->lastSplit.changes->kept.empty(), numbered) << what;
    if (numbered) {
      EXPECT_EQ(written(app->lastSplit, app->groupsMade.groups), wrote) << what;
    }
  }
}

TEST_F(Nav, TheKeyboardOrderAndItsMoves) {
  // The times lie within the last day, so the idle task 2 is recent and has a row. Closed task 3
  // has one only once closedOpen is set, which the moves below need in order to start from it.
  const int64_t recent = nowMs();
  seed({navTask(1, "running", recent), navTask(2, "idle", recent - 1),
        navTask(3, "closed", recent - 2)},
       {navApproval("ap", 1), navQuestion("q")});
  EXPECT_EQ(app->navOrder(snap()), (std::vector<std::string>{"new", "highlights", "card:a:ap",
                                                             "card:q:q:0", "task:1", "task:2"}));
  app->closedOpen = true;
  EXPECT_EQ(app->navOrder(snap()).back(), "task:3");

  // Chat is not in the order above, yet stepping from it lands on the neighbours new and
  // highlights. From task:1 one step back reaches the question's card, which has no task and opens
  // Highlights, hence that key. At either end the key stays.
  struct {
    std::string from;
    int step;
    std::string to;
  } moves[] = {
      {"chat", +1, "highlights"}, {"chat", -1, "new"},          {"new", -1, "new"},
      {"task:3", +1, "task:3"},   {"task:1", -1, "highlights"},
  };
  for (const auto& m : moves) {
    app->sel = m.from;
    // A card chosen by the previous move would otherwise still be the current row, and the step
    // would start from there instead of from sel.
    app->selCard.clear();
    app->navMove(m.step, snap());
    EXPECT_EQ(app->sel, m.to) << m.from << " " << m.step;
  }
  settle();
}

// An arrow past the first or the last row keeps the page and reads nothing
// again; the step onto that row still opens it.
TEST_F(Nav, AnArrowPastEitherEndReadsNoPageAgain) {
  seed({navTask(1, "idle", nowMs())});
  appstate::Snapshot s = snap();
  // Set on the snapshot copy that is passed to both navOrder and navMove; it gives the column its
  // review rows, which stand last.
  s.Review.Ready = true;
  const std::vector<std::string> order = app->navOrder(s);
  ASSERT_GE(order.size(), 2u);
  const std::string last = order.back();
  ASSERT_TRUE(last.starts_with("review:")) << last;
  // Writing sel directly opens nothing, so the one load counted below comes from the arrow.
  app->sel = order[order.size() - 2];
  app->navMove(+1, s);
  EXPECT_EQ(app->sel, last);
  EXPECT_EQ(settle(), 1u) << "the last page is read when the arrow reaches it";
  struct {
    std::string from;
    int step;
  } ends[] = {{last, +1}, {last, +5}, {"new", -1}};
  // A step of +5 from the last row is held at the end just like +1. Each case presses three times,
  // so even a single repeated load would show in the count.
  for (const auto& e : ends) {
    app->sel = e.from;
    for (int press = 0; press < 3; press++) app->navMove(e.step, s);
    EXPECT_EQ(app->sel, e.from);
    EXPECT_EQ(settle(), 0u) << e.from << " " << e.step;
  }
}

// A row can outlive its card by a moment, so a key whose card is no longer open leaves the page
// alone. The second key shows that a report row leads to its task: sel takes the form "task:1",
// not "report:1".
TEST_F(Nav, ChoosingAnAnsweredCardDoesNothing) {
  appstate::Card answered = navApproval("ap", 1);
  answered.Item.Answered = true;
  seed({navTask(1, "running")}, {answered});
  app->sel = "chat";
  app->navChoose("card:a:ap", snap());
  EXPECT_EQ(app->sel, "chat");
  app->navChoose("report:1", snap());
  EXPECT_EQ(app->sel, "task:1");
  settle();
}

// Five asking items show three rows; stepping onto the fourth unfolds the
// group, and the last one wraps to the first.
TEST_F(Nav, TheNeedsYouGroupFoldsAndNextNeedsWraps) {
  std::vector<appstate::Card> cards;
  for (int i = 1; i <= 5; i++) cards.push_back(navQuestion("q" + std::to_string(i)));
  seed({}, cards);
  std::vector<std::string> asking = app->askOrder(snap());
  EXPECT_EQ(app->visibleNeeds(asking).size(), 3u);
  EXPECT_FALSE(app->needsOpen);
  std::vector<std::string> seen;
  // Six steps over five cards, so the last one has to come round to the first.
  for (int i = 0; i < 6; i++) {
    app->nextNeeds(snap());
    seen.push_back(app->navCurrent());
    // The third step ends on the last visible row, which must not open the group yet; the fourth
    // does.
    if (i == 2) {
      EXPECT_FALSE(app->needsOpen);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"card:q:q1:0", "card:q:q2:0", "card:q:q3:0",
                                            "card:q:q4:0", "card:q:q5:0", "card:q:q1:0"}));
  EXPECT_TRUE(app->needsOpen);
  EXPECT_EQ(app->visibleNeeds(asking).size(), 5u);
  // The tray counts all the asking items, not just the rows in view.
  EXPECT_EQ(app->needsTrayTitle(snap()), "5");

  // With nothing asking there is no row to step to, and the page must stay as it is.
  seed({}, {});
  app->sel = "chat";
  app->nextNeeds(snap());
  EXPECT_EQ(app->sel, "chat");
  settle();
}

// A task the engine lists twice stands once in the keyboard orders: the
// arrows and Cmd+J step past it rather than onto its copy, and the tray
// counts it once.
TEST_F(Nav, ATaskListedTwiceIsSteppedPastAndCountedOnce) {
  // With a copy in the order, a step down from "task:1" could land on the same key, and the arrow
  // would never get past it.
  const int64_t recent = nowMs();
  auto asking = [](int64_t id, int64_t at) {
    zibapi::Task task = navTask(id, "idle", at);
    task.Decide = true;
    return task;
  };
  seed({navTask(1, "running", recent), navTask(1, "running", recent),
        navTask(2, "running", recent - 1), asking(7, recent - 5), asking(7, recent - 5),
        asking(9, recent - 6)});
  EXPECT_EQ(app->navOrder(snap()), (std::vector<std::string>{"new", "highlights", "report:7",
                                                             "report:9", "task:1", "task:2"}));
  app->sel = "task:1";
  app->navMove(+1, snap());
  EXPECT_EQ(app->sel, "task:2");
  app->selectNew();
  app->nextNeeds(snap());
  // The step selects task 7, so sel is "task:7"; navCurrent names the report row because the task
  // asks for a decision.
  EXPECT_EQ(app->navCurrent(), "report:7");
  app->nextNeeds(snap());
  EXPECT_EQ(app->navCurrent(), "report:9");
  EXPECT_EQ(app->needsTrayTitle(snap()), "2");
  settle();
}

TEST_F(Nav, AFailedMarkShowsUntilTheNextMarkCompletes) {
  // The mark runs in the background, so markError may be read only after settle has joined it.
  app->markTask(12, keepM1Text("pinsPinFailed"), [](const base::Context&, int64_t) {
    return base::Result<void>(base::Fail(base::Error::New("boom")));
  });
  settle();
  EXPECT_EQ(sayM1Text(app->markError), "#12 Couldn’t pin: boom");
  // Kept language-neutral: the action follows a later language switch.
  language.Set("zh-Hans");
  EXPECT_EQ(sayM1Text(app->markError), "#12 无法置顶：boom");
  language.Set("en");
  // Another kind of mark does just as well: any mark that completes clears the error left by the
  // last one that failed.
  app->markTask(12, keepM1Text("pinsLaterFailed"),
                [](const base::Context&, int64_t) { return base::Result<void>(); });
  settle();
  EXPECT_EQ(app->markError, "");
}

TEST_F(Nav, CardTexts) {
  // The Bash card shows cardHeading rather than its raw command. The Read card's text is trimmed
  // and cut to its first line, and its task 99 is not among the listed ones, so the owner falls
  // back to the number.
  appstate::Card bash = navApproval("ap", 4);
  bash.Item.Approval->Tool = "Bash";
  bash.Item.Approval->Preview = "rm -rf build";
  appstate::Card read = navApproval("ap2", 99);
  read.Item.Approval->Tool = "Read";
  read.Item.Approval->Preview = "  /etc/hosts\nmore";
  appstate::Snapshot s;
  s.Tasks = listOf({navTask(4, "running")});
  struct {
    appstate::Card card;
    std::string title, preview, owner;
  } cases[] = {
      {bash, "Run a command", cardHeading(bash), "Task 4"},
      {read, "Run a command", "/etc/hosts", "Task #99"},
      {navQuestion("q", "plan", "Ship it?"), "Confirm a plan", "", "Highlights"},
      {navQuestion("q", "", " Which branch?\nmain or dev"), "Kuvo has a question", "Which branch?",
       "Highlights"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cardKindTitle(c.card), c.title) << c.card.Key();
    EXPECT_EQ(cardPreview(c.card), c.preview) << c.card.Key();
    EXPECT_EQ(cardOwner(c.card, app->listedTask(s, cardTask(c.card))), c.owner) << c.card.Key();
  }
}

TEST_F(Nav, TheConnectionWord) {
  // A session being replaced wins over both the online word and a note. While reconnecting, a note
  // takes the place of the usual word.
  struct {
    appstate::Connection state;
    bool rotating;
    std::string note, word;
  } cases[] = {
      {appstate::Connection::Online, false, "", "Online"},
      {appstate::Connection::Online, true, "ignored", "Kuvo is starting a new session…"},
      {appstate::Connection::Reconnecting, false, "", "Reconnecting…"},
      {appstate::Connection::Reconnecting, false, "Engine restarting", "Engine restarting"},
      {appstate::Connection::Expired, false, "", "Pairing expired"},
  };
  for (const auto& c : cases) {
    appstate::Snapshot s;
    s.Connection = c.state;
    s.Session.Rotating = c.rotating;
    s.Note = c.note;
    EXPECT_EQ(connectionWord(s), c.word);
  }
}

TEST_F(Nav, TheHighlightsLine) {
  // Data that is not ready or is old must not be counted: the first two cases carry two alerts and
  // still show the general line. In withCard the data is empty, so the 1 comes from the open card
  // alone.
  auto view = [](bool ready, bool old, zibapi::Highlights data) {
    appstate::Snapshot s;
    s.Highlights.Ready = ready;
    s.Highlights.Old = old;
    s.Highlights.Data = std::make_shared<const zibapi::Highlights>(std::move(data));
    return s;
  };
  zibapi::Highlights alerts;
  alerts.Pending.Live = std::vector<zibapi::Alert>(2);
  zibapi::Highlights digests;
  digests.Digests = std::vector<zibapi::HighlightItem>(1);
  appstate::Snapshot withCard = view(true, false, {});
  withCard.Pending = {navQuestion("q")};
  struct {
    appstate::Snapshot snap;
    std::string line;
  } cases[] = {
      {view(false, false, alerts), "What needs you, and what to know"},
      {view(true, true, alerts), "What needs you, and what to know"},
      {view(true, false, alerts), "2 items need attention"},
      {withCard, "1 item needs attention"},
      {view(true, false, digests), "1 briefing today"},
      {view(true, false, {}), "Nothing needs your attention"},
  };
  for (const auto& c : cases) EXPECT_EQ(highlightsNavLine(c.snap), c.line);
}

// The engine's cards merged with the live ones: a card answered elsewhere
// goes, a task's card stays on its task page, a live card the engine lacks
// follows the engine's.
TEST_F(Nav, HighlightCardsMergeTheEnginesListWithTheLiveOnes) {
  appstate::Snapshot s;
  zibapi::Highlights data;
  // "gone" is missing from the live cards, which are ready, so it counts as answered. "task"
  // belongs to task 3, and "live" is listed twice but must come out once.
  data.Pending.Cards = {navQuestion("gone").Item, navApproval("task", 3).Item,
                        navQuestion("live").Item, navQuestion("live").Item};
  s.Highlights.Data = std::make_shared<const zibapi::Highlights>(data);
  appstate::Card live = navQuestion("live"), extra = navQuestion("extra");
  live.Submitting = true;
  // extra stands first here, yet it follows live in the result, because the engine's order goes
  // before cards that only the state model knows. Submitting is set on the live copy only, so it
  // shows which copy was used.
  s.Pending = {extra, live};
  s.PendingReady = true;
  std::vector<appstate::Card> cards = highlightCards(s);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].Key(), "q:live:0");
  EXPECT_TRUE(cards[0].Submitting) << "the state model's copy";
  EXPECT_EQ(cards[1].Key(), "q:extra:0");
}

TEST_F(Nav, TheSearchRingLastsTwoSecondsFromTheFirstDraw) {
  app->sel = "task:4";
  app->findSpot = {.sel = "task:4", .at = 100, .kind = "agent"};
  int scrolls = 0;
  auto scroll = [&scrolls] { scrolls++; };
  // The event's time matches but its kind does not, so there is no ring and no scrolling. The next
  // call matches in full and starts the two seconds.
  EXPECT_FALSE(app->findRings("task:4", 100, "owner", 0, scroll));
  EXPECT_TRUE(app->findRings("task:4", 100, "agent", 0, scroll));
  clock.Advance(std::chrono::milliseconds(1999));
  EXPECT_TRUE(app->findRings("task:4", 100, "agent", 0, scroll));
  // Drawing again while the ring lasts must not scroll again, or the page would be pulled back
  // under a reader who has moved on.
  EXPECT_EQ(scrolls, 1);
  // This makes exactly 2,000 milliseconds, and the ring is already gone: the end of the span is
  // not part of it.
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(app->findRings("task:4", 100, "agent", 0, scroll));
  app->expireFindSpot(orvo::ui::Context());
  EXPECT_EQ(app->findSpot.sel, "");

  // Not drawn yet: kept while the page stays, dropped when it changes.
  app->findSpot = {.sel = "task:4", .at = 100};
  app->expireFindSpot(orvo::ui::Context());
  EXPECT_EQ(app->findSpot.sel, "task:4");
  app->sel = "chat";
  app->expireFindSpot(orvo::ui::Context());
  EXPECT_EQ(app->findSpot.sel, "");
}

}  // namespace
}  // namespace kuvo::mac

namespace kuvo::mac {
namespace {

// Needs no lists: the functions tested here take a task and the time, so the fixture supplies just
// the app, the clock and the language.
class TaskRows : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
  }
  int64_t minutesAgo(int64_t m) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               (clock.Now() - std::chrono::minutes(m)).time_since_epoch())
        .count();
  }
  locales::ScopedLocale language{"en"};
};

// With display left empty the look follows from the status and the flags; a given display state
// takes their place. The fixed ID 9 makes the row keys "task:9" and "report:9".
zibapi::Task rowTask(std::string status, std::string display = "") {
  zibapi::Task t;
  t.ID = 9;
  t.Status = std::move(status);
  t.DisplayState = std::move(display);
  return t;
}

// The look word, attention and pill word of a row, by status, flags and
// the engine's display state.
TEST_F(TaskRows, TheLookAttentionAndWordOfARow) {
  zibapi::Task decide = rowTask("idle");
  decide.Decide = true;
  zibapi::Task question = rowTask("idle");
  // Decide alone reads "Needs you"; with Asks as well, the word becomes "Question", while look and
  // attention stay the same.
  question.Decide = question.Asks = true;
  zibapi::Task services = rowTask("idle");
  services.Background = {{.Kind = "command", .Label = "npm run dev", .Service = true}};
  zibapi::Task busy = rowTask("idle");
  busy.Background = {{.Kind = "command", .Label = "make", .Service = false}};
  struct {
    std::string name;
    zibapi::Task task;
    bool card, unread, report;
    std::string look;
    bool attention;
    std::string word;
  } cases[] = {
      {"error with an open card", rowTask("error"), true, false, false, "error", true, "Error"},
      {"failed", rowTask("failed"), false, false, false, "error", true, "Error"},
      {"stopped", rowTask("stopped"), true, false, false, "done", false, "Stopped"},
      {"running with a card", rowTask("running"), true, false, false, "waiting", true, "Needs you"},
      {"blocked", rowTask("blocked"), false, false, false, "waiting", true, "Needs you"},
      {"display overrides the card", rowTask("running", "working"), true, false, false, "working",
       false, "Running"},
      {"display done on running", rowTask("running", "done"), false, false, false, "done", false,
       "Running"},
      {"idle with a new report", rowTask("idle"), false, true, false, "done", true, "New report"},
      {"idle, read", rowTask("idle"), false, false, false, "done", false, "Done"},
      {"deciding", decide, false, false, false, "waiting", true, "Needs you"},
      {"asking", question, false, false, false, "waiting", true, "Question"},
      {"services only", services, false, false, false, "done", false, "Done"},
      {"one job", busy, false, false, false, "working", false, "Running"},
      {"one job, report row", busy, false, false, true, "working", false, "Running"},
      {"read report row", rowTask("idle"), false, false, true, "done", true, "New report"},
      {"strange status", rowTask("paused"), false, false, false, "unknown", false,
       "Unknown status"},
  };
  for (const auto& c : cases) {
    taskRowState r = taskRowStateOf(c.task, c.card, c.unread, c.report);
    EXPECT_EQ(r.look, c.look) << c.name;
    EXPECT_EQ(r.attention, c.attention) << c.name;
    EXPECT_EQ(r.word, c.word) << c.name;
    EXPECT_EQ(r.key, c.report ? "report:9" : "task:9") << c.name;
  }
  // A service alone leaves the row done, so only the tip mentions it. A real job already has its
  // line on the task's row; a report row is never shown as working, so there the tip has to name
  // the job.
  EXPECT_EQ(taskRowStateOf(services, false, false, false).tip, "Running in background: 1 service");
  EXPECT_EQ(taskRowStateOf(busy, false, false, false).tip, "") << "the underway line says it";
  EXPECT_NE(taskRowStateOf(busy, false, false, true).tip, "");
}

TEST_F(TaskRows, QuietAfterExactlyHalfAnHour) {
  // The quiet time counts from the later of the turn and the last step: stepped began its turn 45
  // minutes ago but did something 40 minutes ago, and 40 is what the line says. Thirty minutes
  // already counts as quiet.
  zibapi::Task running = rowTask("running");
  running.TurnAt = minutesAgo(30);
  zibapi::Task almost = rowTask("running");
  almost.TurnAt = minutesAgo(29);
  zibapi::Task stepped = rowTask("running");
  stepped.TurnAt = minutesAgo(45);
  stepped.Step = zibapi::TaskStep{.Summary = "Reading the logs", .At = minutesAgo(40)};
  // A TurnAt of 0 means that the time is not known; taken as a date, it would make the task look
  // quiet for decades.
  zibapi::Task unknown = rowTask("running");
  zibapi::Task idle = rowTask("idle");
  idle.TurnAt = minutesAgo(60);
  struct {
    std::string name;
    zibapi::Task task;
    bool quiet;
    std::string line;
  } cases[] = {
      {"30 minutes", running, true, "No new activity for 30 min"},
      {"29 minutes", almost, false, "Still working"},
      {"a later step", stepped, true, "No new activity for 40 min · Reading the logs"},
      {"TurnAt 0", unknown, false, "Still working"},
  };
  for (const auto& c : cases) {
    taskLooks looks = taskLook("working", false, false, clock.Now(), c.task);
    EXPECT_TRUE(looks.working) << c.name;
    EXPECT_EQ(looks.quiet, c.quiet) << c.name;
    EXPECT_EQ(taskUnderwayLine(clock.Now(), c.task), c.line) << c.name;
  }
  // Only a running task can be quiet, so the idle one gives zero although its turn was an hour
  // ago.
  EXPECT_EQ(taskQuiet(clock.Now(), idle), base::Duration{});
  EXPECT_FALSE(taskLook("working", true, false, clock.Now(), running).working)
      << "a report row is never working";
  zibapi::Task stuck = rowTask("error");
  stuck.Stuck = "No disk space";
  // The reason for being stuck is given on the report row only; the same task's ordinary row
  // leaves it empty.
  EXPECT_EQ(taskLook("error", true, true, clock.Now(), stuck).stuck, "No disk space");
  EXPECT_EQ(taskLook("error", false, true, clock.Now(), stuck).stuck, "");
}

}  // namespace
}  // namespace kuvo::mac
