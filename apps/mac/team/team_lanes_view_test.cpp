// The AI team's "How to assign work" and "Advanced" parts over the team the
// stand-in engine serves through the real state model: what shows for which
// team record, and what the engine receives when the user lets Kuvo choose.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"

namespace kuvo::mac {
namespace ui_team_lanes_view_test {

class TeamAdvancedView : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {700, 1400, 1};
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    // Takes a new snapshot for each frame, so a change made by a press shows in the frame after
    // it. The flag simple is read here too, which lets a test flip it and draw again without
    // serving anew.
    view = [this](const orvo::ui::Context& ctx) {
      const appstate::Snapshot snap = app->state->Snapshot();
      app->howToSplit(ctx, snap.Team, simple);
      if (!simple) app->teamAdvanced(ctx, snap.Team);
    };
  }
  // Serves team (the engine's JSON) and draws it with "Advanced" unfolded.
  void serve(const std::string& team) {
    // A failed ASSERT in these helpers leaves the helper, not the test, so a record that doesn't
    // load is followed by further failures in the test's own checks.
    ASSERT_TRUE(standin.engine->Data().Load(R"({"team": )" + team + "}"));
    app->state->RefreshTeam(base::Background());
    ASSERT_NE(app->state->Snapshot().Team.Policy, nullptr);
    // Unfolds the row directly. teamAdvanced draws nothing below its header while this is false.
    app->teamMore["advanced"] = true;
    frame();
  }
  // Compares whole texts, not parts of them: "Review: b" isn't found in "Review: b, 1 backup". The
  // absence checks depend on this as well.
  bool shows(std::string_view t) {
    for (const std::string& s : texts()) {
      if (s == t) return true;
    }
    return false;
  }
  // The order matters: the click may start a task that asks and sends, joinTasks waits for it, and
  // the last frame draws what came of it. Without that frame the texts would still be those from
  // before the click.
  void press(std::string_view text) {
    orvo::ui::node* n = textNode(text);
    ASSERT_NE(n, nullptr) << text;
    click(n);
    joinTasks();
    frame();
  }
  // Goes through the calls received since the fixture was made, not just since the last press, so
  // a test that presses twice has to count both. A body that isn't JSON is left out and shows up
  // as a wrong count.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.method != method || c.path() != path) continue;
      base::Result<base::Json> body = base::ParseJSON(c.body);
      if (body) out.push_back(*body);
    }
    return out;
  }

  bool simple = false;
  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
};

TEST_F(TeamAdvancedView, MyRulesFollowsTheDraftingSwitchAndTheRules) {
  const std::string rule =
      R"({"id": 2, "revision": 1, "kind": "tests", "lane": "review", "seats": ["b"], "uses": 3})";
  struct Case {
    std::string name;
    std::string team;
    bool section, habit, add, row;
  };
  // The four flags follow from two inputs. The section needs drafting or a rule, the hint needs
  // drafting and no rules, the button drafting alone and the row a rule. The first case leaves the
  // setting out and expects what on without rules would give.
  const std::vector<Case> cases = {
      {"no setting counts as on", R"({"updatedAt": 1})", true, true, true, false},
      {"off without rules", R"({"updatedAt": 1, "draftOn": false})", false, false, false, false},
      {"off with rules", R"({"updatedAt": 1, "draftOn": false, "rules": [)" + rule + "]}", true,
       false, false, true},
      {"on with rules", R"({"updatedAt": 1, "draftOn": true, "rules": [)" + rule + "]}", true,
       false, true, true},
  };
  for (const Case& c : cases) {
    serve(c.team);
    EXPECT_EQ(shows("My rules"), c.section) << c.name;
    EXPECT_EQ(shows("When you switch AIs on a task, Kuvo remembers and may ask to use that "
                    "choice again."),
              c.habit)
        << c.name;
    EXPECT_EQ(shows("＋ Add a rule in one sentence"), c.add) << c.name;
    // The uses count is drawn just in a rule's row, so it stands for the row being there.
    EXPECT_EQ(shows("Used 3 times"), c.row) << c.name;
  }
}

TEST_F(TeamAdvancedView, AddAndEditOpenTheRuleDialogAtTheirSteps) {
  serve(R"({"updatedAt": 1, "rules": [{"id": 2, "revision": 6, "kind": "tests",
            "lane": "review", "seats": ["b", "c"]}]})");
  press("＋ Add a rule in one sentence");
  EXPECT_TRUE(app->teamForm.open);
  // A new rule starts at the sentence step, not ready, with write as its lane and the one existing
  // rule kept as its base.
  EXPECT_FALSE(app->teamForm.ready);
  EXPECT_EQ(app->teamForm.lane, "write");
  ASSERT_EQ(app->teamForm.baseRules.size(), 1u);
  // Editing replaces the form that adding had opened. It starts ready with the rule's id, revision
  // and seats, and the base rules of the earlier form must be gone.
  press("Edit");
  EXPECT_TRUE(app->teamForm.ready);
  EXPECT_EQ(app->teamForm.id, 2);
  EXPECT_EQ(app->teamForm.revision, 6);
  EXPECT_EQ(app->teamForm.seats, (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(app->teamForm.baseRules.empty());
}

TEST_F(TeamAdvancedView, DeletingARuleExpectsItsRevision) {
  // Says yes just to the expected title and question, so wrong wording cancels the deletion and
  // fails the count of sent requests below.
  app->confirm = [](const std::string& title, const std::string& message, const std::string&,
                    const std::string&) {
    return title == "Delete rule" && message == "Delete “tests”?";
  };
  serve(R"({"updatedAt": 1, "rules": [{"id": 2, "revision": 6, "kind": "tests",
            "lane": "review", "seats": ["b"], "uses": 1}]})");
  EXPECT_TRUE(shows("Used 1 time"));
  press("Delete");
  const std::vector<base::Json> sent = bodies("DELETE", "/app/team/rules/2");
  ASSERT_EQ(sent.size(), 1u);
  // The team's updatedAt is 1 and the rule's revision 6, so sending the wrong one of the two would
  // be noticed.
  EXPECT_EQ(sent[0], base::Json({{"expectedRevision", 6}}));
  EXPECT_FALSE(shows("Used 1 time")) << "the engine removed it";
}

