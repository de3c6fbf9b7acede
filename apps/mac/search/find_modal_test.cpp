// The search modal end to end, headless: the state model paired with the
// stand-in engine, the modal built in toolkit frames from its snapshots,
// keys typed into its field on the fake clock, and the jumps it makes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/search/find.h"
#include "apps/mac/widgets/view_test_support.h"
#include "standin/zib/engine.h"
#include "standin/zib/state.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using appstate::StateTestAccess;
using namespace std::chrono_literals;

// The time of task 7's second entry in kFindWorld, which repeats it as a JSON literal: change both
// together. longTaskWorld counts its minutes from here too.
constexpr int64_t kEntryAt = 1700000000000;

// Each frame takes a fresh snapshot, asks findRings for the open task's entries as a task page
// would, then builds the modal. No real page is drawn, so a test reads the ring and the scroll
// from ringedAt and scrolls.
class FindModal : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {1200, 900, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    view = [this](const ui::Context& ctx) {
      appstate::Snapshot snap = app->state->Snapshot();
      // The task page's rows as they ask for the ring.
      if (snap.Task && snap.TaskID == app->selectedTask() && snap.Task->Timeline) {
        // Skipped unless the snapshot's task is the selected one, so a timeline left from the
        // previous page is never matched against the new selection.
        for (const zibapi::TaskTimelineEntry& e : *snap.Task->Timeline) {
          if (app->findRings(app->sel, e.At, e.Kind, 0, [this] { ++scrolls; })) ringedAt = e.At;
        }
      }
      // Comes after the entries have asked, so in the frame that ends the spot findRings still
      // sees it and has to refuse by itself.
      app->expireFindSpot(ctx);
      app->findModal(ctx, snap);
    };
  }
  void TearDown() override {
    // Work started with run() captures the App, so it is joined before the base class takes the
    // fixture down.
    joinTasks();
    viewFrames::TearDown();
  }
  void load(const std::string& world) {
    ASSERT_TRUE(standin.engine->Data().Load(world));
    // Both reads are made directly, not through run(), so the lists are in place for the frame
    // below. Tests may call load again to swap the world.
    app->state->RefreshTasks(base::Background());
    app->state->LoadLatest(base::Background());
    frame();
  }
  // Sends the whole text as one insert event, so "depl" is one change of the query and not four.
  // Callers draw a frame after openFind first, so that the field is there to take the text.
  void type(const std::string& text) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventInsertText;
    ev.Text = text;
    rt->routeEvent(ev);
    frame();
  }
  // Waits for background work, then draws what it left. It does not move the fake clock, so a test
  // that waits for the typing rest advances the clock itself.
  void settle() {
    joinTasks();
    frame();
  }
  int searches() { return appstate::CallsTo(*standin.engine, "GET", "/api/search"); }
  // Matches on the start of the target, query string included: "/api/tasks/7" also collects
  // "/api/tasks/7?from=...".
  std::vector<std::string> targets(std::string_view prefix) {
    std::vector<std::string> out;
    for (const standin::zib::Call& call : standin.engine->Received()) {
      if (call.target.starts_with(prefix)) out.push_back(call.target);
    }
    return out;
  }

  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  int scrolls = 0;
  // Written when an entry is ringed and never cleared by the view, so a test sets it to 0 before
  // checking that no ring is drawn.
  int64_t ringedAt = 0;
};

// "deploy" is in task 8's title but only in a message of task 7. A title hit found here and a hit
// that needs the engine can thus be told apart by the task shown.
const char* kFindWorld = R"({
  "tasks": [{"id": 7, "title": "Fix login", "status": "idle", "dir": "/src/app", "createdAt": 5},
            {"id": 8, "title": "Deploy app", "status": "idle", "dir": "/src/app", "createdAt": 6}],
  "timelines": {"7": [{"id": 1, "kind": "owner", "at": 1699999000000, "text": "can you look"},
                      {"id": 2, "kind": "zib", "at": 1700000000000, "text": "deploy finished"}]}
})";

