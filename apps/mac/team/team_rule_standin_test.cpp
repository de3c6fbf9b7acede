// The team rule dialog against the stand-in engine through the real state
// model, drawn in headless frames: drafting, checking and saving a rule,
// late answers, and how each kind of refusal leaves the dialog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/team_rule.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "standin/zib/call_gate.h"

namespace kuvo::mac {
namespace ui_team_rule_standin_test {

// Three seats of two sources that can take any work, one that only reads,
// one that takes no hand-offs and one that is paused; a research rule.
constexpr std::string_view kWorld = R"({
  "team": {"preference": "balanced", "updatedAt": 1700, "guards": {},
           "fallback": {"write": ["a", "b"], "review": ["b"], "draft": []},
           "rules": [{"id": 5, "revision": 4, "kind": "research", "lane": "draft",
                      "seats": ["a", "b"], "origin": "user", "uses": 2, "updatedAt": 1}]},
  "ais": [{"id": "s1", "label": "Claude", "kind": "account", "models": [
             {"seat": "a", "source": "s1", "label": "Opus", "canWrite": true, "dispatchable": true},
             {"seat": "r", "source": "s1", "label": "Reader", "canWrite": false,
              "dispatchable": true},
             {"seat": "n", "source": "s1", "label": "Loner", "canWrite": true,
              "dispatchable": false},
             {"seat": "p", "source": "s1", "label": "Sleeper", "canWrite": true,
              "dispatchable": true, "paused": true}]},
          {"id": "s2", "label": "Codex", "kind": "account", "models": [
             {"seat": "b", "source": "s2", "label": "GPT", "canWrite": true, "dispatchable": true},
             {"seat": "c", "source": "s2", "label": "Mini", "canWrite": true,
              "dispatchable": true}]}]
})";

class TeamRuleDialog : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {700, 1000, 1};
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    ASSERT_TRUE(standin.engine->Data().Load(kWorld));
    // The snapshot is filled before a dialog opens, because newRuleForm copies its base rules from
    // it. Without a policy there the revision lookups would find nothing, so the next line stops
    // the test early.
    app->state->RefreshTeam(base::Background());
    ASSERT_NE(app->state->Snapshot().Team.Policy, nullptr);
    view = [this](const orvo::ui::Context& ctx) { app->teamRuleModal(ctx); };
  }
  // Replaces the whole form, so the request token, error and draft of an earlier opening are gone
  // as well.
  void openNew() {
    app->teamForm = newRuleForm(app->state->Snapshot().Team);
    frame();
  }
  void openEdit(const zibapi::TeamRule& rule) {
    app->teamForm = editRuleForm(rule);
    frame();
  }
  // Clicks the n-th node drawing text, lets the background work finish and
  // draws the result.
  void press(std::string_view text, size_t n = 0) {
    std::vector<orvo::ui::node*> found = all(text);
    ASSERT_GT(found.size(), n) << text;
    click(found[n]);
    joinTasks();
    frame();
  }
  // Looks through the page and then the overlay, so dialog and menu texts are found wherever they
  // are drawn. The walk hands out const nodes while click needs a mutable one, hence the cast.
  std::vector<orvo::ui::node*> all(std::string_view text) {
    std::vector<orvo::ui::node*> out;
    auto look = [&](const orvo::ui::node* m) {
      if (m->kind == orvo::ui::Kind::kText && m->text == text) {
        out.push_back(const_cast<orvo::ui::node*>(m));
      }
    };
    walk(top, look);
    if (rt->c.overlay != nullptr) walk(rt->c.overlay, look);
    return out;
  }
  bool shows(std::string_view text) { return !all(text).empty(); }
  // The text drawn right after text (a disabled menu entry's reason).
  std::string after(std::string_view text) {
    std::vector<std::string> t = texts();
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i] == text) return t[i + 1];
    }
    // Differs from the reasons the tests compare with, so a missing entry cannot pass for one that
    // shows its reason.
    return "<none>";
  }
  // The path must match in full: asking for /app/team/rules leaves out the calls to
  // /app/team/rules/draft and /app/team/rules/5. Bodies that do not parse are left out of the
  // count.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.method != method || c.path() != path) continue;
      base::Result<base::Json> body = base::ParseJSON(c.body);
      if (body) out.push_back(*body);
    }
    return out;
  }
  // Shares its id and revision with the stored rule but has a third seat, so there are enough rows
  // to reorder. A revision other than 4 makes the save stale.
  zibapi::TeamRule researchRule(int64_t revision = 4) {
    return {.ID = 5,
            .Revision = revision,
            .Kind = "research",
            .Lane = "draft",
            .Seats = std::vector<std::string>{"a", "b", "c"}};
  }

  // Buttons and messages are found by their English text, so the locale is fixed for the life of
  // the fixture.
  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
};

