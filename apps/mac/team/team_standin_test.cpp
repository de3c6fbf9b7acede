// The seat controls and the current roles end to end, headless: the state
// model paired with the stand-in engine, the views built in toolkit frames
// from its snapshots, the pointer driving them, and what the engine received.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/team/team.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "standin/zib/call_gate.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::StateTestAccess;

// Three seats, each bound to one AI of one source, in every lane's order.
constexpr const char* kTeamWorld = R"({
  "seats": {"seats": [
      {"name": "a", "label": "A seat", "adapter": "claude", "model": "claude-opus-4-1",
       "effort": "high", "canMain": true, "canLead": true},
      {"name": "b", "label": "B seat", "adapter": "claude", "model": "claude-haiku-4",
       "canMain": true, "canLead": true},
      {"name": "c", "label": "C seat", "adapter": "codex", "canLead": true}],
    "main": {"seat": "b", "label": "B seat"},
    "models": {"claude": [
        {"id": "claude-opus-4-1", "label": "Opus 4.1", "efforts": ["low", "high"]},
        {"id": "claude-sonnet-4-5", "label": "Sonnet 4.5", "efforts": ["low", "high", "max"]}]}},
  "seatStatus": {"seats": [], "dispatch": {"off": false, "until": null}},
  "team": {"preference": "balanced", "updatedAt": 5,
           "fallback": {"write": ["a", "b", "c"], "review": ["c"], "draft": ["b"]}},
  "ais": [{"id": "s", "label": "S", "kind": "account", "models": [
      {"seat": "a", "label": "Alpha", "canWrite": true, "dispatchable": true},
      {"seat": "b", "label": "Bravo", "canWrite": true, "dispatchable": true},
      {"seat": "c", "label": "Charlie", "canWrite": true, "dispatchable": true}]}]
})";

class TeamStandin : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {900, 1400, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    ASSERT_TRUE(standin.engine->Data().Load(kTeamWorld));
    base::Context ctx = base::Background();
    // The views read seats, seat status and team from one snapshot, so the three are read before
    // the first frame is drawn.
    app->state->RefreshSeats(ctx);
    app->state->RefreshSeatStatus(ctx);
    app->state->RefreshTeam(ctx);
  }
  void TearDown() override {
    // Joins tasks that may still be using the app and its state before the base class takes them
    // down.
    settle();
    viewFrames::TearDown();
  }
  // Draws draw over the state's snapshot of each frame.
  void show(std::function<void(const ui::Context&, const appstate::Snapshot&)> draw) {
    view = [this, draw = std::move(draw)](const ui::Context& ctx) {
      // Taken again in each frame, so a view drawn after settle shows what the state has read
      // since.
      appstate::Snapshot snap = app->state->Snapshot();
      draw(ctx, snap);
    };
    frame();
  }
  // Needs seats that have been read, as the pointer is followed without a test. An unknown name
  // gives an empty seat.
  static zibapi::Seat seatIn(const appstate::Snapshot& snap, const std::string& name) {
    for (const zibapi::Seat& s : *snap.Seats) {
      if (s.Name == name) return s;
    }
    return {};
  }
  // Joins the background work started so far, then draws.
  void settle() {
    joinTasks();
    frame();
  }
  // Draws after the click but does not wait for background work, so a test can look at the app
  // while a request is held. Call settle when the answer matters.
  void press(const std::string& text) {
    ui::node* n = textNode(text);
    ASSERT_NE(n, nullptr) << text;
    click(n);
    frame();
  }
  // Presses text inside the open popover.
  void choose(const std::string& text) {
    ui::node* found = nullptr;
    // Searches the overlay alone, because the same text can stand on the page behind it, as Bravo
    // does beside the chat role. A popover must be open.
    walk(rt->c.overlay, [&](const ui::node* m) {
      if (found == nullptr && m->kind == ui::Kind::kText && m->text == text) {
        found = const_cast<ui::node*>(m);
      }
    });
    ASSERT_NE(found, nullptr) << text;
    click(found);
    frame();
  }
  // The node whose accessible label is label.
  ui::node* labelled(const std::string& label) {
    ui::node* found = nullptr;
    walk(top, [&](const ui::node* m) {
      if (found == nullptr && m->extra().label == label) found = const_cast<ui::node*>(m);
    });
    return found;
  }
  // The bodies the engine received for method and path, as JSON.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.method != method || c.path() != path) continue;
      base::Result<base::Json> body = base::ParseJSON(c.body);
      if (body) out.push_back(*body);
    }
    return out;
  }
  // The text drawn right after label.
  std::string after(const std::string& label) {
    std::vector<std::string> shown = texts();
    auto it = std::ranges::find(shown, label);
    // A label that is missing or drawn last gives an empty string, so the iterator is never moved
    // past the end.
    return it == shown.end() || it + 1 == shown.end() ? "" : *(it + 1);
  }

  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
};