TEST_F(FindModal, TypingSearchesHereAtOnceAndTheEngineAfterARest) {
  load(kFindWorld);
  app->openFind(/*here=*/false);
  frame();
  EXPECT_NE(textNode("Type to search task and session titles, folders, and messages."), nullptr);
  type("depl");
  EXPECT_NE(textNode("Deploy app"), nullptr) << "the local title hit, in the same frame";
  EXPECT_EQ(textNode("Fix login"), nullptr) << "its message is only the engine's to find";
  // Shows that the rest is counted from the last key: 200 + 250 ms is 450 ms after "depl" but 250
  // ms after "oy", and nothing is asked yet. The next 60 ms make it 310.
  clock.Advance(200ms);
  type("oy");
  clock.Advance(250ms);
  frame();
  settle();
  EXPECT_EQ(searches(), 0) << "250 ms after the last key";
  clock.Advance(60ms);
  frame();
  settle();
  EXPECT_EQ(searches(), 1);
  // The full list is compared, so a request for the half-typed "depl" would fail here as well.
  EXPECT_EQ(targets("/api/search"), std::vector<std::string>{"/api/search?q=deploy"});
  EXPECT_NE(textNode("Fix login"), nullptr) << "the engine's hit of another task";
  clock.Advance(1s);
  frame();
  settle();
  EXPECT_EQ(searches(), 1) << "a rested query is asked once";

  // The answer for "deploy" is no answer for "deploy f".
  type(" f");
  EXPECT_EQ(textNode("Fix login"), nullptr);
  EXPECT_NE(textNode("Searching…"), nullptr);
  clock.Advance(310ms);
  frame();
  settle();
  EXPECT_EQ(searches(), 2);
  EXPECT_NE(textNode("Fix login"), nullptr);
}

TEST_F(FindModal, EnterOnATaskMessageOpensItAtThatTimeAndRingsIt) {
  load(kFindWorld);
  app->openFind(false);
  frame();
  // "finished" is in one message and in no title, so the first result, which Enter takes, is that
  // message.
  type("finished");
  clock.Advance(310ms);
  frame();
  settle();
  ASSERT_NE(textNode("Fix login"), nullptr);
  testing::pressKey(*rt, platform::KeyEnter);
  EXPECT_FALSE(app->findOpen);
  EXPECT_EQ(app->sel, "task:7");
  settle();
  // openTaskHit calls ShowTaskFrom before selectTask, so the page's first read already starts at
  // the entry. A plain read made before it would add a second target.
  EXPECT_EQ(targets("/api/tasks/7"),
            std::vector<std::string>{"/api/tasks/7?from=" + std::to_string(kEntryAt)});
  EXPECT_EQ(ringedAt, kEntryAt);
  EXPECT_EQ(scrolls, 1);
  clock.Advance(1s);
  frame();
  EXPECT_EQ(scrolls, 1) << "scrolled once";
  EXPECT_FALSE(app->findSpot.sel.empty());
  // 1 s + 1.1 s is 2.1 s after the jump: the spot still stood at 1 s and must be gone now.
  clock.Advance(1100ms);
  ringedAt = 0;
  frame();
  EXPECT_EQ(ringedAt, 0);
  EXPECT_TRUE(app->findSpot.sel.empty()) << "the ring is over";

  // Chosen again, then another page before the row is drawn: no ring.
  app->sel = "new";
  app->openFind(false);
  frame();
  testing::pressKey(*rt, platform::KeyEnter);
  EXPECT_EQ(app->findSpot.sel, "task:7");
  // The clock has not moved since the choice, so it is the change of page, not the time, that
  // clears the spot.
  app->selectChat();
  frame();
  EXPECT_TRUE(app->findSpot.sel.empty());
}

