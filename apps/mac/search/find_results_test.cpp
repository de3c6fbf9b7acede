// The search's results over hand-made snapshots: the open page's hits,
// merging, grouping per task, the task and main-chat filters, the folder
// chips, the cap, and the status note.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/search/find.h"
#include "apps/mac/shell/app_test_support.h"

namespace kuvo::mac {
namespace {

// Builds snapshots in memory, runs App's findHere, findResults, findFolders and findNote over
// them, and compares the hits, counters and text with values worked out by hand. The free
// functions make tasks, events and engine hits; the fixture holds a single snapshot whose parts
// its helpers replace. State on both the app and the snapshot carries from one step of a test to
// the next, so the steps can't be reordered freely. Where folders are checked, findResults runs
// before findFolders, and the note's cases set the counters by hand instead.
zibapi::Task findTaskOf(int64_t id, std::string title, std::string dir, bool closed = false,
                        int64_t at = 0) {
  zibapi::Task t;
  t.ID = id;
  t.Title = std::move(title);
  t.Dir = std::move(dir);
  t.Status = closed ? "closed" : "idle";
  t.CreatedAt = at;
  return t;
}

zibapi::Event findEvent(int64_t id, std::string kind, std::string text, int64_t at) {
  zibapi::Event e;
  e.ID = id;
  e.Kind = std::move(kind);
  e.Text = std::move(text);
  e.CreatedAt = at;
  return e;
}

// The title follows from the task number, so task 7 gives "Task 7". The callers below leave id at
// 0, so what tells their hits apart is the task, the time and the kind.
zibapi::SearchHit engineHit(std::string kind, int64_t task, int64_t at, std::string who,
                            std::string text, int64_t id = 0) {
  zibapi::SearchHit h;
  h.Kind = std::move(kind);
  h.Task = task;
  h.ID = id;
  h.At = at;
  h.Who = std::move(who);
  h.Text = std::move(text);
  h.Title = "Task " + std::to_string(task);
  return h;
}

class FindResults : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    // Starts on a page that is neither the main chat, a task nor a session, so no open page adds
    // hits of its own until a test selects one.
    app->sel = "new";
  }
  // Swaps in a whole new list; the snapshot points to a const vector, so a later step replaces the
  // tasks and can't edit them in place.
  void tasks(std::vector<zibapi::Task> list) {
    snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(std::move(list));
  }
  void events(std::vector<zibapi::Event> list) {
    snap.Events = std::make_shared<const appstate::EventList>(std::move(list));
  }
  // Set app->findText before calling this: the query is copied from it, which makes the hits an
  // answer to the text now typed. Changing findText afterwards leaves an answer to an older query.
  void answer(std::vector<zibapi::SearchHit> hits) {
    snap.Find.Query = app->findText;
    snap.Find.Hits = std::move(hits);
  }
  // Points sel, the detail and TaskID at the same task, as a page that has finished loading would.
  // Any status but "closed" ends up as "idle". The title is fixed to "Open one", so a test can
  // tell the detail's title from the one in the task list.
  void openTask(int64_t id, std::string status, std::vector<zibapi::TaskTimelineEntry> entries,
                std::string dir = "") {
    app->sel = "task:" + std::to_string(id);
    auto detail = std::make_shared<zibapi::TaskDetail>();
    detail->Task = findTaskOf(id, "Open one", std::move(dir), status == "closed");
    detail->Timeline = std::move(entries);
    snap.Task = detail;
    snap.TaskID = id;
  }
  // Writes each hit as speaker@time, such as "You@300", so one comparison checks the labels, the
  // order and the count together.
  std::vector<std::string> whos(const std::vector<findHit>& hits) {
    std::vector<std::string> out;
    for (const findHit& h : hits) out.push_back(h.who + "@" + std::to_string(h.at));
    return out;
  }

  // The expected labels and notes are English text. As a member this is constructed before SetUp
  // runs, so the locale is already in place when the app is made.
  locales::ScopedLocale english{"en"};
  appstate::Snapshot snap;
};

