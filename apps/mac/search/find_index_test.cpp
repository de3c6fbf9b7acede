// The search with the state model's index answers exactly as the search
// that scans every text: the same results, in the same order, with the same
// fields, notes and folder counts, over a varied world and every scope and
// filter of the modal.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/search_index.h"
#include "apps/mac/search/find.h"
#include "apps/mac/shell/app_test_support.h"

namespace kuvo::mac {
namespace {

const std::vector<std::string> kIndexWords = {
    "Fix",    "login",    "LOGIN-page", "deploy", "修复登录页面", "登录", "ログイン", "ΟΔΥΣΣΕΥΣ",
    "σοφός",  "İstanbul", "Straße",     "café",   "#12",          "12",   "🚀launch",  "**bold**",
    "`code`", "a",        "e",          "x\xc3",  "ﬁle",          "K",    "release",  "notes"};
const std::vector<std::string> kIndexSpaces = {" ", "  ", "\n\n", "\u00a0", "\u3000", "\t"};
const std::vector<std::string> kIndexQueries = {
    "fix",    "log",  "login fix", "登录", "ς",     "istanbul", "#1", "12",
    "launch", "bold", "e a",       "fi",   "notes", "nothing",  "ﬁ",  "\xc3"};

std::string indexText(std::mt19937& random, int most = 8) {
  std::string text;
  const int n = 1 + static_cast<int>(random() % most);
  for (int i = 0; i < n; ++i) {
    text += kIndexWords[random() % kIndexWords.size()];
    text += kIndexSpaces[random() % kIndexSpaces.size()];
  }
  return text;
}

// A world of 40 tasks in three folders, a third closed; 12 sessions; 150
// main-chat events of every kind, some withdrawn, in time order or not; task 3 open with 60
// entries; and an engine answer for "fix" that repeats some local hits.
appstate::Snapshot indexWorld(uint32_t seed) {
  std::mt19937 random(seed);
  appstate::Snapshot snap;
  std::vector<zibapi::Task> tasks;
  for (int64_t id = 1; id <= 40; ++id) {
    tasks.push_back(
        {.ID = id,
         .Title = indexText(random, 4),
         .Status = id % 3 == 0 ? "closed" : "idle",
         .CreatedAt = 1000 + static_cast<int64_t>(random() % 50) * 10,
         .Dir = "/src/" + std::string(id % 2 ? "app" : "web") + (id % 5 == 0 ? "/fix-login" : "")});
  }
  snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(std::move(tasks));
  std::vector<zibapi::OwnerSession> sessions;
  for (int i = 0; i < 12; ++i) {
    sessions.push_back({.ID = "a1b2c3d4" + std::to_string(i),
                        .Agent = i % 2 ? "claude" : "codex",
                        .Repo = "/src/repo" + std::to_string(i % 3),
                        .Since = 900 + i * 7,
                        .Summary = indexText(random),
                        .Title = i % 4 ? "" : indexText(random, 3)});
  }
  snap.OwnerSessions =
      std::make_shared<const std::vector<zibapi::OwnerSession>>(std::move(sessions));
  std::vector<zibapi::Event> events;
  for (int64_t id = 1; id <= 150; ++id) {
    zibapi::Event e{.ID = id,
                    .Kind = id % 7 == 0 ? "session"
                            : id % 2    ? "out"
                                        : "in",
                    .Text = indexText(random),
                    .CreatedAt = 500 + static_cast<int64_t>(random() % 80) * 10};
    // An even seed's history is in time order, as an engine's is: the
    // index then leaves the matches it does not show unread.
    if (seed % 2 == 0) e.CreatedAt = 500 + id * 5;
    if (id % 11 == 0) e.Handled = "command";
    if (id % 13 == 0) e.Via = "schedule";
    if (id % 17 == 0) e.Tasks = {id % 40 + 1};
    if (id % 19 == 0) {
      e.Type = "question";
      e.Question = zibapi::Question{};
    }
    if (id % 23 == 0) e.Excerpt = "short";
    events.push_back(std::move(e));
  }
  events.push_back({.ID = 151, .Kind = "withdrawn", .CreatedAt = 1260, .EventID = 8});
  events.push_back({.ID = 152, .Kind = "withdrawn", .CreatedAt = 1265, .EventID = 9});
  snap.Events = std::make_shared<const appstate::EventList>(std::move(events));
  auto detail = std::make_shared<zibapi::TaskDetail>();
  detail->Task = (*snap.Tasks)[2];
  detail->Timeline.emplace();
  for (int i = 0; i < 60; ++i) {
    detail->Timeline->push_back({.Kind = i % 3 ? "zib" : "owner",
                                 .At = 700 + static_cast<int64_t>(random() % 40) * 10,
                                 .Text = indexText(random)});
  }
  snap.Task = detail;
  snap.TaskID = 3;
  return snap;
}

std::shared_ptr<const appstate::SearchIndex> indexFor(const appstate::Snapshot& snap) {
  auto index = std::make_shared<appstate::SearchIndex>();
  index->SetEvents(snap.Events);
  index->SetTasks(snap.Tasks);
  index->SetSessions(snap.OwnerSessions);
  index->SetTask(snap.Task);
  return index;
}

// Every field a view reads, the hits of `more` included.
std::string describeHits(const std::vector<findHit>& hits) {
  std::string out;
  for (const findHit& h : hits) {
    out += h.key + "|" + h.place + "|" + h.who + "|" + std::to_string(h.at) + "|" + h.snippet +
           "|" + std::to_string(h.closed) + std::to_string(h.shut) + "|" + h.dir + "|" +
           std::to_string(h.task) + "|" + h.longText + "|" + std::to_string(h.open != nullptr) +
           std::to_string(h.fill != nullptr) + "\n[" + describeHits(h.more.hits()) + "]\n";
  }
  return out;
}

class FindIndex : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
  }