TEST_F(TeamAdvancedView, DefaultRolesFoldBackupsUntilShown) {
  serve(R"({"updatedAt": 1, "fallback": {"write": ["a", "b", "c"], "review": ["b"]}})");
  EXPECT_TRUE(shows("Default roles"));
  EXPECT_TRUE(shows("Coding: a, 2 backups"));
  EXPECT_TRUE(shows("Review: b"));
  // Write is the one lane with backups here, so the text is on a single button and the press can't
  // reach another lane's.
  press("Show all");
  EXPECT_FALSE(shows("Coding: a, 2 backups"));
  EXPECT_TRUE(shows("Collapse"));
  EXPECT_TRUE(app->teamMore["write"]);
}

TEST_F(TeamAdvancedView, FivePicksShowThreeAndTheRestOnRequest) {
  // Picks made by name are worth showing even without lanes, and then read as the title and its
  // separator alone, "T1：".
  std::string recent;
  for (int i = 1; i <= 5; ++i) {
    if (!recent.empty()) recent += ",";
    recent += R"({"taskId": )" + std::to_string(i) + R"(, "title": "T)" + std::to_string(i) +
              R"(", "pick": {"by": "named", "lanes": {}}})";
  }
  // A sixth pick, made with hand-offs off, is filtered out before the counting. If it were
  // counted, the button below would offer 3 more instead of 2.
  recent += R"(, {"taskId": 9, "title": "Quiet", "pick": {"by": "off", "lanes": {}}})";
  serve(R"({"updatedAt": 1, "recent": [)" + recent + "]}");
  EXPECT_TRUE(shows("T3："));
  EXPECT_FALSE(shows("T4："));
  EXPECT_FALSE(shows("Quiet："));
  press("Show 2 more tasks");
  EXPECT_TRUE(shows("T5："));
  EXPECT_TRUE(shows("Collapse"));
}

TEST_F(TeamAdvancedView, LetKuvoChooseSendsTheRemovalOnceConfirmed) {
  // The refusal has to come first. The engine's received calls add up over both rounds, so the
  // count is 0 after no and 1 after yes; the other way round the refusal would find the earlier
  // request.
  for (const bool yes : {false, true}) {
    std::vector<std::string> asked;
    // Holds a reference to asked, which ends with the round. The next round puts a new function in
    // place before it presses anything.
    app->confirm = [&asked, yes](const std::string& title, const std::string&, const std::string&,
                                 const std::string& button) {
      asked.push_back(title + " / " + button);
      return yes;
    };
    serve(R"({"updatedAt": 1700, "fallback": {"write": ["a"]}})");
    press("Let Kuvo choose");
    EXPECT_EQ(asked, (std::vector<std::string>{"Let Kuvo choose / Let Kuvo choose"}));
    const std::vector<base::Json> sent = bodies("POST", "/app/team/fallback");
    ASSERT_EQ(sent.size(), yes ? 1u : 0u) << "a cancelled question sends nothing";
    if (yes) {
      // The version sent is the one served, 1700, and remove arrives as a JSON boolean, not as
      // text.
      EXPECT_EQ(sent[0], base::Json({{"expectedUpdatedAt", 1700}, {"remove", true}}));
    }
  }
  EXPECT_FALSE(shows("Default roles")) << "the engine dropped the default order";
}

TEST_F(TeamAdvancedView, SimpleShowsThePreferenceAloneWithoutFixedNoteOrGuards) {
  const std::string team =
      R"({"updatedAt": 1, "preference": "quality", "fallback": {"write": ["a"]}})";
  // Set before serve, which draws a frame. The team has one lane with an order, so the note on
  // fixed lanes would appear if simple didn't hold it back.
  simple = true;
  serve(team);
  EXPECT_TRUE(shows("Choose the best AI for the job, even if it uses some quota."));
  EXPECT_FALSE(shows("Work with AIs assigned above follows those assignments."));
  EXPECT_FALSE(shows("Use trusted AIs for private work"));
  simple = false;
  // Draws the same team again with nothing served in between, so the texts that appear are due to
  // the flag alone.
  frame();
  EXPECT_TRUE(shows("Work with AIs assigned above follows those assignments."));
  EXPECT_TRUE(shows("Use trusted AIs for private work"));
}

}  // namespace ui_team_lanes_view_test
}  // namespace kuvo::mac