TEST_F(FindResults, TheOpenPagesSpeakersAndExclusions) {
  app->findText = "deploy";
  events({findEvent(1, "in", "please deploy", 10), findEvent(2, "out", "deploy done", 20),
          findEvent(3, "out", "unrelated", 30)});
  app->sel = "chat";
  std::vector<findHit> hits = app->findHere(findTerms("deploy"), snap);
  EXPECT_EQ(whos(hits), (std::vector<std::string>{"Kuvo@20", "You@10"})) << "newest first";
  // Event 2 has time 20, so the number in the key is the event's ID and not its time.
  EXPECT_EQ(hits[0].key, "chat:2");
  EXPECT_EQ(hits[0].place, "Main chat");

  openTask(5, "closed", {{.Kind = "zib", .At = 1, .Text = "deploy now"}});
  hits = app->findHere(findTerms("deploy"), snap);
  ASSERT_EQ(hits.size(), 1u);
  // Two separate flags: shut says that the task is closed, while closed stays false here so that
  // the filter for closed tasks leaves the hit alone.
  EXPECT_TRUE(hits[0].shut);
  EXPECT_FALSE(hits[0].closed) << "the open task's own entries are never hidden";
  // The key is built from the task, the entry's time and its kind. The engine's copy of an entry
  // has to yield the same key to be dropped as a duplicate.
  EXPECT_EQ(hits[0].key, "task:5:1:zib");
  // Opening a hit fills findSpot, whose page, time, kind and sequence number findRings compares
  // with the rows being drawn. One field that differs would leave the row without its ring.
  hits[0].open();
  EXPECT_EQ(app->findSpot.sel, "task:5");
  EXPECT_EQ(app->findSpot.kind, "zib");
  // The page is still task 5 but the loaded detail now claims to be task 6, as can happen between
  // choosing a page and its data arriving.
  snap.TaskID = 6;
  EXPECT_TRUE(app->findHere(findTerms("deploy"), snap).empty()) << "another task's detail";

  // The part after "session:" has to equal Terminal.ID for the messages to belong to the selected
  // page.
  app->sel = "session:abcd1234";
  snap.Terminal.ID = "abcd1234";
  snap.Terminal.Messages = std::make_shared<const std::vector<zibapi::SessionMessage>>(
      std::vector<zibapi::SessionMessage>{{.Seq = 1, .At = 1, .Role = "agent", .Text = "deploy"},
                                          {.Seq = 2, .At = 2, .Role = "thinking", .Text = "deploy"},
                                          {.Seq = 3, .At = 3, .Role = "owner", .Text = "deploy"}});
  EXPECT_EQ(whos(app->findHere(findTerms("deploy"), snap)),
            (std::vector<std::string>{"You@3", "Agent@1"}))
      << "thinking never matches; an unlisted session's agent is Agent";
  zibapi::OwnerSession session;
  session.ID = "abcd1234";
  session.Agent = "codex";
  snap.OwnerSessions = std::make_shared<const std::vector<zibapi::OwnerSession>>(
      std::vector<zibapi::OwnerSession>{session});
  hits = app->findHere(findTerms("deploy"), snap);
  // Newest first puts the owner's message at 3 in front, so the agent's message at 1 is the second
  // hit.
  EXPECT_EQ(hits[1].who, "Codex");
  hits[1].open();
  EXPECT_EQ(app->findSpot.sel, "session:abcd1234");
  EXPECT_EQ(app->findSpot.seq, 1);
}

TEST_F(FindResults, FoldersTitlesAndDuplicates) {
  tasks({findTaskOf(1, "Old", "/src/app", false, 10), findTaskOf(2, "Newer", "/src/app", false, 20),
         findTaskOf(3, "Closed", "/src/app", true, 30), findTaskOf(4, "Other", "/src/web")});
  // The folder holds tasks 1, 2 and 3. Task 3 is closed, so it is counted in findHidden and not
  // listed, and task 2 at time 20 comes before task 1 at 10.
  app->findDir = "/src/app";
  std::vector<findHit> hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 2u) << "a blank query lists the chosen folder's open tasks";
  EXPECT_EQ(hits[0].snippet, "Newer");
  EXPECT_EQ(app->findHidden, 1);
  // The selected page is "new", which has no conversation to search, so the chosen folder's tasks
  // don't show in this scope.
  app->findScope = "here";
  EXPECT_TRUE(app->findResults(snap).empty());
  app->findScope = "all";
  app->findDir.clear();
  EXPECT_TRUE(app->findResults(snap).empty()) << "no query, no folder";

  // None of the four titles contains "web"; task 4 is found through its folder /src/web alone.
  app->findText = "web";
  hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].place, "web") << "only the folder matched";
  EXPECT_EQ(hits[0].who, "Task");

  // The open task's entry found here and by the engine is kept once: the
  // local one.
  app->findText = "release";
  openTask(4, "idle", {{.Kind = "zib", .At = 50, .Text = "release notes"}}, "/src/web");
  // Task, time and kind equal those of the local entry, so the keys collide. The text differs on
  // purpose: the snippet checked below shows which of the two was kept.
  answer({engineHit("task", 4, 50, "zib", "release notes (engine)")});
  hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].snippet, "release notes");
  EXPECT_EQ(hits[0].dir, "/src/web");
  EXPECT_EQ(hits[0].place, "Open one") << "the open task's title from its detail";
}

