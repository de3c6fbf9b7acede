// The navigation column end to end, headless: the state model paired with
// the stand-in engine, the column built in toolkit frames (real layout, the
// test text engine, the fake clock) from its snapshots, and the pointer and
// keys that drive it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/widgets/view_test_support.h"
#include "fmt/format.h"
#include "standin/zib/state_edit.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using appstate::StateTestAccess;

class NavColumn : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {600, 1600, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    windowed(0);
  }
  // Builds the column as the window does: below bars (alert bars) this
  // high, in a row of the rest of the window's height.
  void windowed(float bars) {
    view = [this, bars](const ui::Context& ctx) {
      ui::Column(ctx).FillWidth().Height(host.windowSize.h).Children([&] {
        if (bars > 0) ui::Box(ctx).FillWidth().Height(bars);
        ui::Element row = ui::Row(ctx).FillWidth().Grow(1);
        row.Children([&] { app->navColumn(ctx, app->state->Snapshot()); });
        columnRow = row.node();
      });
    };
  }
  // The part of the column (its top cards, the needs-you area, the list,
  // the foot line) that holds n.
  const ui::node* columnPart(const ui::node* n) const {
    while (n != nullptr && n->parent != nullptr && n->parent->parent != columnRow) n = n->parent;
    return n;
  }
  void TearDown() override {
    settle();
    viewFrames::TearDown();
  }
  int64_t ago(std::chrono::minutes m) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               (clock.Now() - m).time_since_epoch())
        .count();
  }
  // n idle tasks in the given display state, task i created i minutes ago.
  std::string tasksWorld(int n, std::string_view displayState) {
    std::string list;
    for (int i = 1; i <= n; i++) {
      list += fmt::format(R"({}{{"id": {}, "title": "Task {}", "status": "idle", )"
                          R"("displayState": "{}", "createdAt": {}}})",
                          i == 1 ? "" : ",", i, i, displayState, ago(std::chrono::minutes(i)));
    }
    return R"({"tasks": [)" + list + "]}";
  }
  void load(const std::string& world) {
    ASSERT_TRUE(standin.engine->Data().Load(world));
    refresh();
  }
  void refresh() {
    app->state->RefreshTasks(base::Background());
    app->state->RefreshPending(base::Background());
    frame();
  }
  void settle() {
    std::vector<std::thread> started;
    {
      std::lock_guard<std::mutex> lock(tasksMu);
      started.swap(tasks);
    }
    for (std::thread& t : started) t.join();
  }
  // The row elements of the column, top to bottom: "key: texts · … [chosen]".
  std::vector<std::string> listing() {
    std::vector<std::string> out;
    Color chosen = navChosen(themes()[0].light);
    std::function<void(const ui::node*)> visit = [&](const ui::node* n) {
      if (n->extra().key.tag == ui::Key::Tag::kString && isRowKey(n->extra().key.text)) {
        std::vector<std::string> words = texts(n);
        std::string line = n->extra().key.text + ":";
        for (size_t i = 0; i < words.size(); i++) line += (i == 0 ? " " : " · ") + words[i];
        if (n->bg == chosen) line += " [chosen]";
        out.push_back(line);
        return;
      }
      if (n->kind == ui::Kind::kText) out.push_back("  " + n->text);
      for (const ui::node* m = n->first; m != nullptr; m = m->next) visit(m);
    };
    visit(top);
    return out;
  }
  static bool isRowKey(const std::string& k) {
    return k == "highlights" || k.starts_with("task:") || k.starts_with("report:") ||
           k.starts_with("card:");
  }
  ui::node* rowOf(const std::string& key) {
    ui::node* found = nullptr;
    walk(top, [&](const ui::node* n) {
      if (found == nullptr && n->extra().key.tag == ui::Key::Tag::kString &&
          n->extra().key.text == key) {
        found = const_cast<ui::node*>(n);
      }
    });
    return found;
  }
  // Opens the row's right-click menu and chooses the item labelled so.
  // The row of key once it stays where it is: the column's list places rows
  // whose place moved (a line appeared above them, a fold opened) over the
  // next frames, and a press lands on the row the list has placed.
  ui::node* settledRow(const std::string& key) {
    ui::node* row = rowOf(key);
    for (int frames = 0; row != nullptr && frames < 5; frames++) {
      const ui::Rect was = row->Bounds();
      frame();
      row = rowOf(key);
      if (row != nullptr && row->Bounds().Y == was.Y) break;
    }
    return row;
  }
  void choose(const std::string& key, const std::string& item) {
    ui::node* row = settledRow(key);
    ASSERT_NE(row, nullptr) << key;
    ui::Rect b = row->Bounds();
    for (auto kind :
         {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
      platform::SurfaceEvent ev;
      ev.Kind = kind;
      ev.X = b.X + b.W / 2;
      ev.Y = b.Y + b.H / 2;
      ev.Button = 1;
      ev.Clicks = 1;
      rt->routeEvent(ev);
    }
    frame();
    clock.Advance(std::chrono::milliseconds(200));
    frame();
    ui::node* entry = nullptr;
    walk(rt->c.root, [&](const ui::node* n) {
      if (entry == nullptr && n->extra().label == item) entry = const_cast<ui::node*>(n);
    });
    ASSERT_NE(entry, nullptr) << item;
    click(entry);
    clock.Advance(std::chrono::milliseconds(100));
    frame();
    settle();
    refresh();
  }

  // The stand-in's world: tasks in every group, an approval for task 1 and
  // a question without a task; times relative to the fake clock.
  std::string world() {
    auto task = [this](int id, std::string title, std::string status, int minutes,
                       std::string more = "") {
      return fmt::format(R"({{"id": {}, "title": "{}", "status": "{}", "createdAt": {}, )"
                         R"("dir": "/src/app"{}}})",
                         id, title, status, ago(std::chrono::minutes(minutes)), more);
    };
    std::vector<std::string> tasks = {
        task(1, "Fix upload", "running", 10, R"(, "step": {"summary": "Reading the server"})"),
        task(2, "Release notes", "idle", 60, R"(, "displayState": "done", "unseen": true)"),
        task(3, "Settings store", "running", 20, R"(, "pinned": true)"),
        task(4, "Sync loop", "running", 50,
             fmt::format(R"(, "turnAt": {}, "machine": "studio")", ago(std::chrono::minutes(45)))),
        task(5, "Tidy README", "idle", 30, R"(, "displayState": "done")"),
        task(6, "Old spike", "idle", 25 * 60, R"(, "displayState": "done")"),
        task(7, "Docs later", "idle", 40, R"(, "later": true)"),
        task(8, "Bump deps", "stopped", 50),
        task(9, "Disk cache", "closed", 70),
        task(10, "Choose database", "idle", 80, R"(, "decide": true, "asks": true)"),
    };
    std::string list;
    for (const std::string& t : tasks) list += (list.empty() ? "" : ",") + t;
    std::string pending = fmt::format(
        R"([{{"target": "approval", "id": "a1", "createdAt": {0}, "eventId": 31,)"
        R"( "approval": {{"id": "a1", "tool": "Read", "preview": "/etc/hosts", "task": 1}}}},)"
        R"( {{"target": "question", "id": "q1", "index": 0, "createdAt": {0}, "eventId": 32,)"
        R"( "question": {{"id": "q1", "item": {{"question": "Which branch?"}}}}}}])",
        ago(std::chrono::minutes(2)));
    return fmt::format(R"({{"tasks": [{}], "pending": {}}})", list, pending);
  }

  appstate::PairedStandin standin = appstate::StartPairedStandin();
  locales::ScopedLocale language{"en"};
  const ui::node* columnRow = nullptr;  // the row the column stands in
};