  // The results and the outputs beside them, for one snapshot.
  std::string run(const appstate::Snapshot& snap) {
    std::string out = describeHits(app->findResults(snap));
    out += "wider " + std::to_string(app->findWider) + " hidden " +
           std::to_string(app->findHidden) + " main " + std::to_string(app->findMainHidden);
    if (app->findDirHits) {
      for (const auto& [dir, n] : *app->findDirHits) out += " " + dir + ":" + std::to_string(n);
    }
    for (const findFolder& f : app->findFolders(snap)) out += " chip " + f.label;
    return out;
  }
};

TEST_F(FindIndex, TheIndexAnswersAsTheScanInEveryScopeAndFilter) {
  struct filter {
    const char* scope;
    bool closed, onlyClosed, main;
    const char* dir;
  };
  const std::vector<filter> filters = {
      {"all", false, false, false, ""},        {"all", true, false, true, ""},
      {"all", true, true, true, ""},           {"here", false, false, true, ""},
      {"all", false, false, true, "/src/web"}, {"all", true, false, false, "/src/app/fix-login"},
  };
  size_t compared = 0;
  for (uint32_t seed : {1u, 2u}) {
    appstate::Snapshot scanned = indexWorld(seed);
    appstate::Snapshot indexed = scanned;
    indexed.Search = indexFor(indexed);
    for (const char* sel : {"chat", "task:3", "new"}) {
      app->sel = sel;
      for (const filter& f : filters) {
        app->findScope = f.scope;
        app->findClosed = f.closed;
        app->findOnlyClosed = f.onlyClosed;
        app->findMain = f.main;
        app->findDir = f.dir;
        for (const std::string& query : kIndexQueries) {
          app->findText = query;
          for (appstate::Snapshot* snap : {&scanned, &indexed}) {
            snap->Find.Query = query == "fix" ? "fix" : "";
            snap->Find.Hits = {
                {.Kind = "task", .Task = 3, .At = 720, .Who = "zib", .Text = "fix it"},
                {.Kind = "chat", .ID = 5, .At = 600, .Who = "owner", .Text = "Fix"},
                {.Kind = "task", .Task = 99, .At = 10, .Who = "zib", .Text = "fix gone"}};
          }
          const std::string want = run(scanned);
          EXPECT_EQ(run(indexed), want) << sel << " " << f.scope << " " << query;
          compared += want.size();
        }
      }
    }
  }
  EXPECT_GT(compared, 100000u) << "the world gives results to compare";
}