TEST_F(FindResults, GroupingFiltersAndTheCap) {
  app->findText = "login";
  tasks({findTaskOf(7, "Fix login", "/src/app"), findTaskOf(8, "Closed login", "/src/app", true)});
  // Task 7's messages come in the order 100, 300, 200, so the sorted list expected below can't be
  // the input order passed through.
  answer({engineHit("task", 7, 100, "zib", "login a"),
          engineHit("task", 7, 300, "owner", "login b"),
          engineHit("task", 7, 200, "zib", "login c"), engineHit("task", 8, 50, "zib", "login d")});
  std::vector<findHit> hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].who, "Task") << "the title hit heads its task";
  EXPECT_EQ(whos(hits[0].more.hits()),
            (std::vector<std::string>{"You@300", "Kuvo@200", "Kuvo@100"}));
  EXPECT_EQ(app->findHidden, 1) << "task 8's title hit; its message went into its more";
  // Counts tasks and not matches: task 7 matched by its title and three messages yet adds one, and
  // the hidden task 8 in the same folder adds none.
  EXPECT_EQ((*app->findDirHits)["/src/app"], 1);

  app->findOnlyClosed = app->findClosed = true;
  hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].task, 8);
  // findClosed is still true from the step above, so open and closed tasks are now listed
  // together.
  app->findOnlyClosed = false;
  hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].task, 8) << "closed ones follow";

  // Main-chat hits stay out unless asked for; on the main chat in scope
  // "here" they show regardless.
  app->findClosed = false;
  std::vector<zibapi::Event> chat;
  for (int i = 1; i <= 5; ++i) chat.push_back(findEvent(i, "out", "login " + std::to_string(i), i));
  events(chat);
  hits = app->findResults(snap);
  EXPECT_EQ(app->findMainHidden, 5);
  // The one result is task 7 with its messages grouped under it; the five chat messages are only
  // counted.
  EXPECT_EQ(hits.size(), 1u);
  app->sel = "chat";
  app->findScope = "here";
  EXPECT_EQ(app->findResults(snap).size(), 5u);
  // The page itself had matches, so the search had no reason to widen to results from elsewhere.
  EXPECT_FALSE(app->findWider);
  app->findScope = "all";
  app->findMain = true;
  // Task 7's group plus the five chat messages, which are not grouped under one head as a task's
  // messages are.
  EXPECT_EQ(app->findResults(snap).size(), 6u);

  // Closed only keeps the open task's own messages when it is closed; Open
  // never hides them.
  app->findMain = false;
  // Task 9 is not in the task list, so its hit can come from the open detail alone. Opening it
  // also moves the page off the main chat.
  openTask(9, "closed", {{.Kind = "zib", .At = 60, .Text = "login e"}});
  app->findOnlyClosed = app->findClosed = true;
  hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].task, 8) << "title hits lead";
  EXPECT_EQ(hits[1].task, 9);
  app->findOnlyClosed = app->findClosed = false;
  hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].task, 9);
  EXPECT_TRUE(hits[1].shut);

  // 70 matching titles, listed oldest first: the 60 shown are the latest,
  // newest first.
  std::vector<zibapi::Task> many;
  // Task 100 + i is created at time i. The latest 60 are i = 70 down to 11, hence tasks 170 to 111
  // below.
  for (int i = 1; i <= 70; ++i) many.push_back(findTaskOf(100 + i, "login", "", false, i));
  tasks(many);
  // Leaves task 9's page, and the next line drops the engine's hits for tasks 7 and 8; either
  // would add results to the 70 titles and shift the cap.
  app->sel = "new";
  snap.Find = {};
  hits = app->findResults(snap);
  ASSERT_EQ(hits.size(), 60u);
  EXPECT_EQ(hits.front().task, 170);
  EXPECT_EQ(hits.back().task, 111);
}

