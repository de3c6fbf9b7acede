// The review section, research, highlights, picks, toolkit and plug-ins of
// the state against the stand-in engine, on a fake clock.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/sessions_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/engine.h"

namespace kuvo::appstate {
namespace {

using ReviewState = SessionsFixture;

// The tests below count on these numbers: one open to-do (8 has a closedAt), two pages without
// "github", two reports, one search hit for each of "alpha" and "beta", and three alerts. Two of
// the alerts have no ref and share event 42, so they also share one key. A change here shifts the
// expected counts in many tests.
constexpr std::string_view kWorld = R"({
  "todos": {"items": [{"id": 7, "title": "Ship it", "origin": "agent"},
                      {"id": 8, "title": "Done", "closedAt": 5}],
            "pages": ["outputs", "research"]},
  "projects": [{"path": "/work/a", "name": "A"}],
  "research": [{"slug": "r1", "title": "One"}, {"slug": "r2", "title": "Two"}],
  "reviewHits": [{"source": "d1", "snippet": "alpha one"}, {"source": "d2", "snippet": "beta two"}],
  "highlights": {"pending": {"alerts": [{"eventId": 42, "line": "no ref"},
                                        {"eventId": 42, "line": "same key"},
                                        {"ref": "r-1", "line": "with ref"}]}}
})";

TEST(ReviewView, PagesAndOpenTodos) {
  struct Case {
    std::optional<std::vector<std::string>> pages;
    bool hasResearch, hasOutputs;
  };
  // A missing list and an empty one differ: without a list "research" is granted, with an empty
  // list it is not. Outputs must be named, so the first row has them false all the same.
  const Case cases[] = {
      {std::nullopt, true, false},
      {std::vector<std::string>{}, false, false},
      {std::vector<std::string>{"outputs"}, false, true},
      {std::vector<std::string>{"research", "github"}, true, false},
  };
  for (const Case& c : cases) {
    ReviewView view;
    view.Pages = c.pages;
    EXPECT_EQ(view.HasPage("research"), c.hasResearch);
    EXPECT_EQ(view.HasOutputs(), c.hasOutputs);
  }
  ReviewView view;
  EXPECT_EQ(view.OpenTodos(), 0);
  // Only ID 2 has a ClosedAt, so two of the three count as open.
  view.Todos = std::make_shared<const std::vector<zibapi::Todo>>(
      std::vector<zibapi::Todo>{{.ID = 1}, {.ID = 2, .ClosedAt = 9}, {.ID = 3}});
  EXPECT_EQ(view.OpenTodos(), 2);
}

TEST_F(ReviewState, TheSameTodosTwiceNotifyOnce) {
  State& state = Make("{}");
  Load(kWorld);
  state.RefreshTodos(base::Context());
  state.RefreshTodos(base::Context());
  // Two reads but one change: the second answer equals the stored list, so it must not raise a
  // second notice.
  EXPECT_EQ(Changes(), 1);
  const ReviewView view = state.Snapshot().Review;
  EXPECT_TRUE(view.Ready);
  ASSERT_NE(view.Todos, nullptr);
  EXPECT_EQ(view.OpenTodos(), 1);
  EXPECT_TRUE(view.HasOutputs());
  // The page list exists and does not name "github", so the rule for a missing list does not
  // apply.
  EXPECT_FALSE(view.HasPage("github"));
}

TEST_F(ReviewState, ATasksFrameReadsTheTodosAgain) {
  State& state = Make("{}");
  Load(kWorld);
  // The frame carries a task and no to-dos; its arrival alone causes the read.
  state.HandleFrame(base::Context(), "tasks", R"({"tasks":[{"id":1}]})");
  // Waits before counting, so that a read still under way when HandleFrame returns is included.
  StateTestAccess::WaitIdle(state);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/todos"), 1);
  EXPECT_EQ(state.Snapshot().Review.OpenTodos(), 1);
}

