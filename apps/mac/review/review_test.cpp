// The Review section's pieces: the pages on offer, the selection of a page,
// the to-do grouping, the search page's texts and list source, and the
// group and router drawn in headless frames from a given snapshot.

#include "apps/mac/review/review.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// Checks the pages in two ways. Plain tables call the pure functions and compare their results,
// while the ReviewFrames tests draw through the App. A frame test assigns the view callback, calls
// frame(), and then reads the drawn words or looks up a node. The view callbacks hold their
// snapshot by reference, so a field changed between two frames shows in the second. Nodes are
// looked up afresh after a frame, as a click or a new snapshot changes what is drawn.
appstate::Snapshot readyReview(std::optional<std::vector<std::string>> pages) {
  appstate::Snapshot snap;
  snap.Review.Ready = true;
  snap.Review.Pages = std::move(pages);
  return snap;
}

// A missing list and an empty one mean different things. With no list, every page but outputs is
// on offer; with an empty one only to-do, search and projects remain, which need no entry. The
// last case gives github before outputs and still wants outputs first, so the order is the
// section's own and not the list's.
TEST(ReviewPages, FollowThePageList) {
  struct {
    const char* name;
    std::optional<std::vector<std::string>> pages;
    std::vector<std::string> want;
  } cases[] = {
      {"no list",
       std::nullopt,
       {"review:todos", "review:search", "review:projects", "review:research", "review:github",
        "review:toolkit"}},
      {"empty list",
       std::vector<std::string>{},
       {"review:todos", "review:search", "review:projects"}},
      {"outputs and github",
       std::vector<std::string>{"github", "outputs"},
       {"review:outputs", "review:todos", "review:search", "review:projects", "review:github"}},
  };
  for (const auto& c : cases) EXPECT_EQ(reviewPages(readyReview(c.pages)), c.want) << c.name;
}

// The group is the first word once the outer spaces are gone, with its case kept: "Deploy" and
// "deploy" are two groups. A word that starts with a digit, or no word at all, falls to "Other".
TEST(Todos, GroupsByTheOriginsFirstWord) {
  struct {
    const char* origin;
    const char* group;
  } cases[] = {
      {"  Deploy check of the site ", "Deploy"},
      {"deploy later", "deploy"},
      {"3rd party audit", "Other"},
      {"٣ audit", "Other"},  // an Arabic-Indic digit is a decimal digit too
      {"", "Other"},
      {"   ", "Other"},
      {"Über run", "Über"},
  };
  for (const auto& c : cases) EXPECT_EQ(todoGroup(c.origin), c.group) << c.origin;
}

TEST(Todos, GroupOrderAndOpenFirst) {
  // A ClosedAt of 0 marks an open to-do, and any other value a closed one.
  auto todo = [](int64_t id, const char* origin, int64_t closedAt) {
    return zibapi::Todo{.ID = id, .Origin = origin, .ClosedAt = closedAt};
  };
  const std::vector<zibapi::Todo> todos = {todo(1, "ops x", 5), todo(2, "", 0),
                                           todo(3, "ops y", 0), todo(4, "Ops z", 0),
                                           todo(5, "ops w", 0), todo(6, "Zed", 0)};
  todoGrouping g = todoGroups(todos);
  // Names sort by byte, capitals before small letters, which puts "Zed" ahead of "ops". "Other"
  // would come second by that order, but it is held back to the end.
  EXPECT_EQ(g.names, (std::vector<std::string>{"Ops", "Zed", "ops", "Other"}));
  std::vector<int64_t> ops;
  for (const zibapi::Todo* t : g.groups["ops"]) ops.push_back(t->ID);
  EXPECT_EQ(ops, (std::vector<int64_t>{3, 5, 1})) << "open in list order, then the closed one";
}

