// The whole task page against the stand-in engine, through the real state
// model: the detail read from the engine becomes the header, the rows and
// the footer's composer, and the chips of the page reach the engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"
#include "base/json.h"

namespace kuvo::mac {
namespace {

// Each frame copies the state model's snapshot, fills in the seats, models and team policy itself,
// notes the row keys and then builds the page from that same copy. A test draws a frame, presses
// what it shows and reads the calls the engine received.
class TaskPageAgainstStandin : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    host.windowSize = {600, 900, 1};  // the header, the list and the composer
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    ASSERT_TRUE(standin.engine->Data().Load(R"({
      "tasks": [{"id": 7, "title": "Fix the build", "status": "idle", "seat": "a",
                 "effort": "high",
                 "ruleOffer": {"kind": "tests", "lane": "review", "seat": "b", "label": "Codex"}}],
      "timelines": {"7": [
        {"id": 1, "kind": "owner", "at": 1000, "text": "Make it pass", "status": "answered"},
        {"id": 2, "kind": "report", "at": 4000, "text": "Two ways. 需要老板决定。", "ref": "r2"}
      ]}})"));
    // The client and the engine's data are set before this, so opening task 7 has something to
    // read.
    app->sel = "task:7";
    app->state->OpenTask(app->context(), 7);
    view = [this](const orvo::ui::Context& ctx) {
      appstate::Snapshot snap = app->state->Snapshot();
      snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::vector<zibapi::Seat>{
          {.Name = "a", .Label = "Claude", .Adapter = "claude", .CanLead = true},
          {.Name = "b", .Label = "Codex", .Adapter = "codex", .CanLead = true}});
      snap.SeatModels.Claude = std::vector<zibapi::ModelOption>{
          {.ID = "claude-opus-4-1", .Label = "Opus", .Efforts = std::vector<std::string>{"high"}}};
      zibapi::Team policy;
      // Both rules match the offer's kind and lane and differ in id and revision, so the accept
      // test can tell which one the page picked.
      policy.Rules = std::vector<zibapi::TeamRule>{
          {.ID = 1, .Revision = 3, .Kind = "tests", .Lane = "review"},
          {.ID = 3, .Revision = 8, .Kind = "tests", .Lane = "review"}};
      snap.Team.Policy = std::make_shared<const zibapi::Team>(policy);
      // Cleared per frame, so the keys are those of the latest build alone.
      keys.clear();
      taskRows rows = app->taskPageRows(7, snap.Task, snap);
      for (size_t i = 0; i < rows.size(); i++) keys.push_back(rows.key(i));
      app->taskDetail(ctx, snap);
    };
  }
  // Gives the matching calls' bodies in the order received. A body that doesn't parse is left out,
  // so a count taken from the result covers parsed bodies only.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.method != method || c.path() != path) continue;
      base::Result<base::Json> body = base::ParseJSON(c.body);
      if (body) out.push_back(*body);
    }
    return out;
  }

  appstate::PairedStandin standin = appstate::StartPairedStandin();
  std::vector<std::string> keys;
};

TEST_F(TaskPageAgainstStandin, TheEnginesDetailBecomesThePage) {
  frame();
  EXPECT_TRUE(shows("Fix the build"));
  // An entry's key joins its time, kind and timeline index. The report at 4000 contains "需要老板决定",
  // the task is idle and nothing is queued, so a decide row follows under the report's time.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"entry:1000:owner:0", "entry:4000:report:1", "decide:4000"}));
  EXPECT_TRUE(shows("Do as suggested"));
  EXPECT_TRUE(shows("Send")) << "an idle task takes messages";
}

TEST_F(TaskPageAgainstStandin, TheFootersModelChipSwitchesTheAI) {
  frame();
  press("Claude · high");
  // The seat choices appear only in a frame built after the chip is pressed.
  frame();
  press("Codex");
  std::vector<base::Json> sent = bodies("PUT", "/api/tasks/7/seat");
  ASSERT_EQ(sent.size(), 1u);
  // The effort is the task's own "high", carried over to the new seat.
  EXPECT_EQ(sent[0], base::Json({{"seat", "b"}, {"effort", "high"}}));
}

TEST_F(TaskPageAgainstStandin, AcceptingTheHeadersRuleOfferSendsTheLaterRevision) {
  frame();
  press("OK");
  std::vector<base::Json> sent = bodies("POST", "/app/team/offers/accept");
  ASSERT_EQ(sent.size(), 1u);
  // Revision 8 belongs to rule 3, not to rule 1 at revision 3. A missing field reads as 0 and
  // fails the check.
  EXPECT_EQ(sent[0].value("expectedRevision", int64_t{0}), 8);
  EXPECT_EQ(sent[0].value("taskId", int64_t{0}), 7);
}

}  // namespace
}  // namespace kuvo::mac
