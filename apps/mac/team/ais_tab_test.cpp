// The AIs tab and its source and model rows in headless frames: what the
// tab shows for the state's snapshot, and what the rows send the stand-in
// engine through the real state model.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/team/ais.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "fmt/format.h"
#include "standin/zib/call_gate.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::StateTestAccess;

// A tool source with an empty credits choice and two models, and an AI
// account whose source holds one.
constexpr const char* kAIsWorld = R"({
  "seats": {"seats": [{"name": "a", "label": "A seat", "adapter": "claude", "canMain": true},
                      {"name": "b", "label": "B seat", "adapter": "codex", "canLead": true}]},
  "seatStatus": {"seats": [], "dispatch": {"off": false, "until": null}},
  "team": {"preference": "balanced", "updatedAt": 5},
  "accounts": {"accounts": [{"name": "gpt", "kind": "chatgpt", "label": "Work GPT",
                             "signedIn": true, "seats": [{"name": "b", "label": "B seat"}]}]},
  "ais": [
    {"id": "tools", "label": "Claude Code", "kind": "tool", "vendor": "Anthropic", "creditsMode": "",
     "quota": [{"window": "5h", "used": 20}],
     "models": [{"seat": "a", "label": "Alpha", "cost": "subscription", "state": "idle"},
                {"seat": "x", "label": "Xray", "cost": "free", "state": "paused"}]},
    {"id": "account:gpt", "label": "Work GPT", "kind": "account", "vendor": "OpenAI",
     "models": [{"seat": "b", "label": "Bravo", "cost": "credits", "state": "working",
                 "recent": {"id": 12, "title": "Fix the build"}}]}]
})";

class AIsTab : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {900, 2000, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    ASSERT_TRUE(standin.engine->Data().Load(kAIsWorld));
    refresh();
    // Takes a new snapshot on each draw, so what a later refresh() reads shows in the next frame
    // without setting view again.
    view = [this](const ui::Context& ctx) { app->aisTab(ctx, app->state->Snapshot()); };
    frame();
  }
  void TearDown() override {
    // Work started by a click captures the app, so it is joined before the base fixture is torn
    // down.
    settle();
    viewFrames::TearDown();
  }
  // Loading data into the engine leaves the state as it was; these reads bring it over. Call it
  // after each Load() and before the frame that should show the new data.
  void refresh() {
    base::Context ctx = base::Background();
    app->state->RefreshSeats(ctx);
    app->state->RefreshSeatStatus(ctx);
    app->state->RefreshTeam(ctx);
    app->state->RefreshAccounts(ctx);
  }
  void settle() {
    // Joining comes first, so that the frame drawn next already holds what the finished tasks
    // changed.
    joinTasks();
    frame();
  }
  bool shows(const std::string& text) { return textNode(text) != nullptr; }
  // For a click whose effect shows at once. It doesn't wait for tasks, so a click that sends a
  // request needs settle() after it. A missing text fails the test but ends only this helper; the
  // caller's next lines still run.
  void press(const std::string& text) {
    ui::node* n = textNode(text);
    ASSERT_NE(n, nullptr) << text;
    click(n);
    frame();
  }
  // Finds controls by their label, such as the switches, which have no text to look for. The
  // result is null when nothing matches, which the tests also use to show that a control is
  // absent.
  ui::node* labelled(const std::string& label) {
    ui::node* found = nullptr;
    walk(top, [&](const ui::node* m) {
      // The walk goes on after a match, so the null check is what keeps the first one. The cast is
      // needed because the walk hands out const nodes while click() gets a mutable one.
      if (found == nullptr && m->extra().label == label) found = const_cast<ui::node*>(m);
    });
    return found;
  }
  // Matches both method and path. A call whose body isn't valid JSON is left out, so the size
  // counts parsed bodies, and tests assert it before they index.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.method != method || c.path() != path) continue;
      base::Result<base::Json> body = base::ParseJSON(c.body);
      if (body) out.push_back(*body);
    }
    return out;
  }

  // The expected strings below are English, so the language is fixed for the fixture's lifetime.
  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  // A member rather than a local of the test, because view still reads it in the frame that
  // TearDown draws.
  appstate::Snapshot held;  // what a test draws instead of the state's snapshot
};