// The whole text is trimmed before it is cut at the first newline. Leading blank lines therefore
// vanish, while spaces between the first line's last word and its newline stay, as in "four  ".
TEST(Todos, FirstLine) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"", ""},
      {"one", "one"},
      {"\n\n  two\nthree", "two"},
      {"  four  \nfive", "four  "},
  };
  for (const auto& c : cases) EXPECT_EQ(firstLine(c.text), c.want) << c.text;
}

// The wording has four shapes: no known machine, one by name, two, and more. The subtitle counts
// from two upwards ("both", "all 3") where the hint lists the names. An hour in at replaces
// "tomorrow morning" with "after 09:00 tomorrow".
TEST(Search, TextsByMachineCount) {
  locales::ScopedLocale english("en");
  using list = std::vector<std::string>;
  struct {
    list machines;
    const char* at;
    const char* subtitle;
    const char* hint;
  } cases[] = {
      {{},
       "",
       "The daily briefings of what you asked, on your Macs",
       "Searches what you asked Claude Code and Codex on your Macs.\nToday’s records become "
       "searchable tomorrow morning."},
      {{"studio"},
       "09:00",
       "The daily briefings of what you asked, on studio",
       "Searches what you asked Claude Code and Codex on studio.\nToday’s records become "
       "searchable after 09:00 tomorrow."},
      {{"a", "b"},
       "",
       "The daily briefings of what you asked, on both Macs",
       "Searches what you asked Claude Code and Codex on a and b.\nToday’s records become "
       "searchable tomorrow morning."},
      {{"a", "b", "c"},
       "",
       "The daily briefings of what you asked, on all 3 Macs",
       "Searches what you asked Claude Code and Codex on a, b and c.\nToday’s records become "
       "searchable tomorrow morning."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(searchSubtitle(c.machines), c.subtitle) << c.machines.size();
    EXPECT_EQ(searchHint(c.machines, c.at), c.hint) << c.machines.size();
  }
}

// The expected texts are English, so the locale is pinned for the length of the test.
TEST(Search, PlaceAndCountLines) {
  locales::ScopedLocale english("en");
  // A header split by dots gives its second part: "Mon · Fix login · extra" becomes "Fix login". A
  // header without dots is used whole, and an empty one leaves no dangling separator after the
  // date. The hit's line number and snippet have no part in the place.
  struct {
    const char* header;
    const char* want;
  } places[] = {
      {"Mon · Fix login · extra", "mac · 2026-01-02 · Fix login"},
      {"Whole header", "mac · 2026-01-02 · Whole header"},
      {"", "mac · 2026-01-02"},
  };
  for (const auto& c : places) {
    zibapi::ReviewHit hit{
        .Source = "mac", .Date = "2026-01-02", .Header = c.header, .Line = 7, .Snippet = "ignored"};
    EXPECT_EQ(hitPlace(hit), c.want) << c.header;
  }
  // The arguments are records shown, records in total and days. With 10 of 42 shown the line says
  // that more can be found by searching; with 42 of 42 it drops the "Latest" wording.
  EXPECT_EQ(recentLine(10, 42, 90),
            "Latest 10 of 42 records in the last 90 days. Type words to search them all.");
  EXPECT_EQ(recentLine(42, 42, 30), "42 records in the last 30 days. Type words to search them.");
}

TEST(Search, TheListShowsRecentRecordsUntilASearch) {
  // Typing alone does not replace the recent records; a search that runs, has finished or has
  // failed does. Emptying the field brings them back even though the view still remembers "fix" as
  // searched, and a field with only spaces counts as empty.
  struct {
    const char* name;
    bool recentReady;
    const char* words;
    bool searching;
    const char* searched;
    const char* err;
    bool recent;
  } cases[] = {
      {"recent not ready", false, "", false, "", "", false},
      {"first visit", true, "", false, "", "", true},
      {"words typed, nothing searched", true, "fix", false, "", "", true},
      {"searching", true, "fix", true, "", "", false},
      {"searched", true, "fix", false, "fix", "", false},
      {"failed search", true, "fix", false, "", "boom", false},
      {"field emptied after a search", true, "  ", false, "fix", "", true},
  };
  for (const auto& c : cases) {
    // A new view for each case keeps one case's flags out of the next.
    appstate::ReviewView view;
    view.RecentReady = c.recentReady;
    view.Searching = c.searching;
    view.Searched = c.searched;
    view.SearchErr = c.err;
    EXPECT_EQ(searchShowsRecent(view, c.words), c.recent) << c.name;
  }
}

class ReviewFrames : public testing::viewFrames {
 protected:
  // Runs the base set-up first and then adjusts what it left. The replaced dispatch drops every
  // function it is handed, so a test sees only state that changes without it.
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {600, 1200, 1};
    app->dispatch = [](std::function<void()>) {};  // no engine behind these frames
  }
  // Held as a member so that English stays in force for the whole test, including the frames drawn
  // in its body.
  locales::ScopedLocale english{"en"};
};