TEST_F(FindIndex, AKeystrokeVisitsTheMatchesNotTheHistory) {
  appstate::Snapshot snap = indexWorld(3);
  std::vector<zibapi::Event> events;
  for (int64_t id = 1; id <= 5000; ++id) {
    events.push_back({.ID = id, .Kind = "out", .Text = id % 500 ? "the usual notes" : "a zebra"});
  }
  snap.Events = std::make_shared<const appstate::EventList>(std::move(events));
  const std::vector<std::string> terms = findTerms("zebra");
  const size_t scannedVisits = app->findLocally(terms, snap).visited;
  snap.Search = indexFor(snap);
  const findLocal found = app->findLocally(terms, snap);
  EXPECT_EQ(found.chat.size(), 10u);
  EXPECT_EQ(found.visited, 10u) << "the ten events that hold it";
  EXPECT_GT(scannedVisits, 5000u) << "a scan reads every text";
}

TEST_F(FindIndex, AQueryMatchingEveryRecordMakesOnlyTheResultsShown) {
  // Every record holds "the": 3,000 tasks (a third closed), 300 sessions,
  // 20,000 messages, and task 1 open with 500 entries.
  appstate::Snapshot snap;
  std::vector<zibapi::Task> tasks;
  for (int64_t id = 1; id <= 3000; ++id) {
    tasks.push_back({.ID = id,
                     .Title = "Task " + std::to_string(id) + " about the page",
                     .Status = id % 3 == 0 ? "closed" : "idle",
                     .CreatedAt = id,
                     .Dir = "/src/app" + std::to_string(id % 4)});
  }
  snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(std::move(tasks));
  std::vector<zibapi::OwnerSession> sessions;
  for (int i = 0; i < 300; ++i) {
    sessions.push_back({.ID = "s" + std::to_string(i), .Agent = "claude", .Summary = "the work"});
  }
  snap.OwnerSessions =
      std::make_shared<const std::vector<zibapi::OwnerSession>>(std::move(sessions));
  std::vector<zibapi::Event> events;
  for (int64_t id = 1; id <= 20000; ++id) {
    events.push_back({.ID = id,
                      .Kind = id % 2 ? "out" : "in",
                      .Text = "the usual notes",
                      .CreatedAt = 10000 + id});
  }
  snap.Events = std::make_shared<const appstate::EventList>(std::move(events));
  auto detail = std::make_shared<zibapi::TaskDetail>();
  detail->Task = (*snap.Tasks)[0];
  detail->Timeline.emplace();
  for (int i = 0; i < 500; ++i) {
    detail->Timeline->push_back({.Kind = "zib", .At = 5000 + i, .Text = "the step"});
  }
  snap.Task = detail;
  snap.TaskID = 1;
  snap.Search = indexFor(snap);

  struct row {
    const char* sel;
    bool main;
    size_t made;  // the results shown; the open task's other hits wait for the preview
  };
  for (const row& r : {row{"new", true, 60}, row{"new", false, 60}, row{"chat", true, 60},
                       row{"task:1", true, 60}}) {
    app->sel = r.sel;
    app->findMain = r.main;
    app->findText = "the";
    const std::vector<findHit> results = app->findResults(snap);
    EXPECT_EQ(results.size(), 60u) << r.sel;
    EXPECT_EQ(app->findMade, r.made) << r.sel << " " << r.main;
    EXPECT_EQ(app->findHidden, 1000) << "the closed tasks are counted all the same";
    EXPECT_EQ(app->findMainHidden, r.main ? 0 : 20000);
    int64_t listed = 0;
    for (const auto& [dir, n] : *app->findDirHits) listed += n;
    EXPECT_EQ(listed, 2000) << "every open task is counted in its folder";
  }
}