TEST_F(TeamRuleDialog, ADraftOpensTheCheckWithItsKindLaneAndSeats) {
  // The draft lists b before a, the reverse of the stored rule, so the seats checked below must
  // have come from the draft.
  ASSERT_TRUE(standin.engine->Data().Load(
      R"({"ruleDraft": {"kind": "research", "lane": "draft", "seats": ["b", "a"], "error": ""}})"));
  openNew();
  EXPECT_FALSE(shows("Save rule")) << "the first step asks for the sentence";
  app->teamForm.text = "Use free AI first for research";
  // Generate is disabled while the text is blank, so a frame has to draw the new sentence before
  // the press.
  frame();
  press("Generate draft");
  ASSERT_EQ(bodies("POST", "/app/team/rules/draft").size(), 1u);
  EXPECT_EQ(bodies("POST", "/app/team/rules/draft")[0].value("text", ""),
            "Use free AI first for research");
  const teamRuleForm& f = app->teamForm;
  EXPECT_TRUE(f.ready);
  EXPECT_FALSE(f.busy);
  EXPECT_EQ(f.kind, "research");
  EXPECT_EQ(f.lane, "draft");
  EXPECT_EQ(f.seats, (std::vector<std::string>{"b", "a"}));
  // The draft carries no revision. The 4 comes from the base rules copied by openNew, where rule 5
  // is research in the draft lane.
  EXPECT_EQ(f.revision, 4) << "a new rule of an existing kind and lane updates it";
  EXPECT_TRUE(shows("Save rule"));
  EXPECT_TRUE(shows("Drafting"));
}

TEST_F(TeamRuleDialog, AFailedDraftSaysSoAndStaysOnTheSentence) {
  // The error alone makes the draft a failure. The form is left before kind, lane and seats are
  // copied, and the dialog shows its own fixed message instead of the engine's word.
  ASSERT_TRUE(standin.engine->Data().Load(
      R"({"ruleDraft": {"kind": "", "lane": "", "seats": null, "error": "unclear"}})"));
  openNew();
  app->teamForm.text = "hmm";
  frame();
  press("Generate draft");
  EXPECT_FALSE(app->teamForm.ready);
  EXPECT_TRUE(shows("Couldn’t create a rule. Try rephrasing it."));
}

TEST_F(TeamRuleDialog, SavingANewRuleOfAnExistingKindExpectsThatRulesRevision) {
  openNew();
  teamRuleForm& f = app->teamForm;
  // Goes straight to the second step, as if a draft had been accepted.
  f.ready = true;
  // The spaces check the trimming twice: the lookup still has to match research, and the body has
  // to carry the kind without them.
  f.kind = "  research ";
  f.lane = "draft";
  f.seats = {"b"};
  frame();
  press("Save rule");
  std::vector<base::Json> sent = bodies("POST", "/app/team/rules");
  ASSERT_EQ(sent.size(), 1u);
  // The members go in name order.
  EXPECT_EQ(
      sent[0],
      base::Json(
          {{"expectedRevision", 4}, {"kind", "research"}, {"lane", "draft"}, {"seats", {"b"}}}));
  EXPECT_FALSE(app->teamForm.open);
  const zibapi::TeamRule saved = app->state->Snapshot().Team.Policy->Rules->at(0);
  EXPECT_EQ(saved.Revision, 5) << "the engine updated the rule";

  // The second round starts from the write lane that newRuleForm sets. Pressing Review changes the
  // lane, which looks the revision up again; the one stored rule is for drafting, so null is sent.
  openNew();
  app->teamForm.ready = true;
  app->teamForm.kind = "research";
  app->teamForm.seats = {"a"};
  frame();
  press("Review");
  press("Save rule");
  sent = bodies("POST", "/app/team/rules");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1]["expectedRevision"].is_null()) << "no review rule of that kind yet";
  EXPECT_EQ(sent[1].value("lane", ""), "review");
}