TEST_F(ReviewFrames, TheGroupListsThePagesWithRulesBetween) {
  appstate::Snapshot snap = readyReview(std::vector<std::string>{"outputs", "toolkit"});
  // One open and one closed to-do: the group's badge "1" and the page's "1 open" both count the
  // open one alone.
  snap.Review.Todos = std::make_shared<const std::vector<zibapi::Todo>>(
      std::vector<zibapi::Todo>{{.ID = 1}, {.ID = 2, .ClosedAt = 9}});
  view = [&](const ui::Context& ctx) { app->reviewGroup(ctx, snap); };
  frame();
  std::vector<std::string> words = texts();
  EXPECT_EQ(words, (std::vector<std::string>{"Review", "1", "Outputs", "Files tasks made", "To-do",
                                             "1 open", "Search", "Work records", "Projects",
                                             "Where things live", "Toolkit", "Tool versions"}));
  // One rule between neighbours: the group box holds rows and rules alternately.
  const ui::node* rows = nullptr;
  // Finds the box through a known row: the first node keyed "review:outputs" is taken, and its
  // parent holds all the rows.
  walk(top, [&](const ui::node* n) {
    if (rows == nullptr && n->extra().key.tag == ui::Key::Tag::kString &&
        n->extra().key.text == "review:outputs") {
      rows = n->parent;
    }
  });
  ASSERT_NE(rows, nullptr);
  int children = 0;
  for (const ui::node* n = rows->first; n != nullptr; n = n->next) ++children;
  // Five pages are on offer here, outputs, to-do, search, projects and toolkit, so four rules
  // stand between them. A rule before the first row or after the last would make ten children.
  EXPECT_EQ(children, 5 + 4);

  // The view reads snap by reference, so the next frame sees the change without being set up
  // again.
  snap.Review.Hidden = true;
  frame();
  EXPECT_TRUE(texts().empty()) << "a hidden section draws no group";
}