TEST_F(AIsTab, SourcesWithTheirRows) {
  std::vector<std::string> shown = texts();
  // Position of a text among those drawn; a text that isn't there gives shown.size(), which sorts
  // after every real position.
  auto at = [&](const std::string& t) { return std::ranges::find(shown, t) - shown.begin(); };
  ASSERT_TRUE(shows("My AIs"));
  EXPECT_LT(at("My AIs"), at("Claude Code"));
  EXPECT_LT(at("Claude Code"), at("Work GPT"));
  EXPECT_TRUE(shows("Tool · Anthropic"));
  EXPECT_TRUE(shows("ChatGPT subscription · Signed in"))
      << "an account's source reads as the account";
  // The window "5h" becomes "5 hours" and 20 becomes "20% used"; this quota has no resetsAt, so
  // quotaText leaves its second part empty.
  EXPECT_TRUE(shows("5 hours · 20% used")) << "no reset and no age leave no gaps";
  // This is Xray's state "paused" as the engine reports it, not the paused flag, which reads
  // "Paused".
  EXPECT_TRUE(shows("Temporarily unavailable"));
  EXPECT_TRUE(shows("Credits"));
  EXPECT_TRUE(shows("Recent: Fix the build (#12)"));
  // Seats a and b are in the seat list; Xray's seat x is not.
  EXPECT_TRUE(shows("Change model")) << "a model bound to a listed seat has its seat block";
  EXPECT_TRUE(shows("Use for chat"));
  EXPECT_TRUE(labelled("Toggle model a")) << "two models: each has its switch";
  EXPECT_FALSE(labelled("Toggle model b")) << "one model, not paused: no switch";
}

// A quota line reads "Reset" once its reset passes, by the clock alone: the
// Settings window asks for its frame at that instant and for none sooner.
TEST_F(AIsTab, AQuotaResetShowsInTheFrameTheSettingsWindowAskedFor) {
  using std::chrono::milliseconds;
  using std::chrono::minutes;
  // An hour into a local day, so that the reset comes well before midnight.
  clock.Advance(nextLocalDay(clock.Now()) - clock.Now() + std::chrono::hours(1));
  // The clock stands at 01:00 and the reset at 01:10, far ahead of the next midnight, so the reset
  // is the first instant at which the line changes. Both fall on whole milliseconds, so the value
  // survives the trip through JSON and can be compared exactly.
  const base::TimePoint resets = clock.Now() + minutes(10);
  std::string world = kAIsWorld;
  const std::string quota = R"("quota": [{"window": "5h", "used": 20}])";
  // The searched text must match kAIsWorld letter for letter: if find() fails, replace() throws.
  // Doubled braces are fmt's escape for a literal brace.
  world.replace(
      world.find(quota), quota.size(),
      fmt::format(R"("quota": [{{"window": "5h", "used": 20, "resetsAt": {}}}])",
                  std::chrono::duration_cast<milliseconds>(resets.time_since_epoch()).count()));
  ASSERT_TRUE(standin.engine->Data().Load(world));
  refresh();
  view = [this](const ui::Context& ctx) { app->settingsView(ctx); };
  const std::string reset = "5 hours · Reset";
  frame();
  // Proves that the Settings window is showing the sources; without it the missing reset text
  // below would prove nothing.
  ASSERT_TRUE(shows("Claude Code"));
  EXPECT_FALSE(shows(reset));
  ASSERT_FALSE(host.afterTimers.empty());
  EXPECT_EQ(host.afterTimers.back(), resets) << "no frame is asked for before the reset";

  // At 01:09:59.999 the old text must still stand, and the same instant must be asked for again.
  clock.Advance(minutes(10) - milliseconds(1));
  frame();
  EXPECT_FALSE(shows(reset));
  EXPECT_EQ(host.afterTimers.back(), resets);

  // Now the clock equals the reset exactly, which quotaText already counts as passed.
  clock.Advance(milliseconds(1));
  frame();
  EXPECT_TRUE(shows(reset));
  EXPECT_EQ(host.afterTimers.back(), base::TimePoint{}) << "nothing left to turn: no timer";
}

TEST_F(AIsTab, TheSourceSwitchChipsAndManageArea) {
  press("Allow credits");
  // Settling after each click that sends something keeps the requests in click order, which the
  // indexes into prefs rely on.
  settle();
  press("Manage ›");
  EXPECT_TRUE(shows("This source comes from tool settings. You can’t rename or delete it here."));
  ui::node* trusted = labelled("Allow private data for Claude Code");
  ASSERT_NE(trusted, nullptr);
  click(trusted);
  settle();
  ui::node* toggle = labelled("Toggle source tools");
  ASSERT_NE(toggle, nullptr);
  click(toggle);
  settle();
  // A paused source moves to the idle group, which is folded by default, so pausing has to open
  // that group.
  EXPECT_TRUE(app->teamMore["idle"]) << "the paused source stays in sight";

  std::vector<base::Json> prefs = bodies("POST", "/app/ais/preferences");
  ASSERT_EQ(prefs.size(), 2u);
  EXPECT_EQ(prefs[0].value("source", ""), "tools");
  EXPECT_EQ(prefs[0].value("creditsMode", ""), "credits-ok")
      << "the chosen chip sends again; an empty choice counts as allowing credits";
  EXPECT_EQ(prefs[1].value("trusted", false), true);
  std::vector<base::Json> pauses = bodies("POST", "/app/ais/pause");
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].value("source", ""), "tools");
  EXPECT_EQ(pauses[0].value("paused", false), true);
}