// The stand-in's tasks in their groups and order, with the needs-you rows
// first: a golden listing of the column's rows and headings.
TEST_F(NavColumn, TheStandinsTasksInTheirGroups) {
  load(world());
  frame();
  const std::vector<std::string> want = {
      "  New task",
      "  ⌘N",
      "highlights: Highlights · What needs you, and what to know · Needs you · ⌘1",
      "  Needs you",
      "  3",
      "card:a:a1: Run a command · 2m ago · /etc/hosts · Fix upload",
      "card:q:q1:0: Kuvo has a question · 2m ago · Which branch? · Highlights",
      "report:10: Choose database · 1h ago · #10 · Question · app",
      "  New reports",
      "  1",
      "report:2: Release notes · 1h ago · #2 · New report · app",
      "  Running",
      "  3",
      "  Recent",
      "  ⌄",
      "task:3: Settings store · 20m ago · #3 · Still working · app",
      "task:1: Fix upload · 10m ago · #1 · Needs you · app",
      "task:4: Sync loop · 50m ago · #4 · No new activity for 45 min · studio · app",
      "  Done",
      "  2",
      "task:5: Tidy README · 30m ago · #5 · app",
      "  Earlier · 1",
      "  ›",
      "  Later",
      "  1",
      "task:7: Docs later · 40m ago · #7 · app",
      "  Closed",
      "  2",
      "  ›",
  };
  std::vector<std::string> got = listing();
  // The foot line's words depend on the connection only.
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + want.size()), want);
  EXPECT_EQ(
      app->navOrder(app->state->Snapshot()),
      (std::vector<std::string>{"new", "highlights", "card:a:a1", "card:q:q1:0", "report:10",
                                "report:2", "task:3", "task:1", "task:4", "task:5", "task:7"}));
}