TEST_F(ReviewState, LocalOnlyHidesTheSectionUntilUnpaired) {
  State& state = Make("{}");
  Load(kWorld);
  // Research is loaded first, so that the refusal below has a stored list to clear.
  state.RefreshResearch(base::Context());
  ASSERT_TRUE(state.Snapshot().Review.ResearchReady);
  Refuse(engine(), "GET", "/api/todos", 403, "local-only");
  // A refusal with the code "local-only" on the to-dos speaks for the whole section: research that
  // was already stored is dropped too, and its list goes back to null.
  state.RefreshTodos(base::Context());
  ReviewView view = state.Snapshot().Review;
  EXPECT_TRUE(view.Hidden);
  EXPECT_FALSE(view.ResearchReady);
  EXPECT_EQ(view.Research, nullptr);
  // Nothing more is asked of the engine, and the actions say why.
  const int before = static_cast<int>(engine().Received().size());
  state.RefreshProjects(base::Context(), "");
  state.RefreshRecentReview(base::Context(), 7);
  state.SearchReview(base::Context(), "alpha", 90);
  state.RefreshOutputs(base::Context());
  state.RefreshToolkit(base::Context());
  EXPECT_EQ(state.CloseTodo(base::Context(), 7, "ok"), "Not connected");
  EXPECT_EQ(state.DeleteResearch(base::Context(), "r1").second, "Not connected");
  EXPECT_EQ(state.StartResearch(base::Context(), "why?").second, "Not connected");
  EXPECT_EQ(static_cast<int>(engine().Received().size()), before);
  EXPECT_TRUE(state.Snapshot().Review.Hidden);
  // Hidden belongs to the pairing. If it outlived Unpair, the next engine's section would stay
  // hidden without having been asked.
  ASSERT_TRUE(state.Unpair());
  EXPECT_FALSE(state.Snapshot().Review.Hidden);
}

TEST_F(ReviewState, ALocalOnlyActionSaysNothing) {
  State& state = Make("{}");
  Load(kWorld);
  Load(R"({"reviewLocalOnly": true})");
  // Here an action is the first to meet the refusal. It returns task 0 with no words, because the
  // section disappears; once the section is hidden, further actions answer "Not connected", as in
  // the test above.
  const auto [task, message] = state.StartResearch(base::Context(), "why?");
  EXPECT_EQ(task, 0);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(state.Snapshot().Review.Hidden);
  // The highlights are not part of the section.
  state.OpenHighlights(base::Context());
  EXPECT_TRUE(state.Snapshot().Highlights.Ready);
}

TEST_F(ReviewState, OnlyTheLastSearchIsStored) {
  State& state = Make("{}");
  Load(kWorld);
  standin::zib::CallGate gate;
  // Holds the first search inside the engine until the gate opens, which makes the overlap certain
  // and not a matter of timing.
  engine().Script({.method = "GET", .path = "/api/review/search", .hold = gate.Hold()});
  std::thread first([&] { state.SearchReview(base::Context(), "  alpha ", 90); });
  // The first search must have reached the engine before the second starts; otherwise "beta" could
  // be the earlier of the two and the test would expect the wrong winner.
  gate.WaitArrived(1);
  EXPECT_TRUE(state.Snapshot().Review.Searching);
  state.SearchReview(base::Context(), "beta", 90);
  // Opened only after the "beta" search has returned, so the answer for "alpha" comes in last.
  // Stored by order of arrival it would replace the newer one; stored by order of start it is
  // dropped.
  gate.Open();
  first.join();
  const ReviewView view = state.Snapshot().Review;
  EXPECT_FALSE(view.Searching);
  EXPECT_EQ(view.Searched, "beta");
  ASSERT_TRUE(view.Search->Hits.has_value());
  // Of the two hits in kWorld only "beta two" matches the query.
  ASSERT_EQ(view.Search->Hits->size(), 1u);
  EXPECT_EQ(view.Search->Hits->front().Snippet, "beta two");
}

