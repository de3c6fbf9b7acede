// The Highlights page and the GitHub picks end to end, headless: the state
// model paired with the stand-in engine, the main view built in toolkit
// frames from its snapshots, and the pointer that drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "base/testing/time_zone.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::Connection;
using appstate::StateTestAccess;

class PagesStandin : public testing::viewFrames {
 protected:
  void SetUp() override {
    zone.emplace("UTC0");
    viewFrames::SetUp();
    host.windowSize = {1300, 1400, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    app->state->setConnection(Connection::Online, "");
    view = [this](const ui::Context& ctx) { app->mainView(ctx); };
  }
  // Background work is joined while the app still exists, and the zone is given back last, after
  // the base has finished with it.
  void TearDown() override {
    settle();
    viewFrames::TearDown();
    zone.reset();
  }
  void load(const std::string& world) { ASSERT_TRUE(standin.engine->Data().Load(world)); }
  // Joins the background work started so far, then draws.
  void settle() {
    // Joining comes first so that the frame already draws what the work brought in.
    joinTasks();
    frame();
  }
  void clickText(const std::string& text) {
    ui::node* n = textNode(text);
    // The assertion leaves this helper before click could get a null node; the test body itself
    // goes on.
    ASSERT_NE(n, nullptr) << text;
    click(n);
    settle();
  }
  bool shows(const std::string& text) { return textNode(text) != nullptr; }
  int calls(std::string_view method, std::string_view path) {
    return appstate::CallsTo(*standin.engine, method, path);
  }

  // Through the zone setting, so that local times kept between frames are
  // read again.
  std::optional<base::testing::ScopedTimeZone> zone;
  // The tests look texts up by their English wording, so the catalog is fixed too.
  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
};

// 1767229500000 is 2026-01-01 01:05 and 1767139200000 is 2025-12-31 00:00, both in UTC. The items
// differ on purpose in what replies depend on: alert 42 has a task but no ref and no title, alert
// 43 a ref but no task and no time, and the briefing and the record have both.
constexpr const char* kHighlights = R"({"highlights": {
  "pending": {
    "live": [{"key": "disk", "level": "warn", "title": "Disk almost full", "fix": "Free space"}],
    "alerts": [{"eventId": 42, "createdAt": 1767229500000, "line": "Nightly backup failed",
                "text": "The **backup** stopped", "task": 7},
               {"eventId": 43, "createdAt": 0, "title": "Quota", "line": "Quota nearly used",
                "text": "80% used", "ref": "quota-1"}]
  },
  "digests": [{"eventId": 50, "createdAt": 1767229500000, "title": "Morning brief",
               "line": "Three things", "text": "One, two, three", "task": 7,
               "ref": "digest-50"}],
  "records": [{"eventId": 60, "createdAt": 1767139200000, "title": "Deploy",
               "line": "Shipped 1.2", "text": "Release 1.2 went out", "task": 8,
               "ref": "report-60"}]
}})";

TEST_F(PagesStandin, HighlightsReadOnceAndTurnItemsIntoWork) {
  // Task 7 is running and task 8 closed, so only items of task 7 can be answered in their task.
  load(kHighlights);
  StateTestAccess::SetLists(
      *app->state,
      std::make_shared<const std::vector<zibapi::Task>>(
          std::vector<zibapi::Task>{{.ID = 7, .Title = "Backups", .Status = "running"},
                                    {.ID = 8, .Title = "Deploy", .Status = "closed"}}),
      nullptr);
  app->selectHighlights();
  settle();
  // Opening the page and drawing it makes one request; the frames themselves do not ask again.
  EXPECT_EQ(calls("GET", "/api/highlights"), 1);
  for (const char* text : {"Needs attention", "Today’s briefing", "History", "Disk almost full",
                           "Nightly backup failed", "Morning brief", "Shipped 1.2"}) {
    EXPECT_TRUE(shows(text)) << text;
  }

  // Acknowledged: the dismissal names the event and the row leaves.
  ui::node* gotIt = textNode("Got it");
  ASSERT_NE(gotIt, nullptr);
  click(gotIt);
  settle();
  std::string body;
  for (const standin::zib::Call& call : standin.engine->Received()) {
    if (call.path() == "/api/highlights/dismiss") body = call.body;
  }
  EXPECT_EQ(base::ParseJSON(body).value(), (base::Json{{"eventId", 42}}));
  EXPECT_FALSE(shows("Nightly backup failed"));

  // A failed dismissal says so under its own row, which stays.
  appstate::Refuse(*standin.engine, "POST", "/api/highlights/dismiss", 500, "internal");
  // Alert 42 is gone, so the remaining button belongs to alert 43.
  clickText("Got it");
  EXPECT_TRUE(shows("Quota nearly used"));
  bool said = false;
  // Only the start of the message is compared, since what follows depends on the failure.
  for (const std::string& text : texts()) said = said || text.starts_with("Couldn’t dismiss: ");
  EXPECT_TRUE(said);

  // Reply on an item of a running task opens the task with the reply line.
  clickText("Morning brief");
  // The reply button exists only on an opened item, and the briefing is the only one open, so the
  // text finds the right button.
  clickText("Reply");
  EXPECT_EQ(app->sel, "task:7");
  ASSERT_TRUE(app->taskReplying.contains(7));
  EXPECT_EQ(app->taskReplying[7].Ref, "digest-50");
}