TEST_F(FindModal, AMainChatHitLoadsTheHistoryThroughItsEvent) {
  std::string events;
  for (int id = 1; id <= 120; ++id) {
    events += std::string(id > 1 ? "," : "") + R"({"id": )" + std::to_string(id) +
              R"(, "kind": "out", "createdAt": )" + std::to_string(1000 + id) + R"(, "text": ")" +
              (id == 5 ? "the lost key" : "chatter") + R"("})";
  }
  load(R"({"events": [)" + events + "]}");
  // Makes sure that the loaded page does not reach back to the first events; otherwise the jump
  // would have nothing to load.
  ASSERT_TRUE(app->state->Snapshot().HasOlder);
  app->openFind(false);
  // Set after openFind, which clears it on a fresh opening.
  app->findMain = true;
  frame();
  type("lost");
  clock.Advance(310ms);
  frame();
  settle();
  ASSERT_NE(textNode("Main chat"), nullptr);
  testing::pressKey(*rt, platform::KeyEnter);
  // Unlike a task hit, a chat hit changes the page late: openChatHit loads in the background and
  // posts showChatEvent afterwards, so sel is checked after this.
  settle();
  EXPECT_EQ(app->sel, "chat");
  EXPECT_EQ(app->focusEventID, 5);
  EXPECT_EQ(app->scrollCard, 5);
  const appstate::Snapshot snap = app->state->Snapshot();
  ASSERT_TRUE(snap.Events && !snap.Events->empty());
  EXPECT_LE((*snap.Events)[0].ID, 5) << "loaded back through the event";
}

TEST_F(FindModal, ScopesAndReopening) {
  load(kFindWorld);
  app->sel = "new";
  // findPlace returns an empty name for "new", so openFind falls back to "all" although "here" was
  // asked for.
  app->openFind(/*here=*/true);
  frame();
  EXPECT_EQ(app->findScope, "all") << "the new-task page has nothing to search";
  ui::node* here = textNode("This conversation");
  ASSERT_NE(here, nullptr);
  EXPECT_TRUE(here->IsDisabled());

  type("login");
  app->findClosed = true;
  testing::pressKey(*rt, platform::KeyEscape);
  EXPECT_FALSE(app->findOpen);
  EXPECT_EQ(app->findText, "login");
  app->openFind(false);
  frame();
  EXPECT_FALSE(app->findClosed) << "a fresh opening resets the filter";
  type("x");
  EXPECT_EQ(app->findText, "x") << "the kept query was selected whole, so typing replaced it";

  // On a task page, ⌘F searches that task and ⌘K switches to everything
  // without touching the filter.
  app->selectTask(7);
  settle();
  // The modal is still open, so openFind skips its resets and changes the scope alone. Had it been
  // closed, the first key would clear this filter.
  app->findClosed = true;
  testing::pressKey(*rt, platform::KeyF, platform::ModSuper);
  EXPECT_EQ(app->findScope, "here");
  testing::pressKey(*rt, platform::KeyK, platform::ModSuper);
  EXPECT_EQ(app->findScope, "all");
  EXPECT_TRUE(app->findClosed);
}

// In a window too short for the whole card (the demo's 740 points), the
// results give up height and the key hints stay inside the card.
TEST_F(FindModal, TheKeyHintsStayInsideTheCardOfAShortWindow) {
  for (float height : {900.0f, 740.0f, 600.0f}) {
    host.windowSize = {1120, height, 1};
    load(kFindWorld);
    app->openFind(/*here=*/false);
    frame();
    frame();
    const ui::node* hint = textNode("Select a result on the left to preview it on the right");
    ASSERT_NE(hint, nullptr);
    // Climbs from the hint to the ancestor labelled "Search", which also proves that the hint is
    // inside the card's tree.
    const ui::node* card = hint;
    while (card != nullptr && card->extra().label != "Search") card = card->parent;
    ASSERT_NE(card, nullptr);
    ASSERT_NE(hint->st, nullptr);
    ASSERT_NE(card->st, nullptr);
    // Both checks are needed: the hint could fit in a card that itself runs past the bottom of the
    // window.
    EXPECT_LE(hint->st->y + hint->st->h, card->st->y + card->st->h) << height;
    EXPECT_LE(card->st->y + card->st->h, height) << height;
  }
}