TEST_F(ReviewState, RecentRecords) {
  struct Case {
    int status;
    std::string code;
    bool ready;
    bool err;
  };
  // Status 0 stands for no refusal. A 404 leaves the records not ready and without an error, while
  // a 500 makes them ready with an error, so RecentReady does not mean that the read succeeded.
  const Case cases[] = {
      {0, "", true, false}, {404, "not-found", false, false}, {500, "boom", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    State& state = Make("{}");
    Load(kWorld);
    if (c.status != 0) Refuse(engine(), "GET", "/api/review/recent", c.status, c.code);
    state.RefreshRecentReview(base::Context(), 14);
    const ReviewView view = state.Snapshot().Review;
    EXPECT_EQ(view.RecentReady, c.ready);
    EXPECT_EQ(!view.RecentErr.empty(), c.err);
    // Ends this round's state, so that the next case starts from a new one and does not inherit
    // its records or its error.
    state_.reset();
  }
}

TEST_F(ReviewState, ClosingATodo) {
  State& state = Make("{}");
  Load(kWorld);
  state.RefreshTodos(base::Context());
  // An empty answer means success. To-do 7 was the only open one, so the count falls from 1 to 0,
  // and the note is stored without the spaces around it.
  EXPECT_EQ(state.CloseTodo(base::Context(), 7, "  shipped  "), "");
  const ReviewView view = state.Snapshot().Review;
  EXPECT_EQ(view.OpenTodos(), 0);
  EXPECT_EQ(view.Todos->front().CloseNote, "shipped");
  // Closed elsewhere already: the list is read again and the user told.
  const int reads = CallsTo(engine(), "GET", "/api/todos");
  Refuse(engine(), "POST", "/api/todos/7/close", 409, "closed");
  EXPECT_EQ(state.CloseTodo(base::Context(), 7, "again"), "Already closed.");
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/todos"), reads + 1);
}

TEST_F(ReviewState, MovingAProjectWhoseOldCardIsGoneSaysNothing) {
  State& state = Make("{}");
  Load(kWorld);
  state.RefreshProjects(base::Context(), "");
  // The move saves the new card and then deletes the old one, so this refusal meets a save that
  // already stands.
  Refuse(engine(), "DELETE", "/api/projects", 404, "not-found");
  const auto [saved, message] =
      state.SaveProject(base::Context(), {.Path = "/work/b", .Name = "B"}, "/work/old");
  EXPECT_EQ(message, "");
  EXPECT_EQ(saved.Path, "/work/b");
  // The project /work/a from kWorld and the new /work/b; the refused delete takes nothing away.
  EXPECT_EQ(state.Snapshot().Review.Projects->size(), 2u);
  // Another failure of the old card's delete is said, and the save stands.
  Refuse(engine(), "DELETE", "/api/projects", 500, "boom");
  const auto [again, failed] =
      state.SaveProject(base::Context(), {.Path = "/work/c", .Name = "C"}, "/work/a");
  EXPECT_EQ(again.Path, "/work/c");
  EXPECT_TRUE(failed.starts_with("The new path was saved")) << failed;
}

TEST_F(ReviewState, DescribeProjectRefusalsByCode) {
  struct Case {
    std::string code;
    bool again;
    std::string key;
  };
  // Each refusal below has status 400, so only the code can choose the text. The code "cwd" stands
  // here twice because again chooses between two texts for it.
  const Case cases[] = {
      {"cwd", true, "reviewFolderRemote"},           {"cwd", false, "reviewFolderInvalid"},
      {"exists", false, "reviewProjectExists"},      {"not-found", false, "reviewProjectGone"},
      {"cwd-private", false, "reviewFolderPrivate"}, {"invalid", false, "reviewContentInvalid"}};
  State& state = Make("{}");
  Load(kWorld);
  for (const Case& c : cases) {
    Refuse(engine(), "POST", "/api/projects/describe", 400, c.code);
    const auto [task, message] = state.DescribeProject(base::Context(), "/x", "X", c.again);
    EXPECT_EQ(task, 0);
    EXPECT_EQ(message, CatalogText(c.key)) << c.code;
  }
  // Each refusal was used up by its own call, so this request gets through and brings a task id.
  const auto [task, message] = state.DescribeProject(base::Context(), "/x", "X", false);
  EXPECT_GT(task, 0);
  EXPECT_EQ(message, "");
}

TEST_F(ReviewState, DeletingAReportTheEngineNoLongerHasStillRemovesIt) {
  State& state = Make("{}");
  Load(kWorld);
  state.RefreshResearch(base::Context());
  Refuse(engine(), "DELETE", "/api/research/r1", 404, "not-found");
  const auto [answer, message] = state.DeleteResearch(base::Context(), "r1");
  // The engine answered with an error, yet the caller sees OK: a report that is already gone is
  // what the delete was to achieve.
  EXPECT_TRUE(answer.OK);
  EXPECT_EQ(message, "");
  const ReviewView view = state.Snapshot().Review;
  // Of r1 and r2 only r2 is left, as after a delete that worked.
  ASSERT_EQ(view.Research->size(), 1u);
  EXPECT_EQ(view.Research->front().Slug, "r2");
  // Any other failure keeps it and is said in words.
  Refuse(engine(), "DELETE", "/api/research/r2", 409, "state-changed");
  EXPECT_EQ(state.DeleteResearch(base::Context(), "r2").second,
            CatalogText("researchStateChanged"));
  EXPECT_EQ(state.Snapshot().Review.Research->size(), 1u);
}

TEST_F(ReviewState, ResearchAnswersWithACommitWarning) {
  State& state = Make("{}");
  Load(kWorld);
  // Loaded over kWorld: the list becomes one published report, and both scripted answers carry the
  // same warning.
  Load(R"({"research": [{"slug": "r1", "title": "One", "status": "published"}],
           "researchAnswers": {
             "unpublish": {"site": "cached", "expires": "2026-12-17T10:00:00Z", "warning": "commit"},
             "publish": {"warning": "commit"}}})");
  // The warning does not turn the answer into a failure: OK stays true and the message tells which
  // part did not work. A caller must therefore not take a non-empty message as a sign that nothing
  // was published.
  const auto [published, said] = state.PublishResearch(base::Context(), "r1");
  EXPECT_TRUE(published.OK);
  EXPECT_EQ(said, CatalogText("researchPublishedCommitFailed"));
  const auto [takedown, message] = state.UnpublishResearch(base::Context(), "r1");
  EXPECT_TRUE(takedown.OK);
  EXPECT_EQ(takedown.Site, "cached");
  // The expiry is passed on as the engine's own text.
  EXPECT_EQ(takedown.Expires, "2026-12-17T10:00:00Z");
  EXPECT_EQ(message, CatalogText("researchWithdrawnCommitFailed"));
  // Both read the list again.
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/research"), 2);
  EXPECT_TRUE(state.Snapshot().Review.ResearchReady);
}