// The open task's result takes its thousands of other entries as counts:
// a keystroke makes the results shown, and the preview makes the others
// it reads, the same hits, in the same order, as the open page's own
// search makes them all.
TEST_F(FindIndex, AResultsOtherHitsAreMadeWhenThePreviewReadsThem) {
  // Task 1 open with 2,000 entries (every one holding "e", one in 4
  // "deploy", one in 100 "deploy" and "login"), listed twice; the engine
  // repeats two of the open task's entries and has two of task 2's.
  appstate::Snapshot snap = indexWorld(4);
  std::vector<zibapi::Task> tasks = *snap.Tasks;
  tasks[0].ID = 1;
  tasks[0].Title = "Release the login page";
  tasks[0].Dir = "/src/open";
  tasks.push_back(tasks[0]);
  snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(std::move(tasks));
  auto detail = std::make_shared<zibapi::TaskDetail>();
  detail->Task = (*snap.Tasks)[0];
  detail->Timeline.emplace();
  for (int i = 0; i < 2000; ++i) {
    std::string text = "step " + std::to_string(i) + " checked";
    if (i % 4 == 0) text += " before the deploy";
    if (i % 100 == 0) text += " of the login";
    detail->Timeline->push_back(
        {.Kind = i % 3 ? "zib" : "owner", .At = 10000 + i, .Text = std::move(text)});
  }
  snap.Task = detail;
  snap.TaskID = 1;
  snap.Search = indexFor(snap);
  app->sel = "task:1";

  const std::vector<zibapi::SearchHit> engine = {
      {.Kind = "task", .Task = 1, .At = 11999, .Who = "zib", .Text = "step 1999 checked"},
      {.Kind = "task", .Task = 1, .At = 10000, .Who = "owner", .Text = (*detail->Timeline)[0].Text},
      {.Kind = "task", .Task = 2, .At = 30, .Who = "zib", .Text = "nothing e deploy"},
      {.Kind = "task", .Task = 2, .At = 20, .Who = "owner", .Text = "nothing e deploy"}};
  struct query {
    const char* text;
    size_t entries;  // the open task's entries that hold it
  };
  for (const query& q : {query{"e", 2000}, query{"deploy", 500}, query{"deploy login", 20},
                         query{"step 1999", 1}, query{"nothing", 0}}) {
    for (bool main : {false, true}) {
      app->findText = q.text;
      app->findMain = main;
      snap.Find.Query = q.text;
      snap.Find.Hits.clear();
      for (const zibapi::SearchHit& hit : engine) {
        if (findMatches(hit.Text, findTerms(q.text))) snap.Find.Hits.push_back(hit);
      }
      const std::vector<findHit> results = app->findResults(snap);
      const std::string name = std::string(q.text) + (main ? " with the main chat" : "");
      EXPECT_EQ(app->findMade, results.size()) << name << ": the results shown, no other";

      // The counts the rows and the preview show, read before any other hit
      // is made, are those of the hits made.
      std::vector<size_t> counts;
      for (const findHit& r : results) counts.push_back(findEntryCount(r));
      const findHit* open = nullptr;
      for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(counts[i], findEntries(results[i]).size()) << name << " " << i;
        if (results[i].task == 1) open = &results[i];
      }
      if (q.entries == 0) continue;
      ASSERT_NE(open, nullptr) << name;

      // The open page's own search makes every entry; the result's are
      // those, newest first, in the open task's folder.
      std::vector<findHit> here = app->findHere(findTerms(q.text), snap);
      ASSERT_EQ(here.size(), q.entries) << name;
      std::vector<findHit> preview;
      for (const findHit* h : findEntries(*open)) preview.push_back(*h);
      fillHits(preview);
      for (findHit& h : here) h.dir = "/src/open";
      for (findHit& h : preview) h.more = {};
      EXPECT_EQ(describeHits(preview), describeHits(here)) << name;
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