// A long history: the column builds the rows in view only, and frames in
// which nothing changed make neither the groups nor the list's rows again.
TEST_F(NavColumn, ALongHistoryBuildsOnlyTheRowsInViewAndIsMadeOnce) {
  constexpr int kTasks = 400;
  load(tasksWorld(kTasks, "done"));
  frame();
  auto taskRows = [this] {
    std::vector<std::string> rows = listing();
    return std::count_if(rows.begin(), rows.end(),
                         [](const std::string& r) { return r.starts_with("task:"); });
  };
  const int64_t groups = app->groupsMade.made;
  const int64_t items = app->itemsMade.made;
  ASSERT_EQ(app->taskGroups(app->state->Snapshot()).recent.size(), static_cast<size_t>(kTasks));
  EXPECT_GT(taskRows(), 0);
  EXPECT_LT(taskRows(), 60) << "only the rows in view of " << kTasks;
  for (int i = 0; i < 5; i++) frame();
  EXPECT_EQ(app->groupsMade.made, groups);
  EXPECT_EQ(app->itemsMade.made, items);

  // A change of the list makes them once more.
  app->closedOpen = !app->closedOpen;
  frame();
  frame();
  EXPECT_EQ(app->groupsMade.made, groups);
  EXPECT_EQ(app->itemsMade.made, items + 1);
  // The engine sends its whole list for any change. One that moves no task
  // between groups or in their order moves the rows to the new records
  // unread; one that moves a task makes them again.
  standin.engine->Data().Edit([](standin::zib::StateEdit& edit) {
    base::Json* task = edit.Task(2);
    ASSERT_NE(task, nullptr);
    (*task)["title"] = "Task two";
  });
  refresh();
  frame();
  EXPECT_EQ(app->groupsMade.made, groups + 1) << "a new task list from the engine";
  EXPECT_EQ(app->itemsMade.made, items + 1);
  EXPECT_EQ(app->itemsMade.moved, 1);
  EXPECT_EQ(app->itemsMade.rewritten, 0) << "every task at its index: the rows stay as they are";
  const std::vector<std::string> rows = listing();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "task:2: Task two · 2m ago · #2"), rows.end());
  // The same tasks in another order of the engine's list, none moving in
  // the column: the rows are written anew, to the tasks' new places.
  standin.engine->Data().Edit([](standin::zib::StateEdit& edit) {
    base::Json& tasks = edit.Member("tasks");
    ASSERT_GE(tasks.size(), 2u);
    std::swap(tasks[0], tasks[tasks.size() - 1]);
  });
  refresh();
  frame();
  EXPECT_EQ(app->groupsMade.made, groups + 2);
  EXPECT_EQ(app->itemsMade.made, items + 1);
  EXPECT_EQ(app->itemsMade.moved, 2);
  EXPECT_EQ(app->itemsMade.rewritten, 1);
  EXPECT_EQ(listing(), rows) << "the same rows, read from the tasks' new places";
  standin.engine->Data().Edit([](standin::zib::StateEdit& edit) {
    base::Json* task = edit.Task(2);
    ASSERT_NE(task, nullptr);
    (*task)["pinned"] = true;
  });
  refresh();
  frame();
  EXPECT_EQ(app->groupsMade.made, groups + 3);
  EXPECT_EQ(app->itemsMade.made, items + 2) << "a task pinned moves to the top";
  EXPECT_EQ(app->itemsMade.moved, 2);
}