TEST_F(ReviewState, PicksAndToolkitOfAnOlderEngineAskForAnUpdate) {
  State& state = Make("{}");
  Load(kWorld);
  Refuse(engine(), "GET", "/api/github-daily", 404, "not-found");
  Refuse(engine(), "GET", "/api/toolkit", 404, "not-found");
  state.RefreshGitHub(base::Context());
  state.RefreshToolkit(base::Context());
  const ReviewView view = state.Snapshot().Review;
  EXPECT_EQ(view.GitHubErr, CatalogText("githubUpdateRequired"));
  // The toolkit uses the same catalog text as the GitHub picks.
  EXPECT_EQ(view.ToolkitErr, CatalogText("githubUpdateRequired"));
  // As with the recent records, a 404 does not make the list ready; unlike there, it does leave an
  // error.
  EXPECT_FALSE(view.GitHubReady);
}

TEST_F(ReviewState, StaleNoticesReadHighlightsOncePerSecondAfterTheyWereOpened) {
  State& state = Make("{}");
  Load(kWorld);
  // Until the page has been opened a reset reads no highlights, so ten of them leave the count at
  // 0.
  for (int i = 0; i < 10; ++i) state.HandleReset(base::Context());
  StateTestAccess::WaitIdle(state);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/highlights"), 0);
  state.OpenHighlights(base::Context());
  ASSERT_EQ(CallsTo(engine(), "GET", "/api/highlights"), 1);
  // The first of these resets reads at once and takes the count from 1 to 2. The other nine fall
  // into the window it opened and only ask for one more read.
  for (int i = 0; i < 10; ++i) state.HandleReset(base::Context());
  StateTestAccess::WaitIdle(state);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/highlights"), 2);
  // Closing the window turns the nine waiting notices into a single read, 2 to 3.
  clock_.Advance(std::chrono::seconds(1));
  StateTestAccess::WaitIdle(state);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/highlights"), 3);
  // No notice came in during this second, so there is nothing to read and the count stays at 3.
  clock_.Advance(std::chrono::seconds(1));
  StateTestAccess::WaitIdle(state);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/highlights"), 3);
  // Unpairing forgets that the page was opened.
  ASSERT_TRUE(state.Unpair());
  // Unpairing took the link away, so a new one is put in. Without it the missing read would prove
  // nothing, as there would be no engine to ask.
  StateTestAccess::SetAPI(state, StandinClient(paired_.credentials));
  state.HandleReset(base::Context());
  StateTestAccess::WaitIdle(state);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/highlights"), 3);
}