// An entry of the open task repeated at the same time and kind is one
// result; one of the same time and another kind is its own.
TEST_F(FindResults, TheOpenTasksRepeatedEntriesAreOne) {
  // The title lacks the search word, so the result for the task has to be headed by one of its
  // entries.
  tasks({findTaskOf(5, "other", "/d")});
  openTask(5, "idle",
           {{.Kind = "zib", .At = 10, .Text = "gamma a"},
            {.Kind = "zib", .At = 20, .Text = "gamma b"},
            {.Kind = "zib", .At = 20, .Text = "gamma b again"},
            {.Kind = "owner", .At = 20, .Text = "gamma c"},
            {.Kind = "zib", .At = 30, .Text = "gamma d"}});
  app->findText = "gamma";
  // Scope "here" lists the entries one by one, while "all" puts them under a single head. Both
  // must hold the same entries in the same order, so the second form is flattened before
  // comparing.
  for (const char* scope : {"here", "all"}) {
    app->findScope = scope;
    std::vector<findHit> hits = app->findResults(snap);
    if (std::string_view(scope) == "all") {
      ASSERT_EQ(hits.size(), 1u) << "one result for the task";
      // Copied out before the insert: growing hits may move its elements, and the source range
      // must not belong to one of them.
      const std::vector<findHit> more = hits[0].more.hits();
      hits.insert(hits.begin() + 1, more.begin(), more.end());
    }
    // Five entries give four results, as the two "zib" entries at 20 share a key. Of the two kinds
    // at time 20, the owner's entry, later in the timeline, comes first.
    EXPECT_EQ(whos(hits), (std::vector<std::string>{"Kuvo@30", "You@20", "Kuvo@20", "Kuvo@10"}))
        << scope;
  }
}

// Tasks listed in any order group the same: title hits lead, newest
// activity first, each task's first result heads it, a task listed twice is
// one result, and a folder counts a task by its first result with a folder,
// the open task's entries when its title did not match.
TEST_F(FindResults, TasksGroupAsListedInAnyOrder) {
  struct listing {
    const char* name;
    // The last listing has 13 numbers because task 5 appears twice.
    std::vector<int64_t> ids;
  };
  const listing listings[] = {
      {"in order", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"backwards", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"shuffled, one twice", {7, 2, 11, 5, 1, 9, 12, 3, 5, 8, 10, 4, 6}},
  };
  struct query {
    const char* text;
    bool titles;  // whether the titles match, or only the open task's entries
  };
  for (const listing& l : listings) {
    for (const query& q : {query{"alpha", true}, query{"beta", false}}) {
      std::vector<zibapi::Task> list;
      for (int64_t id : l.ids) {
        // Task 7, for example, is open, in /d/1 and created at 107. Tasks 4, 8 and 12 are closed.
        list.push_back(findTaskOf(id, "alpha " + std::to_string(id), "/d/" + std::to_string(id % 3),
                                  id % 4 == 0, 100 + id));
      }
      tasks(list);
      app->sel = "new";
      // The detail's folder differs from task 5's folder in the list, /d/2, so the folder counts
      // reveal which of the two sources supplied the counted result.
      openTask(5, "idle",
               {{.Kind = "zib", .At = 10, .Text = "beta one"},
                {.Kind = "owner", .At = 20, .Text = "alpha beta two"},
                {.Kind = "zib", .At = 30, .Text = "alpha beta three"}},
               "/d/other");
      app->findText = q.text;
      // The first hit repeats the open task's entry at 20 and must vanish in merging; the two for
      // task 7 have different times and both stay.
      answer({engineHit("task", 5, 20, "owner", "alpha beta two"),
              engineHit("task", 7, 40, "zib", "alpha beta"),
              engineHit("task", 7, 50, "zib", "alpha beta")});
      const std::vector<findHit> hits = app->findResults(snap);
      std::vector<int64_t> order;
      std::vector<size_t> more;
      for (const findHit& h : hits) {
        order.push_back(h.task);
        more.push_back(h.more.size());
      }
      std::vector<int64_t> want;
      std::vector<size_t> wantMore;
      std::map<std::string, int64_t> wantDirs;
      if (q.titles) {
        for (int64_t id : l.ids) {
          // Leaves out the closed tasks and the second mention of task 5, so nine tasks are
          // expected whichever listing is used.
          if (id % 4 == 0 || std::find(want.begin(), want.end(), id) != want.end()) continue;
          want.push_back(id);
          // Its entries or engine hits, and its title listed again.
          const auto listed = std::count(l.ids.begin(), l.ids.end(), id);
          // Two of task 5's entries contain "alpha", and task 7 has two engine hits. Listed once,
          // task 5 expects 2 + 1 - 1 = 2 further hits; listed twice, 2 + 2 - 1 = 3. The count is
          // at least 1, so the subtraction can't wrap.
          wantMore.push_back((id == 5 || id == 7 ? 2 : 0) + static_cast<size_t>(listed) - 1);
          ++wantDirs["/d/" + std::to_string(id % 3)];
        }
        // A task's activity is at 100 + its number: the larger numbers first.
        std::vector<std::pair<int64_t, size_t>> byTime;
        // Pairs each count with its task so that sorting moves both together. The numbers are
        // unique, so the count never decides the order.
        for (size_t i = 0; i < want.size(); ++i) byTime.emplace_back(want[i], wantMore[i]);
        std::sort(byTime.begin(), byTime.end(), std::greater<>());
        for (size_t i = 0; i < byTime.size(); ++i) std::tie(want[i], wantMore[i]) = byTime[i];
      } else {
        // The open task's three entries (one the engine repeats) and task
        // 7's two engine hits, newest first.
        want = {7, 5};
        wantMore = {1, 2};
        // With no title match, task 5 is counted under the detail's folder. Task 7 falls under
        // /d/1, since 7 % 3 = 1.
        wantDirs = {{"/d/1", 1}, {"/d/other", 1}};
      }
      EXPECT_EQ(order, want) << l.name << " " << q.text;
      EXPECT_EQ(more, wantMore) << l.name << " " << q.text;
      EXPECT_EQ(*app->findDirHits, wantDirs) << l.name << " " << q.text;
      // The closed tasks 4, 8 and 12 match "alpha" by title. For "beta" no closed task matches, so
      // nothing is hidden.
      EXPECT_EQ(app->findHidden, q.titles ? 3 : 0) << l.name << " " << q.text;
    }
  }
}