// Unfolded, a needs-you group of more rows than its scroller holds goes
// through a list as high as the scroller: a frame builds the asking rows in
// view, as many at 2,000 as at 200, and Cmd+J's step brings the next one
// into view however far down it lies. Its rows and keys are made when the
// group changes, not on every frame.
TEST_F(NavColumn, ALongNeedsYouGroupBuildsOnlyTheRowsInView) {
  auto asking = [this] {
    std::vector<std::string> rows = listing();
    return std::count_if(rows.begin(), rows.end(),
                         [](const std::string& r) { return r.starts_with("report:"); });
  };
  std::map<int, int64_t> built;
  for (int n : {200, 2000}) {
    load(tasksWorld(n, "waiting"));
    app->selectNew();
    app->needsOpen = true;
    app->needsList.ScrollTo(0, ui::kAlignStart);
    frame();
    frame();
    built[n] = asking();
    auto [first, last] = app->needsList.Visible();
    EXPECT_GT(built[n], 0) << n;
    EXPECT_LE(built[n], last - first + 1 + 4) << n << ": only the rows in view";
    const int64_t made = app->needsCache.made;
    frame();
    frame();
    EXPECT_EQ(app->needsCache.made, made) << n << ": the rows are made once, not per frame";

    const std::vector<std::string> order = app->askOrder(app->state->Snapshot());
    ASSERT_EQ(order.size(), static_cast<size_t>(n));
    constexpr int kSteps = 60;  // well past the scroller's height
    for (int i = 0; i < kSteps; i++) app->nextNeeds(app->state->Snapshot());
    EXPECT_EQ(app->navCurrent(), order[kSteps - 1]) << n;
    frame();
    frame();
    const ui::node* row = rowOf(order[kSteps - 1]);
    ASSERT_NE(row, nullptr) << n << ": the chosen row is built";
    auto [top, bottom] = app->needsList.Visible();
    EXPECT_GE(kSteps, top) << n << ": the chosen row is in view";
    EXPECT_LE(kSteps, bottom) << n << ": the chosen row is in view";
    EXPECT_LE(asking(), bottom - top + 1 + 4) << n;
    settle();
  }
  EXPECT_EQ(built[2000], built[200]) << "the history's length costs no rows";
}

// The needs-you area takes at most 45 % of the column, not of the window:
// under alert bars 300 points high, a long group in a 1,000-point window
// leaves the task list below it more than half of the column's 700, folded
// (its own scroller) or open (the virtualised list).
TEST_F(NavColumn, TheNeedsAreaTakesAShareOfTheColumnBelowTheAlertBars) {
  host.windowSize = {600, 1000, 1};
  constexpr float kBars = 300;
  windowed(kBars);
  load(tasksWorld(400, "waiting"));
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "folded");
    app->needsOpen = open;
    frame();
    frame();
    const ui::node* heading = textNode("Needs you");
    ASSERT_NE(heading, nullptr);
    // The area is the column's child that holds the heading.
    const ui::node* area = heading;
    while (area->parent != nullptr && area->parent->parent != nullptr &&
           area->parent->parent->parent != nullptr &&
           area->parent->parent->parent->first->Bounds().H != kBars) {
      area = area->parent;
    }
    ASSERT_NE(area->parent, nullptr);
    const ui::Rect column = area->parent->Bounds();
    EXPECT_FLOAT_EQ(column.H, 1000 - kBars);
    EXPECT_GT(area->Bounds().H, 0.3f * column.H) << "the group fills its share";
    EXPECT_LE(area->Bounds().H, 0.45f * column.H + 0.5f);
  }
}