// A title holding a word wider than the preview pane (a hash, a link) is
// cut to the pane: its "Open conversation" button stays in view beside it.
TEST_F(FindModal, APreviewTitleWiderThanThePaneLeavesItsButtonInView) {
  // 300 letters without a space give the title no place to wrap.
  const std::string hash(300, 'f');
  load(R"({"tasks": [{"id": 7, "title": "Fix )" + hash +
       R"(", "status": "idle", "dir": "/src/app", "createdAt": 5}],
           "timelines": {"7": [{"id": 1, "kind": "owner", "at": 1699999000000,
                                "text": "fix it"}]}})");
  app->findText = "fix";
  app->openFind(/*here=*/false);
  settle();
  frame();
  const ui::node* title = textNode("#7 Fix " + hash);
  const ui::node* open = textNode("Open conversation");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(open, nullptr);
  // A button squeezed to no width would pass the two position checks below.
  EXPECT_GT(open->Bounds().W, 0);
  EXPECT_LE(title->Bounds().X + title->Bounds().W, open->Bounds().X);
  EXPECT_LE(open->Bounds().X + open->Bounds().W, host.windowSize.w);
}

// A world of n tasks whose titles all hold "alpha".
std::string alphaWorld(int n) {
  std::string tasks;
  for (int i = 1; i <= n; ++i) {
    if (!tasks.empty()) tasks += ",";
    tasks += R"({"id": )" + std::to_string(i) + R"(, "title": "alpha )" + std::to_string(i) +
             R"(", "status": "idle", "dir": "/src/app", "createdAt": )" + std::to_string(i) + "}";
  }
  return R"({"tasks": [)" + tasks + "]}";
}

TEST_F(FindModal, AFrameBuildsTheResultRowsInViewNotEveryResult) {
  struct row {
    int tasks;
    size_t results;
  };
  std::vector<size_t> built;
  // 3 results fit in view, 30 do not, and 200 matching tasks are expected to give 60 results, the
  // most the list takes.
  for (const row& r : {row{3, 3}, row{30, 30}, row{200, 60}}) {
    load(alphaWorld(r.tasks));
    app->findText = "alpha";
    app->openFind(/*here=*/false);
    frame();
    ASSERT_EQ(app->findResults(app->state->Snapshot()).size(), r.results) << r.tasks;
    built.push_back(app->findList.frame.rows.size());
    // Closes the modal so that the next openFind is a fresh opening, with the pick and the list
    // back at the top.
    testing::pressKey(*rt, platform::KeyEscape);
  }
  EXPECT_EQ(built[0], 3u) << "three results all fit";
  EXPECT_LT(built[1], 30u) << "the rows in view and a few beyond, not every result";
  EXPECT_EQ(built[2], built[1]) << "twice the results, the same rows built";

  // Moving the pick past the view brings its row in and builds no more.
  for (int i = 0; i < 45; ++i) testing::pressKey(*rt, platform::KeyArrowDown);
  EXPECT_EQ(app->findPick, 0) << "the modal is closed";
  app->openFind(false);
  frame();
  for (int i = 0; i < 45; ++i) testing::pressKey(*rt, platform::KeyArrowDown);
  frame();
  EXPECT_EQ(app->findPick, 45);
  const std::pair<int, int> visible = app->findList.Visible();
  EXPECT_LE(visible.first, 45);
  EXPECT_GE(visible.second, 45);
  EXPECT_LE(app->findList.frame.rows.size(), built[1]);
}

