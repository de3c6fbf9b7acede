// The task page's model chip and the team's rule offers: what a switch
// sends (and when it sends nothing), which seats a locked task may take,
// and the revision an accepted offer expects.

#include "apps/mac/task/task_team.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"

namespace kuvo::mac {
namespace {

// The name doubles as the label, and CanLead is set for each seat made here.
zibapi::Seat teamSeat(std::string name, std::string adapter) {
  return zibapi::Seat{.Name = name, .Label = name, .Adapter = std::move(adapter), .CanLead = true};
}

// The starting point the switch cases are measured against: seat a, Opus at effort high. Only the
// status varies.
zibapi::Task teamTask(std::string status) {
  zibapi::Task t;
  t.ID = 7;
  t.Status = std::move(status);
  t.Seat = "a";
  t.Model = "claude-opus-4-1";
  t.Effort = "high";
  return t;
}

class TeamChip : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    // Seats a and b differ in adapter, and only Claude models are filled in below. Haiku lacks
    // effort high, which the popover test depends on.
    snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::vector<zibapi::Seat>{
        teamSeat("a", "claude"), teamSeat("b", "codex"), teamSeat("z", "zoz")});
    snap.SeatModels.Claude = std::vector<zibapi::ModelOption>{
        {.ID = "claude-opus-4-1",
         .Label = "Opus",
         .Efforts = std::vector<std::string>{"low", "high"}},
        {.ID = "claude-haiku-4", .Label = "Haiku", .Efforts = std::vector<std::string>{"low"}}};
  }
  appstate::Snapshot snap;
};

// Calls switchTaskModel directly, without drawing. An empty model means none was picked; picking
// the task's own model counts as no change either.
TEST_F(TeamChip, SwitchesSendOnlyChanges) {
  struct switchCase {
    const char* name;
    std::string seat, effort, model;
    std::vector<std::string> paused;
    // Fields are joined by spaces, so a switch without a model ends in one: "switch 7 a low ".
    std::string want;  // the engine call, or empty for none
  };
  std::vector<switchCase> cases{
      {"the same effort on the same seat", "a", "high", "", {}, ""},
      {"the same model picked again", "a", "high", "claude-opus-4-1", {}, ""},
      {"another effort", "a", "low", "", {}, "switch 7 a low "},
      {"another model", "a", "low", "claude-haiku-4", {}, "switch 7 a low claude-haiku-4"},
      {"another seat", "b", "high", "", {}, "switch 7 b high "},
      {"a seat paused for the task", "b", "high", "", {"b"}, ""},
  };
  for (const switchCase& c : cases) {
    // Calls from the previous case would otherwise be counted in this one.
    engine->calls.clear();
    zibapi::Task task = teamTask("running");
    task.PausedAIs = c.paused;
    // Opened before each call, so the check below shows that the menu closes even when nothing is
    // sent.
    app->taskModelMenu = true;
    app->switchTaskModel(task, c.seat, c.effort, c.model, snap);
    EXPECT_FALSE(app->taskModelMenu) << c.name;
    std::vector<std::string> want;
    if (!c.want.empty()) want.push_back(c.want);
    EXPECT_EQ(engine->seen(), want) << c.name;
  }
}

// The arrow marks a chip that opens. The label is the same in all four states, so a waiting or
// closed task still shows its model and effort.
TEST_F(TeamChip, PlainChipUnlessRunningOrIdle) {
  for (const char* status : {"waiting", "closed", "running", "idle"}) {
    zibapi::Task task = teamTask(status);
    view = [&](const orvo::ui::Context& ctx) { app->taskModelChip(ctx, *snap.Seats, task, snap); };
    frame();
    bool opens = std::string(status) == "running" || std::string(status) == "idle";
    EXPECT_EQ(shows("⌄"), opens) << status;
    EXPECT_TRUE(shows("Opus 4.1 · high")) << status;
  }
}

TEST_F(TeamChip, PickingInThePopoverSendsTheSwitch) {
  zibapi::Task task = teamTask("idle");
  view = [&](const orvo::ui::Context& ctx) { app->taskModelChip(ctx, *snap.Seats, task, snap); };
  // Each press acts on what the last frame drew: one frame draws the chip, the next draws the
  // popover the press opened.
  frame();
  press("Opus 4.1 · high");
  frame();
  EXPECT_TRUE(shows("Switch AI")) << "a claude seat lists the other seats after its models";
  // Haiku lists only low. The task's high is not offered, the seat has no effort and the option no
  // default, so low is sent as the first listed effort.
  press("Haiku");
  frame();
  EXPECT_EQ(engine->seen(), std::vector<std::string>{"switch 7 a low claude-haiku-4"})
      << "the task's effort is not offered by Haiku, so its first effort is kept";
}