// A long list of outputs builds only the rows in view; an empty one that
// was read says so.
TEST_F(ReviewFrames, TheOutputsListBuildsOnlyTheRowsInView) {
  constexpr int kOutputs = 300;
  std::vector<zibapi::Output> list;
  for (int i = 0; i < kOutputs; i++) {
    // The task numbers run from 1 to 7 and repeat, so neighbouring outputs belong to different
    // tasks and each task has many outputs.
    list.push_back({.Task = 1 + i % 7,
                    .Title = "Task",
                    .Ref = "r" + std::to_string(i),
                    .Path = "/nonexistent/out" + std::to_string(i),
                    .Name = "output " + std::to_string(i),
                    .Missing = true});
  }
  appstate::ReviewView review;
  review.OutputsReady = true;
  review.Outputs = std::make_shared<const std::vector<zibapi::Output>>(list);
  // A window's height, as the page has in the main window: without one the
  // list would grow by the rows it measured each frame, and a bound on the
  // rows after a few frames would hold whether it virtualised or not.
  view = [&](const ui::Context& ctx) {
    ui::Column(ctx).FillWidth().Height(1200).Children([&] { app->outputsPane(ctx, review); });
  };
  // Several frames are drawn before counting, since a list that kept adding rows could still pass
  // after the first.
  for (int i = 0; i < 6; i++) frame();
  std::vector<std::string> words = texts();
  const auto rows = std::count_if(words.begin(), words.end(),
                                  [](const std::string& w) { return w.starts_with("output "); });
  EXPECT_TRUE(std::find(words.begin(), words.end(), "output 0") != words.end());
  // Both ends are inclusive, so last - first + 1 rows are in view.
  auto [first, last] = app->outputsList.Visible();
  EXPECT_GT(last, first);
  // The bounds leave a little room: with rows 0 to 19 in view, 20 are shown and between 19 and 24
  // may be built. The lower bound guards against a list that draws too little, the upper one
  // against building far beyond the view.
  EXPECT_GE(rows + 1, last - first + 1);
  EXPECT_LE(rows, last - first + 1 + 4) << "only the rows in view of " << kOutputs;
  EXPECT_LT(last, kOutputs / 2) << "a window's height shows a part of the list";

  // OutputsReady stays true, so an empty list now means that there are no outputs, not that they
  // are still to be read.
  review.Outputs = std::make_shared<const std::vector<zibapi::Output>>();
  frame();
  words = texts();
  EXPECT_TRUE(std::find(words.begin(), words.end(), locales::OutputsEmpty()) != words.end());
}