// Task 1 open with n entries, each holding "e", one minute apart.
std::string longTaskWorld(int n) {
  std::string entries;
  for (int i = 1; i <= n; ++i) {
    if (!entries.empty()) entries += ",";
    // The int64_t factor keeps the product out of int, where 60000 * i would overflow from i =
    // 35,792.
    entries += R"({"id": )" + std::to_string(i) + R"(, "kind": "zib", "at": )" +
               std::to_string(kEntryAt + int64_t{60000} * i) + R"(, "text": "step )" +
               std::to_string(i) + R"( done"})";
  }
  return R"({"tasks": [{"id": 1, "title": "Release", "status": "idle", "dir": "/src/app",
             "createdAt": 5}], "timelines": {"1": [)" +
         entries + "]}}";
}

TEST_F(FindModal, ThePreviewBuildsAndFillsTheCardsInViewOnce) {
  load(longTaskWorld(2000));
  app->selectTask(1);
  settle();
  app->findText = "e";
  app->openFind(/*here=*/false);
  frame();
  ASSERT_NE(textNode(locales::FindModalMatches(2000)), nullptr);
  const size_t built = app->findSideList.frame.rows.size();
  EXPECT_GT(built, 0u);
  EXPECT_LT(built, 60u) << "the cards in view and a screenful beyond, not 2,000";
  EXPECT_EQ(app->findFilled, static_cast<int64_t>(built)) << "each card built filled once";
  // The engine's answer joins the result's other hits once, and is not
  // made anew by the frames after it.
  settle();
  ASSERT_EQ(searches(), 1);
  // Taken after the engine's answer has joined, so the fills it caused are not counted against the
  // frames below. Those keep their cards because sameShown finds the same records.
  const int64_t filled = app->findFilled;
  frame();
  frame();
  EXPECT_EQ(app->findFilled, filled) << "a frame with nothing new fills none";
  ASSERT_NE(textNode("step 2000 done"), nullptr) << "the newest first";

  // Scrolled to the oldest: only the cards brought in are filled.
  app->findSideList.ScrollTo(1999, ui::kAlignEnd);
  frame();
  frame();
  EXPECT_NE(textNode("step 1 done"), nullptr);
  EXPECT_LE(app->findFilled - filled, static_cast<int64_t>(built) + 2);
  EXPECT_LE(app->findSideList.frame.rows.size(), built);

  // The jump of the oldest card opens that entry.
  const std::string jump = locales::FindModalJumpLabel("Kuvo", app->findWhen(kEntryAt + 60000));
  const ui::node* button = nullptr;
  auto look = [&](const ui::node* n) {
    // The last match walked is kept: cards can share a label, as findWhen gives just the date for
    // a time in another year.
    if (n->extra().label == jump) button = n;
  };
  walk(top, look);
  walk(rt->c.overlay, look);
  ASSERT_NE(button, nullptr);
  // Task 1 is already the open page, so openTaskHit refreshes it instead of selecting it, and the
  // ring must still land.
  click(button);
  EXPECT_FALSE(app->findOpen);
  EXPECT_EQ(app->sel, "task:1");
  settle();
  EXPECT_EQ(ringedAt, kEntryAt + 60000);

  // Opened again, the preview starts at the top, and "Open conversation"
  // opens the newest entry.
  app->openFind(false);
  frame();
  EXPECT_EQ(app->findSideList.Visible().first, 0);
  ASSERT_NE(textNode("step 2000 done"), nullptr);
  const ui::node* open = textNode("Open conversation");
  ASSERT_NE(open, nullptr);
  click(open);
  EXPECT_FALSE(app->findOpen);
  settle();
  // Entry 2000 is 120,000,000 ms after kEntryAt: the button opens findShownEntry(0), the first in
  // the preview's order.
  EXPECT_EQ(ringedAt, kEntryAt + int64_t{60000} * 2000);
}

}  // namespace
}  // namespace kuvo::mac