TEST(TeamRules, LockedLeadsEffortsAndOffers) {
  std::vector<zibapi::Seat> seats{teamSeat("a", "claude"), teamSeat("b", "codex"),
                                  teamSeat("c", "claude")};
  // Joins the one-letter names, so a single string checks both the members and their order.
  auto names = [](const std::vector<zibapi::Seat>& list) {
    std::string out;
    for (const zibapi::Seat& s : list) out += s.Name;
    return out;
  };
  EXPECT_EQ(names(lockedLead(seats, {"anthropic"}, std::nullopt, "a")), "a")
      << "without lock options only the current seat";
  zibapi::TaskLockOptions options{.Makers = std::vector<zibapi::TaskLockChoice>{
                                      {.Maker = "anthropic", .Lead = std::vector<std::string>{"c"}},
                                      {.Maker = "openai", .Lead = std::vector<std::string>{"b"}}}};
  // Seat a stays because it is current, although the anthropic choice lists only c.
  EXPECT_EQ(names(lockedLead(seats, {"anthropic"}, options, "a")), "ac");
  // The result follows the order of seats, not of makers: going maker by maker would give a, c, b.
  EXPECT_EQ(names(lockedLead(seats, {"anthropic", "openai"}, options, "a")), "abc");

  zibapi::ModelOption o{
      .ID = "m", .Efforts = std::vector<std::string>{"low", "high"}, .DefaultEffort = "low"};
  // The task's effort wins over the seat's when both are listed.
  EXPECT_EQ(pickEffort(o, "high", "low"), "high");
  EXPECT_EQ(pickEffort(o, "max", "high"), "high") << "the seat's effort next";
  // Neither max nor ultra is listed, so both are passed over.
  EXPECT_EQ(pickEffort(o, "max", "ultra"), "low") << "then the default";

  zibapi::RuleOffer offer{.Kind = "tests", .Lane = "write", .Seat = "b", .Label = "Codex"};
  zibapi::Team policy;
  policy.Rules =
      std::vector<zibapi::TeamRule>{{.ID = 1, .Revision = 3, .Kind = "tests", .Lane = "write"},
                                    {.ID = 2, .Revision = 9, .Kind = "tests", .Lane = "review"},
                                    {.ID = 4, .Revision = 5, .Kind = "tests", .Lane = "write"}};
  // Revisions 3 and 5 match kind and lane. Revision 9 is higher but belongs to the review lane, so
  // it does not count.
  EXPECT_EQ(offerRevision(&policy, offer), "5") << "the later of two matching rules";
  // No policy and a policy without a matching rule both give the JSON word null, not an empty
  // string.
  EXPECT_EQ(offerRevision(nullptr, offer), "null");
  offer.Kind = "docs";
  EXPECT_EQ(offerRevision(&policy, offer), "null");
}

TEST_F(TeamChip, RuleOfferAnswers) {
  zibapi::Task task = teamTask("idle");
  task.RuleOffer =
      zibapi::RuleOffer{.Kind = "tests", .Lane = "write", .Seat = "b", .Label = "Codex"};
  // The lambda holds task and snap by reference, so later changes to them appear at the next frame
  // without setting view again.
  view = [&](const orvo::ui::Context& ctx) { app->taskTeam(ctx, task, snap); };
  frame();
  // The write lane is worded as Coding in the question.
  ASSERT_TRUE(shows("Use Codex for Coding on “tests” work from now on?"));
  // snap has no policy yet, so there is no revision to expect and nothing may be posted.
  press("OK");
  frame();
  EXPECT_EQ(engine->count("POST"), 0) << "OK waits for the team's rules";
  press("None");
  frame();
  EXPECT_EQ(engine->count("POST /app/team/offers/dismiss taskId=7"), 1);
  EXPECT_FALSE(shows("OK")) << "an answered offer stays hidden";

  // With another seat this is a new offer, so the earlier answer no longer hides it and OK can be
  // pressed again.
  task.RuleOffer->Seat = "a";
  zibapi::Team policy;
  policy.Rules = std::vector<zibapi::TeamRule>{{.Revision = 3, .Kind = "tests", .Lane = "write"},
                                               {.Revision = 5, .Kind = "tests", .Lane = "write"}};
  // Now that the rules are present the same button posts, with revision 5 from the later of the
  // two matching rules.
  snap.Team.Policy = std::make_shared<const zibapi::Team>(policy);
  frame();
  press("OK");
  frame();
  EXPECT_EQ(engine->count("POST /app/team/offers/accept expectedRevision=5 taskId=7"), 1);

  task.RuleOffer.reset();
  // The stored answer is dropped while drawing, so a frame must run after the reset.
  frame();
  EXPECT_FALSE(app->taskRuleOffers.contains(7)) << "a dropped offer forgets the answer";
}

}  // namespace
}  // namespace kuvo::mac