// The To-do, Projects, Research, GitHub and Search pages go through the
// virtualised list: a frame builds about the rows in view, as many at 2,000
// entries as at 200, the rows are made once per list rather than per frame,
// and scrolling to the end brings the last entry in and lets the first go.
TEST_F(ReviewFrames, LongReviewListsBuildOnlyTheRowsInView) {
  auto entry = [](int i) { return "Entry " + std::to_string(i); };
  // One row per page, so that a single loop can drive them all. The list is a pointer to a member
  // of App, which lets the loop scroll and measure whichever list the page uses. The entry texts
  // share one form, so the same count works for every page.
  struct page {
    const char* key;
    std::function<void(appstate::Snapshot&, int)> fill;
    ui::ListState App::*list;
    std::function<int64_t(const App&)> made;  // none: the page makes nothing of its own
    int few = 20;                             // a short list: all of it in view
  } pages[] = {
      {"review:todos",
       [&](appstate::Snapshot& snap, int n) {
         std::vector<zibapi::Todo> todos;
         for (int i = 0; i < n; i++) {
           todos.push_back({.ID = i + 1, .Title = entry(i), .Origin = "ops"});
         }
         snap.Review.Todos = std::make_shared<const std::vector<zibapi::Todo>>(std::move(todos));
       },
       &App::todosList, [](const App& a) { return a.todosMade.made; }},
      {"review:projects",
       [&](appstate::Snapshot& snap, int n) {
         std::vector<zibapi::Project> cards;
         for (int i = 0; i < n; i++) {
           cards.push_back({.Path = "/p/" + std::to_string(i), .Name = entry(i), .Summary = "s"});
         }
         snap.Review.ProjectsReady = true;
         snap.Review.Projects =
             std::make_shared<const std::vector<zibapi::Project>>(std::move(cards));
       },
       &App::projectsList, nullptr},
      {"review:research",
       [&](appstate::Snapshot& snap, int n) {
         std::vector<zibapi::ResearchReport> reports;
         for (int i = 0; i < n; i++) {
           reports.push_back({.Slug = "r" + std::to_string(i), .Title = entry(i), .Question = "q"});
         }
         snap.Review.ResearchReady = true;
         snap.Review.Research =
             std::make_shared<const std::vector<zibapi::ResearchReport>>(std::move(reports));
       },
       &App::researchList, [](const App& a) { return a.researchMade.made; }},
      // A day of picks with no section heading, so that the tiles are the
      // one row without an entry.
      {"review:github",
       [&](appstate::Snapshot& snap, int n) {
         std::string text;
         // Each pick takes two lines, the repository with its language and stars, then its
         // description. The entry's text goes in the description, where the count below finds it.
         for (int i = 0; i < n; i++) {
           text += "owner/repo" + std::to_string(i) + " (C++, ★ 12)\n" + entry(i) + "\n";
         }
         snap.Review.GitHubReady = true;
         snap.Review.GitHub = std::make_shared<const std::vector<zibapi::GitHubDay>>(
             std::vector<zibapi::GitHubDay>{{.Date = "2026-03-07", .Text = std::move(text)}});
       },
       &App::githubList, [](const App& a) { return a.githubMade.made; }, /*few=*/8},
      // The engine's latest records, a card each.
      {"review:search",
       [&](appstate::Snapshot& snap, int n) {
         std::vector<zibapi::ReviewHit> hits;
         for (int i = 0; i < n; i++) {
           hits.push_back({.Source = "claude", .Date = "2026-03-07", .Snippet = entry(i)});
         }
         snap.Review.RecentReady = true;
         snap.Review.Recent = std::make_shared<const zibapi::ReviewSearch>(
             zibapi::ReviewSearch{.Hits = std::move(hits), .Total = n});
       },
       &App::searchList, nullptr, /*few=*/8},
  };
  auto built = [&] {
    // Counts drawn texts and not list rows, so headings and tiles are left out.
    std::vector<std::string> words = texts();
    return std::count_if(words.begin(), words.end(),
                         [](const std::string& w) { return w.starts_with("Entry "); });
  };
  for (const page& pg : pages) {
    std::map<int, int64_t> rows;
    for (int n : {pg.few, 200, 2000}) {
      // Every size gets a snapshot and list of its own. The view is set again in each pass because
      // it refers to that pass's snapshot.
      appstate::Snapshot snap = readyReview(std::nullopt);
      pg.fill(snap, n);
      // The app is shared by all pages and sizes, and an earlier pass leaves its list scrolled to
      // the end. The scroll back to the start makes the counts of different sizes comparable.
      app->sel = pg.key;
      (app.get()->*pg.list).ScrollTo(0, ui::kAlignStart);
      // A window's height, as the page has in the main window.
      view = [&](const ui::Context& ctx) {
        ui::Column(ctx).FillWidth().Height(1200).Children([&] { app->reviewPane(ctx, snap); });
      };
      frame();
      frame();
      // Kept by list length, so that the lengths can be compared once all three have been drawn.
      rows[n] = built();
      auto [first, last] = (app.get()->*pg.list).Visible();
      const int shown = last - first + 1;
      // The to-dos' group heading is a row without an entry.
      EXPECT_GE(rows[n] + 1, shown) << pg.key << " " << n;
      EXPECT_LE(rows[n], shown + 4) << pg.key << " " << n << ": only the rows in view";
      EXPECT_NE(textNode(entry(0)), nullptr) << pg.key << " " << n;

      // An empty function is false, so projects and search skip this check. For the others the
      // counter is read after the first frames, and three more frames over the same list must
      // leave it as it was.
      if (pg.made) {
        const int64_t made = pg.made(*app);
        for (int i = 0; i < 3; i++) frame();
        EXPECT_EQ(pg.made(*app), made) << pg.key << " " << n << ": made once, not per frame";
      }

      (app.get()->*pg.list).ScrollToEnd();
      frame();
      frame();
      EXPECT_NE(textNode(entry(n - 1)), nullptr) << pg.key << " " << n << ": scrolled in";
      // The short list fits the window whole, so its first entry is rightly still there at the
      // end. Only the longer ones must have let it go.
      if (n > pg.few) {
        EXPECT_EQ(textNode(entry(0)), nullptr) << pg.key << " " << n;
      }
      // The number shown at the top also serves as the bound at the end, which catches a list that
      // keeps the rows it scrolled past.
      EXPECT_LE(built(), shown + 4) << pg.key << " " << n << " at the end";
    }
    EXPECT_EQ(rows[pg.few], pg.few) << pg.key << ": a short list is built whole";
    // Both lengths overflow the window, so ten times the entries must build exactly as many rows.
    EXPECT_EQ(rows[2000], rows[200]) << pg.key << ": the history's length costs no rows";
  }
}