TEST_F(AIsTab, AccountActionsAndSignInNotes) {
  ui::node* manage = labelled("Manage Work GPT");
  ASSERT_NE(manage, nullptr);
  click(manage);
  frame();
  ui::node* remove = labelled("Delete Work GPT");
  ASSERT_NE(remove, nullptr);
  EXPECT_NE(remove->flags & ui::kFlagDisabled, 0u) << "a seat still uses it";
  EXPECT_TRUE(shows("An AI still uses this source, so it can’t be deleted."));
  press("Rename");
  ASSERT_TRUE(shows("Save name"));
  // The same button closes the area again; it is looked up anew because frames were drawn since
  // the first click.
  click(labelled("Manage Work GPT"));
  frame();
  EXPECT_FALSE(shows("Save name")) << "collapsing closes the rename field";

  struct noteCase {
    const char* state;
    const char* note;
  };
  const noteCase cases[] = {
      {"running", "Sign in to ChatGPT in your browser, then return here."},
      {"failed", "Sign-in didn’t finish. Please sign in again."},
  };
  for (const noteCase& c : cases) {
    zibapi::AccountsResponse reply;
    // Only the login is filled in, and its name ties it to the source "account:gpt".
    reply.Login = zibapi::AccountLogin{.Name = "gpt", .State = c.state};
    held = app->state->Snapshot();
    held.Accounts.List = std::make_shared<const zibapi::AccountsResponse>(reply);
    view = [this](const ui::Context& ctx) { app->aisTab(ctx, held); };
    frame();
    EXPECT_TRUE(shows(c.note)) << c.state;
  }
}

TEST_F(AIsTab, TheModelRowSpinsWhileItsSeatSwitches) {
  standin::zib::CallGate gate;
  // The engine holds back its reply to this call until the gate opens, so the switch stays under
  // way for as long as the test needs, without sleeping.
  standin.engine->Script({.method = "PUT", .path = "/api/seats/model", .hold = gate.Hold()});
  size_t still = iconNodes(top).size();
  app->run([this] { app->state->SetSeatModel(app->context(), "a", "claude-opus-4-1", "high"); });
  // Until the request has arrived, the task may not have started and the frame could miss the
  // spinner.
  gate.WaitArrived(1);
  frame();
  EXPECT_EQ(iconNodes(top).size(), still + 1);
  // Must come before settle(), which joins the task that is waiting for this reply.
  gate.Open();
  settle();
  EXPECT_EQ(iconNodes(top).size(), still);
}

TEST_F(AIsTab, LoadingAndErrors) {
  // An empty snapshot stands for the time before anything was read; the errors are shown above the
  // loading line and don't replace it.
  held = appstate::Snapshot{};
  held.SeatError = "Seat failed";
  held.Team.Error = "Team failed";
  view = [this](const ui::Context& ctx) { app->aisTab(ctx, held); };
  frame();
  std::vector<std::string> shown = texts();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
            (std::vector<std::string>{"Team failed", "Seat failed", "Loading AIs…"}));
}

// Four sources: the free and the paused one fold under their own rows.
TEST_F(AIsTab, FreeAndUnusedSourcesFoldUnderTheirRows) {
  // Four is the smallest count here at which free sources fold; with three they stay in the main
  // list, as the AIGroups tests show.
  ASSERT_TRUE(standin.engine->Data().Load(R"({
    "ais": [
      {"id": "tools", "label": "Claude Code", "kind": "tool",
       "models": [{"seat": "a", "label": "Alpha", "cost": "subscription", "state": "idle"}]},
      {"id": "gpt", "label": "Work GPT", "kind": "account",
       "models": [{"seat": "b", "label": "Bravo", "cost": "credits", "state": "idle"}]},
      {"id": "free", "label": "Free Raccoon", "kind": "tool",
       "models": [{"seat": "f", "label": "Foxtrot", "cost": "free", "state": "idle"}]},
      {"id": "old", "label": "Old Relay", "kind": "tool", "paused": true,
       "models": [{"seat": "o", "label": "Oscar", "cost": "metered", "state": "idle"}]}]
  })"));
  refresh();
  frame();
  ASSERT_TRUE(shows("Free AIs"));
  ASSERT_TRUE(shows("Unused AIs"));
  EXPECT_TRUE(shows("Claude Code"));
  EXPECT_FALSE(shows("Free Raccoon")) << "folded";
  EXPECT_FALSE(shows("Old Relay")) << "folded";
  press("Free AIs");
  EXPECT_TRUE(shows("Free Raccoon"));
  // Each fold opens on its own: opening the free one leaves the unused one closed.
  EXPECT_FALSE(shows("Old Relay"));
  press("Unused AIs");
  EXPECT_TRUE(shows("Old Relay"));
  press("Free AIs");
  EXPECT_FALSE(shows("Free Raccoon")) << "folded again";
}

}  // namespace
}  // namespace kuvo::mac