// In the window's least size under two alert bars, the needs-you area
// gives up room so that the task list below it still shows its first rows;
// in a window of the usual size it keeps its whole share.
TEST_F(NavColumn, TheTaskListKeepsItsFirstRowsUnderAFullNeedsArea) {
  std::string list;
  for (int i = 1; i <= 14; i++) {
    list += fmt::format(R"({}{{"id": {}, "title": "Task {}", "status": "idle", )"
                        R"("displayState": "{}", "createdAt": {}}})",
                        i == 1 ? "" : ",", i, i, i <= 6 ? "waiting" : "done",
                        ago(std::chrono::minutes(i)));
  }
  load(R"({"tasks": [)" + list + "]}");
  // The test's text is smaller than the system's: taller bars make the
  // short column.
  struct {
    float window, bars;
    bool shrinks;
  } cases[] = {{600, 200, true}, {900, 122, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    host.windowSize = {900, c.window, 1};
    windowed(c.bars);
    frame();
    frame();
    const ui::node* done = textNode("Done");
    const ui::node* needs = textNode("Needs you");
    ASSERT_NE(done, nullptr);
    ASSERT_NE(needs, nullptr);
    const ui::Rect taskList = columnPart(done)->Bounds();
    const ui::node* area = columnPart(needs);
    ASSERT_NE(area->first, nullptr);
    // The area scrolls its rows: they fit it unless it gave up room.
    const float rows = area->last->Bounds().Y + area->last->Bounds().H - area->first->Bounds().Y;
    EXPECT_GE(taskList.H, kNavListAtLeast - 0.5f);
    EXPECT_GE(done->Bounds().Y, taskList.Y) << "the first group's heading shows";
    if (c.shrinks) {
      EXPECT_LT(area->Bounds().H, rows - 1);
    } else {
      EXPECT_GE(area->Bounds().H, rows - 0.5f);
    }
  }
}

// A task row's words (its state, number and time) are made once per
// revision of its record: frames in which nothing changed build the rows in
// view again but word none of them anew; the clock passing the minute words
// the times alone again, and a new list from the engine makes the words of
// the rows in view only.
TEST_F(NavColumn, RowsWordTheirTasksOncePerRevision) {
  load(tasksWorld(400, "waiting"));
  app->needsOpen = true;
  frame();
  frame();
  auto rowText = [this](const std::string& key) {
    for (const std::string& line : listing()) {
      if (line.starts_with(key + ":")) return line;
    }
    return std::string();
  };
  EXPECT_EQ(rowText("report:1"), "report:1: Task 1 · 1m ago · #1 · Needs you");
  const taskRowsMade& words = app->taskRowsCache;
  const int64_t made = words.made;
  const int64_t timed = words.timed;
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 60) << "the rows in view of 400";
  for (int i = 0; i < 5; i++) frame();
  EXPECT_NE(rowOf("report:1"), nullptr) << "the row is built every frame";
  EXPECT_EQ(words.made, made) << "an unchanged record is not worded again";
  EXPECT_EQ(words.timed, timed);

  clock.Advance(std::chrono::minutes(1));
  frame();
  EXPECT_EQ(rowText("report:1"), "report:1: Task 1 · 2m ago · #1 · Needs you");
  EXPECT_EQ(words.made, made) << "the clock words the time alone";
  EXPECT_GT(words.timed, timed);
  EXPECT_LT(words.timed - timed, 60);

  // The engine sends its whole list for any change: the records equal to
  // the ones before keep their words, and a changed one is worded anew.
  standin.engine->Data().Edit([](standin::zib::StateEdit& edit) {
    base::Json* task = edit.Task(1);
    ASSERT_NE(task, nullptr);
    (*task)["title"] = "Task one";
  });
  const int64_t needs = app->needsCache.made;
  refresh();
  frame();
  EXPECT_EQ(rowText("report:1"), "report:1: Task one · 2m ago · #1 · Needs you");
  EXPECT_EQ(app->needsCache.made, needs) << "the needs-you rows move to the new list";
  EXPECT_EQ(app->needsCache.moved, 1);
  EXPECT_EQ(rowText("report:2"), "report:2: Task 2 · 3m ago · #2 · Needs you");
  EXPECT_EQ(words.made, made + 1) << "the changed record alone";
}