TEST_F(FindResults, FolderChips) {
  std::vector<zibapi::Task> list;
  // Folder i gets i + 1 tasks, from 1 in /f/0/x/app to 12 in /f/11/x11, so no two folders tie.
  // Folders 0 and 1 both end in app.
  for (int i = 0; i < 12; ++i) {
    for (int n = 0; n <= i; ++n) {
      list.push_back(
          findTaskOf(i * 100 + n, "alpha",
                     "/f/" + std::to_string(i) + "/x" + (i < 2 ? "/app" : std::to_string(i))));
    }
  }
  tasks(list);
  app->findText = "alpha";
  // The returned hits are not needed; the call is made for the state it leaves on the app before
  // the chips are asked for.
  app->findResults(snap);
  std::vector<findFolder> chips = app->findFolders(snap);
  ASSERT_EQ(chips.size(), 8u);
  EXPECT_EQ(chips[0].dir, "/f/11/x11");
  EXPECT_EQ(chips[0].open, 12);
  // The smallest folder, which would not be among the eight by its count. Folders 11 down to 5
  // keep the first seven places and folder 4 gives up the last one.
  app->findDir = "/f/0/x/app";
  app->findResults(snap);
  chips = app->findFolders(snap);
  ASSERT_EQ(chips.size(), 8u);
  EXPECT_EQ(chips[7].dir, "/f/0/x/app") << "the chosen folder replaces the eighth";
  EXPECT_EQ(chips[6].dir, "/f/5/x5");

  // Two listed folders named app are told apart by their paths.
  tasks({findTaskOf(1, "alpha", "/src/one/app", false, 5),
         findTaskOf(2, "alpha", "/src/two/app", false, 9), findTaskOf(3, "beta", "/src/web")});
  // The folder chosen above is still set and is not among the new tasks' folders, so it is cleared
  // before the chips are built again.
  app->findDir.clear();
  app->findText = "";
  app->findResults(snap);
  chips = app->findFolders(snap);
  ASSERT_EQ(chips.size(), 3u);
  // The three folders hold one task each; the one with the later task, at 9, comes before the one
  // at 5.
  EXPECT_EQ(chips[0].label, "/src/two/app");
  EXPECT_EQ(chips[1].label, "/src/one/app");
  EXPECT_EQ(chips[2].label, "web");
}

