// Who does a new task: the seat rule, the model override and its effort,
// the seat file, and the chip's label.

#include "apps/mac/task/task_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

// name is copied into both Name and Label, not moved, because the second initializer still reads
// it after the first. The seat can lead unless a test clears CanLead, and without further
// arguments it has neither a model nor an effort of its own.
zibapi::Seat leadSeat(std::string name, std::string adapter = "claude",
                      std::optional<std::string> model = std::nullopt,
                      std::optional<std::string> effort = std::nullopt) {
  return zibapi::Seat{.Name = name,
                      .Label = name + " seat",
                      .Adapter = std::move(adapter),
                      .Model = std::move(model),
                      .Effort = std::move(effort),
                      .CanLead = true};
}

// Efforts is set even when the list is empty, so haiku below offers an empty list rather than no
// list at all.
zibapi::ModelOption option(std::string id, std::vector<std::string> efforts,
                           std::optional<std::string> byDefault = std::nullopt) {
  return zibapi::ModelOption{
      .ID = id, .Label = id + " label", .Efforts = std::move(efforts), .DefaultEffort = byDefault};
}

// Seats a (claude, opus/high), b (codex), c (cannot lead), d (claude with
// its own effort); Claude models opus, sonnet and haiku (no efforts).
appstate::Snapshot seatSnapshot() {
  appstate::Snapshot s;
  zibapi::Seat c = leadSeat("c");
  c.CanLead = false;
  // The order counts: a test below takes seat d as element 3 of seatList.
  s.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::vector<zibapi::Seat>{
      leadSeat("a", "claude", "claude-opus-4-1", "high"), leadSeat("b", "codex"), c,
      leadSeat("d", "claude", std::nullopt, "low")});
  // Opus has a default effort that is not its first, and sonnet has none. The two fallbacks of
  // effortFor therefore give different answers: medium for opus, low for sonnet.
  s.SeatModels.Claude = std::vector<zibapi::ModelOption>{
      option("claude-opus-4-1", {"low", "medium", "high"}, "medium"),
      option("claude-sonnet-4-5", {"low"}), option("claude-haiku-4", {})};
  s.SeatModels.Codex = std::vector<zibapi::ModelOption>{option("gpt-5", {"low", "high"})};
  // Seat b is the main one, so the Default choice resolves to a seat other than a, and an override
  // made for b applies to it.
  s.MainSeat = std::make_shared<const zibapi::MainSeat>(zibapi::MainSeat{.Seat = "b"});
  return s;
}

// Replaces the whole seat status and AI list, so that name is the one seat they mention. The two
// flags drive separate rules: disabled is read from the seat status, sourcePaused from the source
// of the AI model that names the seat. Both records are written even when both flags are false.
void pauseSeat(appstate::Snapshot& s, std::string name, bool disabled, bool sourcePaused) {
  zibapi::SeatStatusResponse status;
  status.Seats = std::vector<zibapi::SeatStatus>{{.Name = name, .Disabled = disabled}};
  s.SeatStatus = std::make_shared<const zibapi::SeatStatusResponse>(status);
  zibapi::AIs ais;
  ais.Sources = std::vector<zibapi::AISource>{
      {.Paused = sourcePaused, .Models = std::vector<zibapi::AIModel>{{.Seat = name}}}};
  s.Team.AIs = std::make_shared<const zibapi::AIs>(ais);
}

class SeatChoice : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
  }
  // A member is constructed before SetUp runs, so English is already in force when make() is
  // called.
  locales::ScopedLocale english{"en"};
};

// taskSeat reads app->newSeat against the snapshot and answers with an empty name, which is
// Default, when the choice can't be used.
TEST_F(SeatChoice, SeatRule) {
  struct seatCase {
    const char* name;
    std::string chosen;
    bool noSeats = false;
    bool disabled = false;
    bool sourcePaused = false;
    std::string want;
  };
  std::vector<seatCase> cases{
      {"Default stays Default", "", false, false, false, ""},
      {"unchecked while no seats were read", "zz", true, false, false, "zz"},
      {"an available lead seat", "a", false, false, false, "a"},
      {"disabled in the seat status", "a", false, true, false, ""},
      {"its AI source paused", "a", false, false, true, ""},
      {"a seat that cannot lead", "c", false, false, false, ""},
      {"a seat that is gone", "zz", false, false, false, ""},
  };
  for (const seatCase& c : cases) {
    // The empty snapshot stands for the time before the first read. No list exists to check the
    // choice against, so even the unknown zz is kept; the last case gives the same name with seats
    // present and gets Default.
    appstate::Snapshot s = c.noSeats ? appstate::Snapshot{} : seatSnapshot();
    if (c.disabled || c.sourcePaused) pauseSeat(s, c.chosen, c.disabled, c.sourcePaused);
    app->newSeat = c.chosen;
    EXPECT_EQ(app->taskSeat(s), c.want) << c.name;
  }
  // Here the status and the AI list exist but name only zz. The lookup for a finds no entry, which
  // must count as available and not as paused.
  appstate::Snapshot s = seatSnapshot();
  pauseSeat(s, "zz", false, false);
  app->newSeat = "a";
  EXPECT_EQ(app->taskSeat(s), "a") << "a seat no AI model names is not switched off";
}