TEST_F(TeamStandin, ChoosingAnotherFirstChoiceSendsTheLaneWithTheOthersAsTheyWere) {
  show([this](const ui::Context& ctx, const appstate::Snapshot& snap) {
    app->splitSummary(ctx, false, snap);
  });
  // The main seat is b, and the view shows the label of the AI bound to it, Bravo, not the seat's
  // own label.
  EXPECT_EQ(after("Chatting with you"), "Bravo");
  EXPECT_EQ(after("Coding and changes"), "Alpha");
  // The write order is a, b, c: Alpha is the first choice, which leaves two backups.
  EXPECT_EQ(after("Alpha"), "2 backups available");
  press("Choose another");
  choose("Bravo");
  settle();
  std::vector<base::Json> sent = bodies("PUT", "/api/seats/roles");
  ASSERT_EQ(sent.size(), 1u);
  // Choosing b moves it to the front of a, b, c and keeps the rest in order, giving b, a, c. The
  // review and draft lanes go along unchanged in the same request.
  EXPECT_EQ(sent[0],
            base::Json::parse(
                R"({"roles": {"write": ["b", "a", "c"], "review": ["c"], "draft": ["b"]}})"));
  EXPECT_EQ(after("Coding and changes"), "Bravo") << "the team read after the switch";

  press("Choose another");
  choose("Bravo");
  settle();
  // The record still holds the one call from before, so the second choice of Bravo added none.
  EXPECT_EQ(bodies("PUT", "/api/seats/roles").size(), 1u)
      << "the current first choice sends nothing";
}

TEST_F(TeamStandin, AModelChoiceSwitchesTheSeatAndWaitsForASwitchUnderWay) {
  show([this](const ui::Context& ctx, const appstate::Snapshot& snap) {
    app->modelMenu(ctx, snap, seatIn(snap, "a"));
    app->modelMenu(ctx, snap, seatIn(snap, "b"));
  });
  // Seat b runs a model that the world's list does not have and has no effort set, so its chip
  // shows the model name alone.
  press("Haiku 4");
  std::vector<std::string> menu = texts();
  // Compares from the menu's heading to the end of the texts, which leaves out the chips drawn
  // before it.
  auto from = std::ranges::find(menu, "Model");
  ASSERT_NE(from, menu.end());
  EXPECT_EQ(
      std::vector<std::string>(from, menu.end()),
      (std::vector<std::string>{"Model", "Haiku 4", "Opus 4.1", "Sonnet 4.5", "Thinking effort",
                                "Low", "Medium", "High", "Extra high", "Maximum"}))
      << "a model the list lacks comes first, with every effort up to the highest";
  // Closes the menu through its flag, so that the next choose looks in the other seat's menu.
  app->modelMenus["b"] = false;
  frame();

  standin::zib::CallGate gate;
  // Holding the answer keeps the switch of seat a under way while seat b is tried.
  standin.engine->Script({.method = "PUT", .path = "/api/seats/model", .hold = gate.Hold()});
  press("Opus 4.1 · High");
  choose("Sonnet 4.5");
  // Once the call has arrived the switch is known to be running, so the check of SeatSwitching
  // does not depend on timing.
  gate.WaitArrived(1);
  frame();
  EXPECT_EQ(app->state->Snapshot().SeatSwitching, "a");
  press("Haiku 4");
  choose("Opus 4.1");
  // The gate opens before settle, which would otherwise wait for the held call without end.
  gate.Open();
  settle();
  std::vector<base::Json> sent = bodies("PUT", "/api/seats/model");
  ASSERT_EQ(sent.size(), 1u) << "nothing is sent while another seat switch runs";
  // Seat a was on high, and Sonnet 4.5 offers low, high and max, so high can stay.
  EXPECT_EQ(sent[0],
            base::Json::parse(R"({"name": "a", "model": "claude-sonnet-4-5", "effort": "high"})"))
      << "the effort kept, as the new model offers it";
  EXPECT_TRUE(textNode("Sonnet 4.5 · High")) << "the chip follows the seats read afterwards";
}