TEST_F(TeamRuleDialog, EditingSendsToTheRulesOwnPathWithItsRevision) {
  openEdit(researchRule());
  // No stored rule is called reading, so a lookup by kind would give null. Revision 4 still goes
  // out because ruleRevision leaves a form with an id alone.
  app->teamForm.kind = "reading";
  frame();
  press("Save rule");
  std::vector<base::Json> sent = bodies("POST", "/app/team/rules/5");
  ASSERT_EQ(sent.size(), 1u);
  // The default of 0 makes a missing or null revision fail here.
  EXPECT_EQ(sent[0].value("expectedRevision", int64_t{0}), 4);
  EXPECT_EQ(sent[0].value("kind", ""), "reading");
  EXPECT_FALSE(app->teamForm.open);
}

TEST_F(TeamRuleDialog, MoveUpAndRemoveReorderTheSeats) {
  openEdit(researchRule());
  ASSERT_EQ(all("Move up").size(), 3u);
  EXPECT_TRUE(all("Move up")[0]->IsDisabled()) << "the first choice cannot move up";
  EXPECT_FALSE(all("Move up")[1]->IsDisabled());
  // The third button has index 2, so b and c change places and the order becomes a, c, b. Removing
  // the first row then leaves c, b.
  press("Move up", 2);
  EXPECT_EQ(app->teamForm.seats, (std::vector<std::string>{"a", "c", "b"}));
  press("Remove", 0);
  EXPECT_EQ(app->teamForm.seats, (std::vector<std::string>{"c", "b"})) << "the next is first";
  EXPECT_TRUE(all("Move up")[0]->IsDisabled());
}

TEST_F(TeamRuleDialog, TheAddMenuSaysWhyAnAICannotJoinPerLane) {
  struct Case {
    std::string lane;
    std::string reader;  // the reason beside the AI that only reads; "" when offered
  };
  const std::vector<Case> cases = {{"write", "Can read but can’t make changes"}, {"review", ""}};
  for (const Case& c : cases) {
    zibapi::TeamRule rule = researchRule();
    rule.Lane = c.lane;
    // With a as the one seat, the others are left for the menu. Opus is then drawn once, in its
    // row; a second one would mean the menu offers a seat already chosen.
    rule.Seats = std::vector<std::string>{"a"};
    openEdit(rule);
    press("Add backup AI");
    EXPECT_EQ(all("Opus").size(), 1u) << c.lane << ": already in the order, not in the menu";
    // The reason is the same in both lanes, because ruleSeatOff tests for hand-offs before it
    // looks at the lane.
    EXPECT_EQ(after("Loner"), "Can’t take work from another AI") << c.lane;
    EXPECT_EQ(after("Sleeper"), "Paused or saving") << c.lane;
    if (c.reader.empty()) {
      EXPECT_NE(after("Reader"), "Can read but can’t make changes") << c.lane;
    } else {
      EXPECT_EQ(after("Reader"), c.reader) << c.lane;
    }
    press("Mini");
    EXPECT_EQ(app->teamForm.seats, (std::vector<std::string>{"a", "c"})) << c.lane;
    EXPECT_FALSE(app->modelMenus["team-rule-add"]) << c.lane << ": choosing closes the menu";
  }
}