// withTaskModel gives seat, model and effort together or leaves all three empty. An override equal
// to what the seat runs anyway gives three empty strings, even though seat a is chosen.
TEST_F(SeatChoice, ModelOverrideAndEffort) {
  struct modelCase {
    const char* name;
    std::string chosen;
    taskModelPick pick;
    bool mainPaused = false;
    std::string wantSeat, wantModel, wantEffort;
  };
  // For seat a, which runs opus at high, the effort "ultra" is not among low, medium and high, so
  // opus's default medium is taken; that differs from high, so the override stands. Sonnet has no
  // default, so an empty wish becomes its first effort, low. Haiku has no efforts while a has one,
  // so it isn't offered and the override is dropped.
  std::vector<modelCase> cases{
      {"another model, its first effort",
       "a",
       {"a", "claude-sonnet-4-5", ""},
       false,
       "a",
       "claude-sonnet-4-5",
       "low"},
      {"a model without efforts for a seat with one",
       "a",
       {"a", "claude-haiku-4", ""},
       false,
       "",
       "",
       ""},
      {"the seat's own model and effort", "a", {"a", "claude-opus-4-1", "high"}, false, "", "", ""},
      {"another effort",
       "a",
       {"a", "claude-opus-4-1", "low"},
       false,
       "a",
       "claude-opus-4-1",
       "low"},
      {"an effort the model lacks",
       "a",
       {"a", "claude-opus-4-1", "ultra"},
       false,
       "a",
       "claude-opus-4-1",
       "medium"},
      {"an override of another seat", "b", {"a", "claude-haiku-4", ""}, false, "", "", ""},
      {"a model no longer offered", "a", {"a", "gone", "high"}, false, "", "", ""},
      {"Default: the main seat's override",
       "",
       {"b", "gpt-5", "high"},
       false,
       "b",
       "gpt-5",
       "high"},
      {"Default with the main seat paused", "", {"b", "gpt-5", "high"}, true, "", "", ""},
  };
  for (const modelCase& c : cases) {
    appstate::Snapshot s = seatSnapshot();
    // Only the seat status marks b here. With the main seat off, an override made for it no longer
    // applies to Default.
    if (c.mainPaused) pauseSeat(s, "b", true, false);
    app->newSeat = c.chosen;
    app->newModel = c.pick;
    // A fresh request for each case, since withTaskModel also writes its three values into it;
    // fields left from the case before would hide a missing write.
    zibapi::CreateTaskRequest request{.Prompt = "p"};
    auto [seat, model, effort] = app->withTaskModel(request, s);
    EXPECT_EQ(seat, c.wantSeat) << c.name;
    EXPECT_EQ(model, c.wantModel) << c.name;
    EXPECT_EQ(effort, c.wantEffort) << c.name;
    EXPECT_EQ(request.Seat, c.wantSeat) << c.name;
    EXPECT_EQ(request.Model, c.wantModel) << c.name;
    EXPECT_EQ(request.Effort, c.wantEffort) << c.name;
  }
  // Seat d has an effort, low, but no model. Haiku drops out for its empty effort list, and the
  // other two keep the order of the list.
  appstate::Snapshot s = seatSnapshot();
  std::vector<std::string> ids;
  for (const zibapi::ModelOption& o : taskModelOptions(seatList(s)[3], s)) ids.push_back(o.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"claude-opus-4-1", "claude-sonnet-4-5"}))
      << "a seat with its own effort offers only models with efforts";
}

// The file holds up to four lines: the chosen seat, then the override's seat, model and effort.
TEST_F(SeatChoice, SeatFileRoundTrips) {
  struct fileCase {
    const char* text;
    std::string seat;
    taskModelPick pick;
  };
  // An empty model line drops the whole override, so the second case loses its seat and effort
  // lines as well. The last case shows that spaces and a carriage return around a name are cut and
  // that a missing fourth line reads as an empty effort.
  std::vector<fileCase> cases{
      {"claude\n", "claude", {}},
      {"claude\nclaude\n\nhigh\n", "claude", {}},
      {"\nb\ngpt-5\nhigh\n", "", {"b", "gpt-5", "high"}},
      {"  a  \r\na\nclaude-haiku-4\n", "a", {"a", "claude-haiku-4", ""}},
  };
  for (const fileCase& c : cases) {
    write(app->files.seat, c.text);
    // Every field starts with a value that no case expects, so one that loadSeat leaves untouched
    // makes the case fail.
    app->newSeat = "before";
    app->newModel = {"x", "y", "z"};
    app->loadSeat();
    EXPECT_EQ(app->newSeat, c.seat) << c.text;
    EXPECT_EQ(app->newModel.seat, c.pick.seat) << c.text;
    EXPECT_EQ(app->newModel.model, c.pick.model) << c.text;
    EXPECT_EQ(app->newModel.effort, c.pick.effort) << c.text;
  }
  app->saveSeat("", "", "", "");
  EXPECT_EQ(read(app->files.seat), "\n") << "Default is an empty first line, never a removal";
  // The arguments come in the order of the file's lines. With a model set, all four lines are
  // written, and the empty effort keeps its own line.
  app->saveSeat("a", "a", "claude-opus-4-1", "");
  EXPECT_EQ(read(app->files.seat), "a\na\nclaude-opus-4-1\n\n");
  // Cleared first, so that the "a" checked below can only come from the file.
  app->newSeat.clear();
  app->loadSeat();
  EXPECT_EQ(app->newSeat, "a");
  EXPECT_EQ(app->newModel.model, "claude-opus-4-1");
}