TEST_F(PagesStandin, AQuoteGoesBeforeTheChatDraftAndAFocusedCardLetsGo) {
  load(kHighlights);
  app->chatDraft = "what I typed";
  app->selectHighlights();
  settle();
  // The record names task 8, which this test does not put in any task list, so the reply takes the
  // way of the quote.
  clickText("Shipped 1.2");
  clickText("Reply");
  EXPECT_EQ(app->sel, "chat");
  // The quote goes in front, a blank line follows, and the earlier draft is kept after it.
  EXPECT_EQ(app->chatDraft,
            "> “Deploy” in Highlights (12/31 12:00 AM):\n> Release 1.2 went out\n\nwhat I typed");

  appstate::Card card;
  card.Item = {.Target = "question", .ID = "q1", .EventID = 9};
  card.Item.Question = zibapi::Question{.ID = "q1"};
  card.Item.Question->Item.Question = "Which branch?";
  // The card has no task, so it belongs on Highlights. The page data lists no cards, so it gets
  // there through the pending list alone.
  StateTestAccess::SetPending(*app->state, {card}, /*ready=*/true, /*frameCount=*/1);
  app->selectCard(card);
  settle();
  EXPECT_EQ(app->sel, "highlights");
  // The card on the page: the last of its texts, after the column's row.
  auto border = [&] {
    // The walk goes on after a match, so the last one stays. From that text the loop climbs to the
    // nearest ancestor with a border; a plain Color means none was found.
    const ui::node* text = nullptr;
    walk(top, [&](const ui::node* n) {
      if (n->kind == ui::Kind::kText && n->text == "Which branch?") text = n;
    });
    for (const ui::node* n = text; n != nullptr; n = n->parent) {
      if (n->border[0] > 0) return n->borderC;
    }
    return ui::Color{};
  };
  const palette& p = themes()[0].light;
  EXPECT_EQ(border(), p.accent);
  // 2000 ms of focus are left and highlightsPane adds 10. Exactly one timer at that moment is
  // expected; timers for other moments do not matter.
  const base::TimePoint due = clock.Now() + std::chrono::milliseconds(2010);
  EXPECT_EQ(std::count(host.afterTimers.begin(), host.afterTimers.end(), due), 1);
  // No input follows: the passing of time alone has to bring the border back to its plain colour.
  clock.Advance(std::chrono::milliseconds(2010));
  frame();
  frame();
  EXPECT_EQ(border(), p.line);
}

// Two days of picks: one in the engine's format, one with no repository.
constexpr const char* kGitHubDays =
    "{\"todos\": {\"items\": [], \"pages\": [\"github\"]}, \"github\": ["
    "{\"date\": \"2026-03-07\", \"createdAt\": 1, \"text\": \"**GitHub 精选 2026-03-07**\\n\\n"
    "**为你**\\n- **acme/rocket** (Kappa, ★ 120)\\nFast launch\\n"
    "https://github.com/acme/rocket\\nbeta/tool (Delta)\", "
    "\"intros\": {\"acme/rocket\": \"A rocket for scripts\"}}, "
    "{\"date\": \"2026-03-06\", \"createdAt\": 1, \"text\": \"No picks today\\nsee you\"}]}";

TEST_F(PagesStandin, TheGitHubPageStepsThroughTheDays) {
  load(kGitHubDays);
  app->state->RefreshTodos(base::Background());
  settle();
  clickText("Daily picks");
  EXPECT_EQ(app->sel, "review:github");
  EXPECT_EQ(calls("GET", "/api/github-daily"), 1);
  // The weekdays are derived from the dates: 2026-03-07 is a Saturday and 2026-03-06 a Friday.
  for (const char* text : {"Daily picks · 2026-03-07", "03-07", "Sat", "03-06", "Fri", "2",
                           "2 for you", "+120★", "rocket", "A rocket for scripts", "Delta"}) {
    EXPECT_TRUE(shows(text)) << text;
  }

  clickText("Open on GitHub ↗");
  // Comparing the whole list also shows that the click opened one address and no more.
  EXPECT_EQ(host.openedURLs, std::vector<std::string>{"https://github.com/acme/rocket"});

  // The pick's own New task button stands beside its Open on GitHub.
  ui::node* open = textNode("Open on GitHub ↗");
  ASSERT_NE(open, nullptr);
  // The node found is the text, so its parent is the button and the parent's next sibling the
  // button beside it.
  click(open->parent->next);
  settle();
  EXPECT_EQ(app->sel, "new");
  EXPECT_EQ(app->newDraft,
            "acme/rocket from GitHub picks (https://github.com/acme/rocket): Fast launch\n\n");

  // The new-task click left the page, so it has to be selected again before another day can be
  // picked.
  app->selectReview("review:github");
  settle();
  clickText("03-06");
  EXPECT_EQ(app->githubDay, "2026-03-06");
  EXPECT_TRUE(shows("Daily picks · 2026-03-06"));
  EXPECT_FALSE(shows("Repositories")) << "a day without picks is markdown";
  // The intro belongs to the other day and must not carry over to this one.
  EXPECT_FALSE(shows("A rocket for scripts"));
}

}  // namespace
}  // namespace kuvo::mac