// A row's plan counter is worded with the row, once per revision of its
// task: its fraction and tooltip follow a new revision of the plan, and the
// frames between word neither again.
TEST_F(NavColumn, APlanCounterIsWordedWithItsRow) {
  locales::ScopedLocale english("en");
  load(tasksWorld(3, "working"));
  auto plan = [this](int done) {
    standin.engine->Data().Edit([done](standin::zib::StateEdit& edit) {
      base::Json* task = edit.Task(1);
      ASSERT_NE(task, nullptr);
      (*task)["plan"] = {{"done", done}, {"total", 3}};
    });
    refresh();
    frame();
  };
  // The counter's row: the one whose tooltip says how far the plan is.
  auto counter = [this](const std::string& fraction) -> const ui::node* {
    const ui::node* text = textNode(fraction);
    return text != nullptr && text->parent != nullptr ? text->parent : nullptr;
  };
  plan(1);
  const ui::node* one = counter("1/3");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->rare().description, "1 of 3 steps done");
  const taskRowsMade& words = app->taskRowsCache;
  const int64_t made = words.made;
  for (int i = 0; i < 3; i++) frame();
  EXPECT_NE(counter("1/3"), nullptr);
  EXPECT_EQ(words.made, made) << "still frames word no row again";

  plan(2);
  EXPECT_EQ(counter("1/3"), nullptr);
  const ui::node* two = counter("2/3");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->rare().description, "2 of 3 steps done");
  EXPECT_EQ(words.made, made + 1) << "the task whose plan moved on alone";
}

// The rows the column's two lists build late, during layout, read the
// snapshot after the view returned. Built as the main window builds, from
// the frame's shared snapshot, a frame copies none; from a snapshot of the
// caller's, one copy per build serves both lists.
TEST_F(NavColumn, TheListsRowsHoldTheFramesSnapshotWithoutCopies) {
  load(tasksWorld(200, "waiting"));
  app->needsOpen = true;
  int builds = 0;
  view = [this, &builds](const ui::Context& ctx) {
    builds++;
    app->frameSnap = std::make_shared<const appstate::Snapshot>(app->state->Snapshot());
    app->navColumn(ctx, *app->frameSnap);
  };
  frame();
  frame();
  ASSERT_NE(rowOf("report:1"), nullptr) << "the needs-you list shows the newest asking task";
  int64_t copies = app->snapshotCopies;
  for (int i = 0; i < 3; i++) frame();
  EXPECT_GT(builds, 0);
  EXPECT_EQ(app->snapshotCopies, copies) << "the frame's snapshot is shared";

  view = [this, &builds](const ui::Context& ctx) {
    builds++;
    app->navColumn(ctx, app->state->Snapshot());
  };
  frame();
  copies = app->snapshotCopies;
  builds = 0;
  for (int i = 0; i < 3; i++) frame();
  EXPECT_GT(builds, 0);
  EXPECT_EQ(app->snapshotCopies - copies, builds) << "one copy per build for both lists";
}

