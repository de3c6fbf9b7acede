// The model chip and the rule offer against the stand-in engine: what the
// engine receives when the user switches the AI and accepts an offer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"
#include "base/json.h"

namespace kuvo::mac {
namespace {

class TeamAgainstStandin : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    ASSERT_TRUE(standin.engine->Data().Load(
        R"({"tasks": [{"id": 7, "title": "Fix", "status": "idle", "seat": "a"}]})"));
    // The snapshot and the local task are built by hand, not read from the engine, so ID 7 and
    // seat a must agree with the loaded JSON.
    snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::vector<zibapi::Seat>{
        {.Name = "a", .Label = "Claude", .Adapter = "claude", .CanLead = true},
        {.Name = "b", .Label = "Codex", .Adapter = "codex", .CanLead = true}});
    snap.SeatModels.Claude = std::vector<zibapi::ModelOption>{
        {.ID = "claude-opus-4-1", .Label = "Opus", .Efforts = std::vector<std::string>{"high"}}};
    task.ID = 7;
    task.Status = "idle";
    task.Seat = "a";
    task.Effort = "high";
  }
  // The bodies the engine received for method and path, as JSON objects.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    // Calls to another method or path are passed over, and a body that is not JSON is dropped. A
    // size of 1 therefore means one matching call with a readable body.
    std::vector<base::Json> out;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.method != method || c.path() != path) continue;
      base::Result<base::Json> body = base::ParseJSON(c.body);
      if (body) out.push_back(*body);
    }
    return out;
  }

  // Starts with the fixture object, before SetUp needs its credentials and engine.
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  appstate::Snapshot snap;
  zibapi::Task task;
};

TEST_F(TeamAgainstStandin, SwitchingTheAISendsTheSeatSwitch) {
  // The task has no model, so the chip shows the seat's label: Claude · high.
  view = [&](const orvo::ui::Context& ctx) { app->taskModelChip(ctx, *snap.Seats, task, snap); };
  frame();
  press("Claude · high");
  frame();
  press("Codex");
  // Effort high is the task's own, carried over to seat b.
  std::vector<base::Json> sent = bodies("PUT", "/api/tasks/7/seat");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], base::Json({{"seat", "b"}, {"effort", "high"}}))
      << "no model member when none was picked";
}

TEST_F(TeamAgainstStandin, AcceptingAnOfferSendsTheLaterRulesRevision) {
  task.RuleOffer =
      zibapi::RuleOffer{.Kind = "tests", .Lane = "review", .Seat = "b", .Label = "Codex"};
  zibapi::Team policy;
  // Rules 1 and 3 share the offer's kind and lane, rule 2 differs in kind. The last match wins, so
  // revision 8 is expected, not 3.
  policy.Rules =
      std::vector<zibapi::TeamRule>{{.ID = 1, .Revision = 3, .Kind = "tests", .Lane = "review"},
                                    {.ID = 2, .Revision = 4, .Kind = "docs", .Lane = "review"},
                                    {.ID = 3, .Revision = 8, .Kind = "tests", .Lane = "review"}};
  snap.Team.Policy = std::make_shared<const zibapi::Team>(policy);
  view = [&](const orvo::ui::Context& ctx) { app->taskTeam(ctx, task, snap); };
  frame();
  press("OK");
  std::vector<base::Json> sent = bodies("POST", "/app/team/offers/accept");
  ASSERT_EQ(sent.size(), 1u);
  // The default of 0 turns a missing member into a failed comparison.
  EXPECT_EQ(sent[0].value("expectedRevision", int64_t{0}), 8);
  EXPECT_EQ(sent[0].value("taskId", int64_t{0}), 7);
}

}  // namespace
}  // namespace kuvo::mac