// Tab walks the to-dos past the rows first built: each step brings the next
// row into view, however long the list.
TEST_F(ReviewFrames, TabReachesToDosBeyondTheFirstScreen) {
  constexpr int kTodos = 2000;
  constexpr int kSteps = 80;  // well past the first screen
  std::vector<zibapi::Todo> todos;
  for (int i = 0; i < kTodos; i++) {
    // IDs start at 1 while the titles start at 0: the to-do with ID 80 is titled "Entry 79".
    todos.push_back({.ID = i + 1, .Title = "Entry " + std::to_string(i), .Origin = "ops"});
  }
  appstate::Snapshot snap = readyReview(std::nullopt);
  snap.Review.Todos = std::make_shared<const std::vector<zibapi::Todo>>(std::move(todos));
  app->sel = "review:todos";
  view = [&](const ui::Context& ctx) {
    ui::Column(ctx).FillWidth().Height(1200).Children([&] { app->reviewPane(ctx, snap); });
  };
  frame();
  frame();
  // Without this the test would prove nothing: the target row has to be unbuilt before the first
  // Tab.
  ASSERT_EQ(textNode("Entry " + std::to_string(kSteps - 1)), nullptr) << "not built at first";
  for (int i = 0; i < kSteps; i++) testing::pressKey(*rt, orvo::platform::KeyTab);
  frame();
  const ui::node* focused = nullptr;
  walk(top, [&](const ui::node* n) {
    // A focused id of 0 means that nothing has the focus, so it must not be matched against a
    // node.
    if (rt->focused != 0 && n->id == rt->focused) focused = n;
  });
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->extra().key.text, "todo:" + std::to_string(kSteps));
  const ui::node* title = textNode("Entry " + std::to_string(kSteps - 1));
  ASSERT_NE(title, nullptr);
  const ui::Rect b = title->Bounds();
  // A row may be built and still lie outside the window, so the title's box is checked against the
  // window's height of 1200 as well.
  EXPECT_GE(b.Y, 0);
  EXPECT_LE(b.Y + b.H, 1200) << "the focused row was scrolled into view";
}

TEST_F(ReviewFrames, TheRouterFallsBackToProjectsAndHidesWhenRefused) {
  appstate::Snapshot snap = readyReview(std::nullopt);
  view = [&](const ui::Context& ctx) { app->reviewPane(ctx, snap); };
  // A key that names no page draws the same page as "review:projects", and not an empty pane.
  for (const char* key : {"review:projects", "review:nothing"}) {
    app->sel = key;
    frame();
    EXPECT_NE(textNode("Projects"), nullptr) << key;
  }
  // The snapshot has no to-do list at all here, and the page treats that like an empty one.
  app->sel = "review:todos";
  frame();
  EXPECT_NE(textNode("Nothing open"), nullptr);
  // Each pair has one reason to refuse: not ready though not hidden, then hidden though ready.
  // Either is enough, whatever page is selected, and the comparison of all texts shows that
  // nothing else is drawn beside the message.
  for (auto [ready, hidden] : {std::pair{false, false}, std::pair{true, true}}) {
    snap.Review.Ready = ready;
    snap.Review.Hidden = hidden;
    for (const char* key : {"review:todos", "review:search", "review:toolkit", "review:x"}) {
      app->sel = key;
      frame();
      EXPECT_EQ(texts(), std::vector<std::string>{"Review is only on the Mac that runs the tasks"})
          << key << " ready " << ready;
    }
  }
}