TEST_F(TeamRuleDialog, ASeatWithoutAModelBlocksSavingAndIsNamed) {
  zibapi::TeamRule rule = researchRule();
  // No model in the world has the seat ghost, so ruleSeatsOff finds no binding and returns that
  // name. Removing row 1 leaves a, which can do the work, and Save opens up again.
  rule.Seats = std::vector<std::string>{"a", "ghost"};
  openEdit(rule);
  EXPECT_TRUE(shows("“ghost” can’t take this work. Remove it first."));
  ASSERT_FALSE(all("Save rule").empty());
  EXPECT_TRUE(all("Save rule")[0]->IsDisabled());
  press("Remove", 1);
  EXPECT_FALSE(all("Save rule")[0]->IsDisabled());
}

TEST_F(TeamRuleDialog, ADraftAnsweredAfterTheDialogWasReopenedIsIgnored) {
  standin::zib::CallGate gate;
  // Holds the draft's answer back until the gate opens, so the dialog can be reopened while the
  // request is still running.
  standin.engine->Script({.method = "POST", .path = "/app/team/rules/draft", .hold = gate.Hold()});
  openNew();
  app->teamForm.text = "research goes to Codex";
  frame();
  // A plain click, as press would join the background work and wait for an answer that the closed
  // gate is holding.
  click(all("Generate draft").front());
  gate.WaitArrived(1);
  frame();
  EXPECT_TRUE(app->teamForm.busy);
  // Closed through the form because Cancel is disabled while busy. The new form is open again, so
  // the token alone has to turn the late answer away.
  app->teamForm.open = false;
  openNew();
  gate.Open();
  joinTasks();
  frame();
  EXPECT_FALSE(app->teamForm.ready);
  EXPECT_FALSE(app->teamForm.busy);
  EXPECT_TRUE(app->teamForm.kind.empty());
  EXPECT_TRUE(shows("Generate draft"));
}

TEST_F(TeamRuleDialog, AStaleRevisionClosesTheDialogAndClearsIt) {
  // The stored rule is at revision 4, and editing keeps the 3 given here, so the engine refuses
  // the save as out of date.
  openEdit(researchRule(/*revision=*/3));
  // Editing never fills the sentence, so it is set here to show that the stale branch clears it.
  app->teamForm.text = "kept from the sentence";
  press("Save rule");
  const teamRuleForm& f = app->teamForm;
  EXPECT_FALSE(f.open);
  EXPECT_TRUE(f.text.empty());
  EXPECT_EQ(f.id, 0);
  EXPECT_FALSE(f.revision.has_value());
  EXPECT_EQ(app->state->Snapshot().Team.Error,
            "This was just changed elsewhere and has been refreshed. Check it before making "
            "changes.");
}

// Unlike a changed revision, these refusals leave the form's id and open flag as they were. The
// first case has status 409 too, which shows that the status alone does not close the dialog.
TEST_F(TeamRuleDialog, OtherRefusalsKeepItOpenWithTheError) {
  struct Case {
    int status;
    std::string code;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {409, "source-paused", "This source is paused. Resume it first."},
      {400, "seats", "Some AIs can’t handle this work. Remove them before saving."},
      {500, "boom", "Couldn’t save. Reconnect and try again."},
  };
  for (const Case& c : cases) {
    appstate::Refuse(*standin.engine, "POST", "/app/team/rules/5", c.status, c.code);
    // A new form for each case, so an error left by the case before cannot satisfy the checks.
    openEdit(researchRule());
    press("Save rule");
    EXPECT_TRUE(app->teamForm.open) << c.code;
    EXPECT_EQ(app->teamForm.id, 5) << c.code;
    EXPECT_EQ(app->teamForm.err, c.shown) << c.code;
    EXPECT_TRUE(shows(c.shown)) << c.code;
  }
}

}  // namespace ui_team_rule_standin_test
}  // namespace kuvo::mac