TEST_F(TeamStandin, TheHandOffSwitchAndItsSpans) {
  show([this](const ui::Context& ctx, const appstate::Snapshot& snap) {
    app->dispatchRows(ctx, snap);
  });
  // Hand-offs start switched on, and the spans are drawn only while they are off.
  EXPECT_FALSE(textNode("Turn off for"));
  ui::node* toggle = labelled("AI handoffs");
  ASSERT_NE(toggle, nullptr);
  click(toggle);
  settle();
  ASSERT_TRUE(textNode("Turn off for"));
  // Switching off has already sent midnight, so this press repeats the current span and must send
  // nothing. The next one picks another span and is the second request.
  press("Until midnight");
  press("Until I turn it on");
  settle();
  // The switch is looked up again, as frames have been drawn since it was first found.
  click(labelled("AI handoffs"));
  settle();
  std::vector<base::Json> sent = bodies("PUT", "/api/dispatch");
  ASSERT_EQ(sent.size(), 3u) << "the span already chosen sends nothing";
  EXPECT_EQ(sent[0], base::Json::parse(R"({"off": true, "for": "midnight"})"));
  EXPECT_EQ(sent[1], base::Json::parse(R"({"off": true, "for": "forever"})"));
  // Switching back on sends no span at all; the comparison of the whole body would catch one left
  // over.
  EXPECT_EQ(sent[2], base::Json::parse(R"({"off": false})"));
  EXPECT_FALSE(textNode("Turn off for"));
}

TEST_F(TeamStandin, UseForChatSendsTheSeatCommandAlone) {
  show([this](const ui::Context& ctx, const appstate::Snapshot& snap) {
    app->seatSessionActions(ctx, snap, seatIn(snap, "a"));
  });
  press("Use for chat");
  settle();
  // Using a seat for chat also moves the app to the chat page, where the command was sent.
  EXPECT_EQ(app->sel, "chat");
  std::vector<base::Json> sent = bodies("POST", "/api/messages");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("text", ""), "/seat a");
  // The member has to be absent, which an empty list would not satisfy.
  EXPECT_FALSE(sent[0].contains("attachments"));

  // New task is checked through the app's own fields: the page changes, seat a is chosen
  // beforehand and the input is to get the focus.
  press("New task");
  EXPECT_EQ(app->sel, "new");
  EXPECT_EQ(app->newSeat, "a");
  EXPECT_TRUE(app->focusNew);
}

TEST_F(TeamStandin, LettingTheEngineChooseAndTheTeamErrors) {
  show([this](const ui::Context& ctx, const appstate::Snapshot& snap) {
    app->splitSummary(ctx, false, snap);
  });
  // The values are JSON text, so true and 5 go out as a boolean and a number. The 5 matches the
  // updatedAt of the loaded team, which lets the change through.
  app->changeTeam("POST", "/app/team/fallback",
                  {{"remove", {"true"}}, {"expectedUpdatedAt", {"5"}}});
  settle();
  std::vector<base::Json> sent = bodies("POST", "/app/team/fallback");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("remove", false), true);
  EXPECT_EQ(sent[0].value("expectedUpdatedAt", int64_t{0}), 5);
  EXPECT_EQ(after("Coding and changes"), "Let Kuvo choose");
  // This is the wording for the balanced preference; a team set to quality reads differently, as
  // the LaneValues test shows.
  EXPECT_EQ(after("Let Kuvo choose"),
            "Use free AI for simple work, and subscription or paid quota for harder work.");

  struct errorCase {
    int status;
    const char* code;  // nullptr: no script, the stale revision answers
    const char* shown;
  };
  // The first case has no scripted refusal. It sends 5 once more after the fallback change has
  // gone through, and the engine itself answers that the team has changed. The others get the
  // status and code given here.
  const errorCase cases[] = {
      {409, nullptr,
       "This was just changed elsewhere and has been refreshed. Check it before making changes."},
      {409, "source-paused", "This source is paused. Resume it first."},
      {400, "seats", "Some AIs can’t handle this work. Remove them before saving."},
  };
  for (const errorCase& c : cases) {
    if (c.code != nullptr) {
      appstate::Refuse(*standin.engine, "POST", "/app/team/preference", c.status, c.code);
    }
    app->changeTeam("POST", "/app/team/preference",
                    {{"preference", {"\"quality\""}}, {"expectedUpdatedAt", {"5"}}});
    settle();
    EXPECT_EQ(app->state->Snapshot().Team.Error, c.shown) << c.status;
  }
}