// Down and Up walk the order, Cmd+J steps through the needs-you rows; a
// card row opens its task (or Highlights) and marks it for two seconds.
TEST_F(NavColumn, ArrowsAndNextNeedsWalkTheRows) {
  load(world());
  auto snap = [this] { return app->state->Snapshot(); };
  std::vector<std::string> walked;
  for (int i = 0; i < 4; i++) {
    app->navMove(+1, snap());
    walked.push_back(app->navCurrent());
  }
  app->navMove(-1, snap());
  walked.push_back(app->navCurrent());
  EXPECT_EQ(walked, (std::vector<std::string>{"highlights", "card:a:a1", "card:q:q1:0", "report:10",
                                              "card:q:q1:0"}));
  EXPECT_EQ(app->sel, "highlights") << "a question opens Highlights";

  app->selectNew();
  app->nextNeeds(snap());
  EXPECT_EQ(app->sel, "task:1");
  EXPECT_EQ(app->navCurrent(), "card:a:a1");
  EXPECT_EQ(app->focusEventID, 31);
  frame();
  EXPECT_EQ(listing()[5], "card:a:a1: Run a command · 2m ago · /etc/hosts · Fix upload [chosen]");
  std::vector<std::string> rows = listing();
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const std::string& r) { return r.ends_with("[chosen]"); }),
            1)
      << "the task's own row is not marked while its card is live";
  clock.Advance(std::chrono::milliseconds(1999));
  app->expireFocus();
  EXPECT_EQ(app->focusEventID, 31);
  clock.Advance(std::chrono::milliseconds(2));
  app->expireFocus();
  EXPECT_EQ(app->focusEventID, 0);
  app->nextNeeds(snap());
  app->nextNeeds(snap());
  app->nextNeeds(snap());
  app->nextNeeds(snap());
  EXPECT_EQ(app->navCurrent(), "card:a:a1") << "after the last one, the first again";
}

// "Pin to top" from a row's menu reaches the stand-in and the row moves up
// in the next snapshot; a failing pin shows the error line, the next mark
// clears it.
TEST_F(NavColumn, PinAndLaterFromTheRowsMenu) {
  load(world());
  frame();
  choose("task:4", "Pin to top");
  frame();
  EXPECT_EQ(appstate::CallsTo(*standin.engine, "PUT", "/api/tasks/4/pin"), 1);
  std::vector<std::string> order = app->navOrder(app->state->Snapshot());
  EXPECT_EQ(std::vector<std::string>(order.begin() + 6, order.begin() + 9),
            (std::vector<std::string>{"task:3", "task:4", "task:1"}))
      << "pinned now, it comes before the unpinned task 1";

  appstate::Refuse(*standin.engine, "PUT", "/api/tasks/5/later", 404, "not-found");
  choose("task:5", "Save for later");
  frame();
  EXPECT_NE(textNode("#5 Couldn’t save for later: Kuvo doesn’t support Save for later yet "
                     "(update Kuvo), or the task is gone."),
            nullptr);
  choose("task:5", "Save for later");
  frame();
  EXPECT_EQ(app->markError, "");
  std::vector<std::string> rows = listing();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "  Later"), rows.end());
  EXPECT_EQ(app->taskGroups(app->state->Snapshot()).later.size(), 2u);

  // A stopped task's menu offers only the later mark; the pin menu of a
  // report row does not exist.
  app->closedOpen = true;
  frame();
  ui::node* stopped = settledRow("task:8");
  ASSERT_NE(stopped, nullptr);
  ui::Rect b = stopped->Bounds();
  for (auto kind :
       {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = b.X + b.W / 2;
    ev.Y = b.Y + b.H / 2;
    ev.Button = 1;
    rt->routeEvent(ev);
  }
  frame();
  clock.Advance(std::chrono::milliseconds(200));
  frame();
  std::vector<std::string> items;
  walk(rt->c.root, [&](const ui::node* n) {
    if (n->extra().label == "Pin to top" || n->extra().label == "Unpin" ||
        n->extra().label == "Save for later") {
      items.push_back(n->extra().label);
    }
  });
  EXPECT_EQ(items, std::vector<std::string>{"Save for later"});
}

}  // namespace
}  // namespace kuvo::mac