TEST_F(ReviewFrames, SelectingAPageResetsItsView) {
  // Zero days stands for no choice yet and becomes 90 on selection, while a chosen 30 is kept.
  struct {
    const char* name;
    int daysBefore;
    int daysAfter;
  } days[] = {{"unset", 0, 90}, {"chosen", 30, 30}};
  for (const auto& c : days) {
    app->searchDays = c.daysBefore;
    app->selectReview("review:search");
    EXPECT_EQ(app->sel, "review:search");
    EXPECT_EQ(app->searchDays, c.daysAfter) << c.name;
  }

  app->projectOpen = "/p";
  app->selectReview("review:projects");
  EXPECT_EQ(app->projectOpen, "") << "Projects goes back to its list";

  // A report that is only read closes; an edit stays, its caret put back at
  // the start only when coming from another page.
  app->researchOpen = "r";
  app->researchErr = "e";
  app->researchNote = "n";
  app->researchEditing = false;
  app->selectReview("review:research");
  EXPECT_EQ(app->researchOpen, "");
  EXPECT_EQ(app->researchErr, "");
  EXPECT_EQ(app->researchNote, "");
  EXPECT_FALSE(app->researchFromTop);

  struct {
    const char* from;
    bool fromTop;
  } edits[] = {{"review:todos", true}, {"review:research", false}};
  for (const auto& c : edits) {
    // The page being left is put in sel before the call, as that is what decides the caret: coming
    // from the to-dos asks for the start, selecting research again does not.
    app->sel = c.from;
    app->researchOpen = "r";
    app->researchEditing = true;
    // Cleared for each case, so that a true value afterwards can only come from the selection.
    app->researchFromTop = false;
    app->selectReview("review:research");
    EXPECT_EQ(app->researchOpen, "r") << c.from;
    EXPECT_TRUE(app->researchEditing) << c.from;
    EXPECT_EQ(app->researchFromTop, c.fromTop) << c.from;
  }
}

TEST_F(ReviewFrames, TodoRowsCloseWithANote) {
  appstate::Snapshot snap = readyReview(std::nullopt);
  snap.Review.Todos = std::make_shared<const std::vector<zibapi::Todo>>(std::vector<zibapi::Todo>{
      {.ID = 1, .Title = "Rotate keys", .Detail = "\n\nthe staging ones\nmore", .Origin = "ops"},
      {.ID = 2, .Title = "Renew", .Origin = "ops"}});
  app->sel = "review:todos";
  view = [&](const ui::Context& ctx) { app->reviewPane(ctx, snap); };
  frame();
  ASSERT_NE(textNode("Rotate keys：the staging ones"), nullptr);
  ASSERT_NE(textNode("Renew"), nullptr) << "an empty detail shows the title alone";
  // The first click only opens the row; its Done button exists from the next frame on. Hence the
  // frame after each click, before the next node is looked up.
  click(textNode("Renew"));
  frame();
  ASSERT_NE(textNode("Done"), nullptr);
  click(textNode("Done"));
  frame();
  // Done sends nothing yet: it opens the form for to-do 2 and fills in the default note.
  EXPECT_EQ(app->todoClosing, 2);
  EXPECT_EQ(app->todoNote, "Marked done in the app");
  // The note is written straight into the app's state, and the frame after it lets the button see
  // the blank text before it is clicked.
  app->todoNote = "  ";
  frame();
  click(textNode("Mark done"));
  frame();
  EXPECT_FALSE(app->todoBusy) << "a blank note sends nothing";
  // Done on another to-do moves the form there with the default note.
  click(textNode("Rotate keys：the staging ones"));
  frame();
  // To-do 2 is showing its form and so has no Done button. The one found here belongs to to-do 1.
  click(textNode("Done"));
  frame();
  EXPECT_EQ(app->todoClosing, 1);
  EXPECT_EQ(app->todoNote, "Marked done in the app");
}

}  // namespace
}  // namespace kuvo::mac