TEST_F(TeamStandin, SeatChangesPushTheSeatStatusAndTheSettings) {
  // Guards the frames, because the engine may report a change from a thread other than the test's.
  std::mutex mu;
  std::vector<std::string> frames;
  int token = standin.engine->Data().Subscribe([&](const standin::zib::Change& change) {
    std::lock_guard<std::mutex> lock(mu);
    frames.push_back(change.frame);
  });
  base::Context ctx = base::Background();
  // Runs one change and returns the frames pushed during it. The first lock ends before the change
  // runs: the subscriber takes the same mutex, and holding it here would block the push.
  auto pushed = [&](const std::function<void()>& change) {
    {
      std::lock_guard<std::mutex> lock(mu);
      frames.clear();
    }
    change();
    std::lock_guard<std::mutex> lock(mu);
    // Sorted, so the comparison does not depend on which of the two frames came first.
    std::ranges::sort(frames);
    return frames;
  };
  const std::vector<std::string> both{"seat-status", "settings"};
  EXPECT_EQ(pushed([&] { app->state->SetSeatRoles(ctx, {"c"}, {"a"}, {"b"}); }), both);
  EXPECT_EQ(pushed([&] { app->state->SetSeatModel(ctx, "a", "claude-opus-4-1", "low"); }), both);
  // The flag says whether hand-offs are on, so false switches them off, as the Off check below
  // confirms.
  EXPECT_EQ(pushed([&] { app->state->SwitchDispatch(ctx, false, "midnight"); }), both);
  // The subscriber refers to the mutex and the list on this stack, so it has to be gone before the
  // test returns.
  standin.engine->Data().Unsubscribe(token);

  appstate::Snapshot snap = app->state->Snapshot();
  ASSERT_TRUE(snap.SeatStatus && snap.SeatStatus->Dispatch.Until);
  EXPECT_TRUE(snap.SeatStatus->Dispatch.Off);
  EXPECT_EQ(spanOf(snap.SeatStatus->Dispatch.Until), "midnight") << "off until the local midnight";
  // The write order set through SetSeatRoles is read back from the team's policy, not from the
  // seats. The entry is optional, so a null one counts as empty and fails the comparison.
  ASSERT_TRUE(snap.Team.Policy && snap.Team.Policy->Fallback);
  EXPECT_EQ(snap.Team.Policy->Fallback->at("write").value_or(std::vector<std::string>{}),
            std::vector<std::string>{"c"})
      << "the roles are the team's default orders";
}

// The summary from snapshots made here: what a lane reads as.
class RolesView : public testing::viewFrames {
 protected:
  // The views draw snapshots that live in the test bodies.
  void TearDown() override {
    // By now the test body has returned and its snapshots are gone, so the view that refers to
    // them is dropped before the base class can draw again.
    view = nullptr;
    viewFrames::TearDown();
  }
  // Draws the summary and joins the texts between the lane's heading and the next one, so a lane
  // with a name and a note reads as "AI a | 2 backups available". A heading that is not drawn
  // gives an empty string.
  std::string laneValue(const appstate::Snapshot& snap, const std::string& lane) {
    view = [&](const ui::Context& ctx) { app->splitSummary(ctx, false, snap); };
    frame();
    std::vector<std::string> shown = texts();
    auto it = std::ranges::find(shown, lane);
    std::string out;
    if (it == shown.end()) return out;
    for (++it; it != shown.end() && *it != "Review" && *it != "Research and drafting" &&
               *it != "AI handoffs";
         ++it) {
      out += (out.empty() ? "" : " | ") + *it;
    }
    return out;
  }
  locales::ScopedLocale english{"en"};
};