TEST_F(FindResults, TheNote) {
  snap.HasOlder = false;
  struct {
    std::string name;
    std::string text;
    // Differs from text in the "searching" case, "fi" against "fix": the typed query has not been
    // sent yet, so the note says so.
    std::string asked;
    std::string scope;
    std::string dir;
    bool onlyClosed;
    int64_t hidden;
    int64_t mainHidden;
    bool wider;
    // Its Query says which text was answered. In the last case it is "fi" while "fix" is asked,
    // and the note about earlier messages is still expected over three results.
    appstate::FindView find;
    bool older;
    // The number of results on show. It decides several notes: a failure is reported at 0 but not
    // at 2, and the cap is mentioned at 60 but not at 59.
    size_t n;
    std::string want;
  } cases[] = {
      {"blank all",
       "  ",
       "",
       "all",
       "",
       false,
       0,
       0,
       false,
       {},
       false,
       0,
       "Type to search task and session titles, folders, and messages."},
      {"blank here",
       "",
       "",
       "here",
       "",
       false,
       0,
       0,
       false,
       {},
       false,
       0,
       "Type to search this conversation."},
      {"blank folder",
       "",
       "",
       "all",
       "/nowhere/app",
       false,
       0,
       0,
       false,
       {},
       false,
       0,
       "No tasks in /nowhere/app."},
      {"blank folder shown", "", "", "all", "/nowhere/app", false, 0, 0, false, {}, false, 3, ""},
      {"searching", "fix", "fi", "all", "", false, 0, 0, false, {}, false, 0, "Searching…"},
      {"failed",
       "fix",
       "fix",
       "all",
       "",
       false,
       0,
       0,
       false,
       {.Query = "fix", .Err = "Can’t connect."},
       false,
       0,
       "Kuvo didn’t respond: Can’t connect.. Type again to retry."},
      {"failed with local",
       "fix",
       "fix",
       "all",
       "",
       false,
       0,
       0,
       false,
       {.Query = "fix", .Err = "Can’t connect."},
       false,
       2,
       ""},
      {"one closed",
       "fix",
       "fix",
       "all",
       "",
       false,
       1,
       0,
       false,
       {.Query = "fix"},
       false,
       0,
       "Only 1 closed task matched. Select “Include closed” or “Closed only” to show it."},
      {"closed only",
       "fix",
       "fix",
       "all",
       "",
       true,
       0,
       0,
       false,
       {.Query = "fix"},
       false,
       0,
       "No matches in closed tasks."},
      {"main hidden",
       "fix",
       "fix",
       "all",
       "",
       false,
       0,
       5,
       false,
       {.Query = "fix"},
       false,
       0,
       "Only 5 messages in the main chat matched. Select Main chat to show them."},
      {"wider",
       "fix",
       "fix",
       "here",
       "",
       false,
       0,
       0,
       true,
       {.Query = "fix"},
       false,
       4,
       "No matches in this conversation. Results from elsewhere are below:"},
      {"none",
       "fix",
       "fix",
       "all",
       "",
       false,
       0,
       0,
       false,
       {.Query = "fix"},
       false,
       0,
       "No matches."},
      {"at 60",
       "fix",
       "fix",
       "all",
       "",
       false,
       0,
       0,
       false,
       {.Query = "fix"},
       false,
       60,
       "Showing only the latest 60 matches."},
      {"at 59", "fix", "fix", "all", "", false, 0, 0, false, {.Query = "fix"}, false, 59, ""},
      {"older unanswered",
       "fix",
       "fix",
       "all",
       "",
       false,
       0,
       0,
       false,
       {.Query = "fi"},
       true,
       3,
       "Earlier messages in the main chat haven’t loaded. Click Load earlier in the main chat, "
       "then search again."},
  };
  // The counters that findResults would set are written directly, so each note is checked without
  // a search. Every input in the table is assigned on each pass, which keeps a case from depending
  // on the one before it.
  for (const auto& c : cases) {
    app->findText = c.text;
    app->findAsked = c.asked;
    app->findScope = c.scope;
    app->findDir = c.dir;
    app->findOnlyClosed = c.onlyClosed;
    app->findHidden = c.hidden;
    app->findMainHidden = c.mainHidden;
    app->findWider = c.wider;
    snap.Find = c.find;
    snap.HasOlder = c.older;
    EXPECT_EQ(app->findNote(c.n, snap), c.want) << c.name;
  }
}

}  // namespace
}  // namespace kuvo::mac