TEST(SeatModelOptions, PerSeatLocalAndAgentLists) {
  modelOptions claude = std::vector<zibapi::ModelOption>{option("claude-opus-4-1", {"high"})};
  modelOptions codex = std::vector<zibapi::ModelOption>{option("gpt-5", {"low"})};
  // The list for "own" is present but empty, which differs from a seat missing from the map: the
  // first answers the question, the second falls through to the adapter's list.
  std::optional<std::map<std::string, modelOptions>> perSeat =
      std::map<std::string, modelOptions>{{"own", std::vector<zibapi::ModelOption>{}}};
  // Puts each option into one string as id[label|number of efforts], so a single comparison covers
  // order, labels and counts. An option without an effort list prints 0.
  auto ids = [&](const zibapi::Seat& seat) {
    std::string out;
    for (const zibapi::ModelOption& o : seatModelOptions(claude, codex, perSeat, seat)) {
      out += o.ID + "[" + o.Label + "|" + std::to_string(o.Efforts ? o.Efforts->size() : 0) + "]";
    }
    return out;
  };
  EXPECT_EQ(ids(leadSeat("own", "claude", "m")), "") << "the per-seat list, even empty";
  // The adapter is neither claude nor codex, so the seat's own model is the one option, labelled
  // with its bare id. Without a model, as in the next check, the list is empty.
  EXPECT_EQ(ids(leadSeat("z", "zoz", "local-7b")), "local-7b[local-7b|0]");
  EXPECT_EQ(ids(leadSeat("z", "zoz")), "");
  EXPECT_EQ(ids(leadSeat("a", "claude", "claude-opus-4-1")),
            "claude-opus-4-1[claude-opus-4-1 label|1]");
  // A model of the seat that the list lacks goes in front, with a display label and the adapter's
  // general efforts. In the check before this one the list already had the model, so it appears
  // once and keeps the list's label and single effort.
  EXPECT_EQ(ids(leadSeat("a", "claude", "claude-sonnet-4-5")),
            "claude-sonnet-4-5[Sonnet 4.5|5]claude-opus-4-1[claude-opus-4-1 label|1]");
  EXPECT_EQ(ids(leadSeat("b", "codex", "gpt-5-codex")),
            "gpt-5-codex[GPT-5-Codex|6]gpt-5[gpt-5 label|1]")
      << "codex adds ultra";
}

class SeatChipView : public testing::viewFrames {
 protected:
  locales::ScopedLocale english{"en"};
};

TEST_F(SeatChipView, LabelFollowsTheChoice) {
  struct chipCase {
    const char* name;
    std::string chosen;
    taskModelPick pick;
    bool chosenOff = false;
    const char* want;
  };
  // A plain seat shows its label with its own effort, high. An override shows the model's display
  // form, not the option's label, and an override equal to the seat's own settings falls back to
  // the seat's label.
  std::vector<chipCase> cases{
      {"a chosen seat", "a", {}, false, "AI · a seat · high"},
      {"an override", "a", {"a", "claude-opus-4-1", "low"}, false, "AI · Opus 4.1 · low"},
      {"the seat's own model picked",
       "a",
       {"a", "claude-opus-4-1", "high"},
       false,
       "AI · a seat · high"},
      {"the chosen seat switched off", "a", {}, true, "AI · Default"},
  };
  for (const chipCase& c : cases) {
    appstate::Snapshot s = seatSnapshot();
    if (c.chosenOff) pauseSeat(s, "a", true, false);
    app->newSeat = c.chosen;
    app->newModel = c.pick;
    // The view refers to this round's snapshot, so frame() has to build it before the round ends.
    view = [&](const orvo::ui::Context& ctx) { app->seatChip(ctx, leadSeats(seatList(s)), s); };
    frame();
    std::vector<std::string> shown = texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.want), shown.end()) << c.name;
  }
}

}  // namespace
}  // namespace kuvo::mac