TEST_F(RolesView, LaneValues) {
  // Builds a team of seats a, b and c, one AI each in a single source. The arguments set the write
  // order, whether that order is the user's own, and which AIs are paused.
  auto snapshot = [](std::vector<std::string> write, bool owned, std::vector<std::string> paused) {
    appstate::Snapshot snap;
    std::vector<zibapi::Seat> seats;
    std::vector<zibapi::AIModel> models;
    for (const char* name : {"a", "b", "c"}) {
      seats.push_back({.Name = name});
      bool off = std::ranges::find(paused, name) != paused.end();
      models.push_back({.Seat = name, .Label = std::string("AI ") + name, .Paused = off});
    }
    snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(seats);
    snap.Team.AIs = std::make_shared<const zibapi::AIs>(
        zibapi::AIs{.Sources = std::vector<zibapi::AISource>{{.Models = models}}});
    zibapi::Team team;
    // Decides the note beside an empty order that the team does not own: with quality it speaks of
    // the best AI for the job.
    team.Preference = "quality";
    team.Fallback = std::map<std::string, std::optional<std::vector<std::string>>>{
        {"write", write}, {"review", std::vector<std::string>{"a"}}};
    // Tells apart two empty orders: an owned one keeps the work with the current AI, one that is
    // not owned lets Kuvo choose.
    team.FallbackOwned = std::map<std::string, bool>{{"write", owned}};
    snap.Team.Policy = std::make_shared<const zibapi::Team>(team);
    return snap;
  };
  struct laneCase {
    const char* name;
    appstate::Snapshot snap;
    const char* value;
  };
  // Paused AIs count neither as first choice nor as backup. With a, b, c and a paused, b comes
  // first and c is the one backup; with a and b both paused nobody is left, and the lane says so.
  const std::vector<laneCase> cases{
      {"all paused", snapshot({"a", "b"}, true, {"a", "b"}),
       "All assigned AIs are paused | Enable one under Unused AIs below."},
      {"empty and owned", snapshot({}, true, {}),
       "Keep work with the current AI | The AI leading the task does it"},
      {"empty", snapshot({}, false, {}),
       "Let Kuvo choose | Choose the best AI for the job, even if it uses some quota."},
      {"one seat", snapshot({"b"}, false, {}), "AI b"},
      {"three seats", snapshot({"a", "b", "c"}, false, {}), "AI a | 2 backups available"},
      {"the paused first skipped", snapshot({"a", "b", "c"}, false, {"a"}),
       "AI b | 1 backup available"},
  };
  for (const laneCase& c : cases) {
    EXPECT_EQ(laneValue(c.snap, "Coding and changes"), c.value) << c.name;
  }
  appstate::Snapshot simple = snapshot({"a"}, false, {});
  view = [&](const ui::Context& ctx) { app->splitSummary(ctx, true, simple); };
  frame();
  EXPECT_FALSE(textNode("Coding and changes")) << "simple shows only who chats";
  // The snapshot has no main seat, so the one role still shown has nobody to name.
  EXPECT_TRUE(textNode("Not set yet"));
}

TEST_F(RolesView, SeatActionsFollowAvailability) {
  appstate::Snapshot snap;
  snap.MainSeat = std::make_shared<const zibapi::MainSeat>(zibapi::MainSeat{.Seat = "chat"});
  zibapi::SeatStatusResponse status;
  // Three separate grounds are set up: one seat is the current chat, one is disabled in the seat
  // status, and one has an AI whose source is paused though the model itself is not.
  status.Seats = std::vector<zibapi::SeatStatus>{{.Name = "off", .Disabled = true}};
  snap.SeatStatus = std::make_shared<const zibapi::SeatStatusResponse>(status);
  snap.Team.AIs = std::make_shared<const zibapi::AIs>(zibapi::AIs{
      .Sources = std::vector<zibapi::AISource>{
          {.Paused = true, .Models = std::vector<zibapi::AIModel>{{.Seat = "paused"}}}}});
  // Looks up through the parents, since the flag sits on the button while the test holds the text
  // node inside it.
  auto disabled = [&](const ui::node* n) {
    for (; n != nullptr; n = n->parent) {
      if ((n->flags & ui::kFlagDisabled) != 0) return true;
    }
    return false;
  };
  struct actionCase {
    const char* seat;
    const char* chat;
    bool chatOff;
    bool leadOff;
  };
  // The current chat cannot be chosen again but can still lead a new task. A disabled or paused
  // seat can do neither, and a seat that has no status and no AI is held back by nothing.
  const actionCase cases[] = {
      {"chat", "Current chat", true, false},
      {"off", "Use for chat", true, true},
      {"paused", "Use for chat", true, true},
      {"unbound", "Use for chat", false, false},
  };
  for (const actionCase& c : cases) {
    // Both abilities are set so that both buttons are drawn, and what differs between the cases is
    // whether they are disabled.
    zibapi::Seat seat{.Name = c.seat, .CanMain = true, .CanLead = true};
    view = [&](const ui::Context& ctx) { app->seatSessionActions(ctx, snap, seat); };
    frame();
    EXPECT_EQ(texts(), (std::vector<std::string>{c.chat, "New task"})) << c.seat;
    EXPECT_EQ(disabled(textNode(c.chat)), c.chatOff) << c.seat;
    EXPECT_EQ(disabled(textNode("New task")), c.leadOff) << c.seat;
  }
  // A seat that can neither chat nor lead gets no buttons at all, not disabled ones.
  zibapi::Seat neither{.Name = "x"};
  view = [&](const ui::Context& ctx) { app->seatSessionActions(ctx, snap, neither); };
  frame();
  EXPECT_TRUE(texts().empty());
}

}  // namespace
}  // namespace kuvo::mac