TEST_F(ReviewState, HighlightsOfAnOlderEngineAreOldWithoutError) {
  State& state = Make("{}");
  Load(kWorld);
  Refuse(engine(), "GET", "/api/highlights", 404, "not-found");
  state.OpenHighlights(base::Context());
  HighlightsView view = state.Snapshot().Highlights;
  // A 404 counts as an answer, so the page is ready and can show that the engine is old.
  EXPECT_TRUE(view.Ready);
  EXPECT_TRUE(view.Old);
  EXPECT_EQ(view.Err, "");
  // Another failure keeps what is shown and says so.
  state.RefreshHighlights(base::Context());
  Refuse(engine(), "GET", "/api/highlights", 500, "boom");
  state.RefreshHighlights(base::Context());
  view = state.Snapshot().Highlights;
  // The good read cleared Old, and a 500 does not set it again: only a 404 means an engine without
  // highlights.
  EXPECT_FALSE(view.Old);
  EXPECT_TRUE(view.Err.starts_with("Couldn’t load highlights: ")) << view.Err;
  ASSERT_TRUE(view.Data->Pending.Alerts.has_value());
  EXPECT_EQ(view.Data->Pending.Alerts->size(), 3u);
}

TEST_F(ReviewState, DismissingAnItemTheEngineNoLongerHasRemovesEveryItemOfItsKey) {
  State& state = Make("{}");
  Load(kWorld);
  state.OpenHighlights(base::Context());
  // The item has no Ref, so its key is made from the event id, here "event:42". Both alerts of
  // that event have this key.
  const zibapi::HighlightItem item{.EventID = 42, .Line = "no ref"};
  EXPECT_EQ(item.Key(), "event:42");
  Refuse(engine(), "POST", "/api/highlights/dismiss", 404, "not-found");
  state.DismissHighlight(base::Context(), item);
  HighlightsView view = state.Snapshot().Highlights;
  EXPECT_EQ(view.DismissErr, "");
  // Cleared after the refusal as well, so that no item stays marked as being dismissed.
  EXPECT_EQ(view.Dismissing, "");
  // Three alerts less the two with the key "event:42" leave the one with a ref.
  ASSERT_EQ(view.Data->Pending.Alerts->size(), 1u);
  EXPECT_EQ(view.Data->Pending.Alerts->front().Ref, "r-1");
  // A real failure keeps the item and names it.
  Refuse(engine(), "POST", "/api/highlights/dismiss", 500, "boom");
  state.DismissHighlight(base::Context(), {.Ref = "r-1"});
  view = state.Snapshot().Highlights;
  // An item with a ref has the ref itself as its key.
  EXPECT_EQ(view.DismissFailed, "r-1");
  EXPECT_TRUE(view.DismissErr.starts_with("Couldn’t dismiss: ")) << view.DismissErr;
  EXPECT_EQ(view.Data->Pending.Alerts->size(), 1u);
}

TEST_F(ReviewState, PluginsNeedTheEnginesPluginCalls) {
  State& state = Make("{}", Link::kNone);
  base::Result<std::vector<std::string>> names = state.PluginNames(base::Context());
  ASSERT_FALSE(names);
  EXPECT_EQ(names.error().Message(), "appstate: not paired");
  // An engine link without them fails the same way.
  StateTestAccess::SetAPI(state, std::make_shared<ScriptedEngine>(clock_));
  base::Result<std::string> reply = state.Plugin(base::Context(), "GET", "p", "/x", "");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().Message(), "appstate: not paired");
  StateTestAccess::SetAPI(state, StandinClient(paired_.credentials));
  Load(R"({"plugins": [{"name": "notes"}]})");
  names = state.PluginNames(base::Context());
  ASSERT_TRUE(names) << names.error().Message();
  EXPECT_EQ(*names, std::vector<std::string>{"notes"});
}

TEST_F(ReviewState, FetchingAnOutputWithoutTheCallSaysNotConnected) {
  State& state = Make("{}", Link::kNone);
  StateTestAccess::SetAPI(state, std::make_shared<ScriptedEngine>(clock_));
  base::Result<void> fetched =
      state.FetchOutput(base::Context(), "/f", [](std::string_view) { return base::Error(); });
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().Message(), CatalogText("actionNotConnected"));
}

}  // namespace
}  // namespace kuvo::appstate
