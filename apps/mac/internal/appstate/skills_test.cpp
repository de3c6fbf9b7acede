// The skills view: reads, the one-change rule, plans and their codes, on a
// scripted engine.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"

namespace kuvo::appstate {
namespace skills_test {

using Calls = std::vector<std::string>;

// An error that carries an engine answer. SkillErrorCode looks at its code, whereas an error from
// base::Error::New has no answer behind it and counts as a transport failure.
base::Error engineRefusal(int status, std::string code) {
  return zibapi::NewEngineError(zibapi::Error{.Status = status, .Code = std::move(code)});
}

// Installed is optional, so it is set to an empty vector before anything is added. listOf(true,
// {}) therefore gives a list that is present and empty, not an absent one.
zibapi::SkillsResponse listOf(bool managed, std::vector<std::string> names) {
  zibapi::SkillsResponse list{.Managed = managed,
                              .Installed = std::vector<zibapi::InstalledSkill>()};
  for (std::string& name : names)
    list.Installed->push_back({.Name = std::move(name), .Enabled = true});
  return list;
}

// Gives an empty vector for three different states: no list read yet, a list without Installed,
// and an empty Installed. A test that must tell them apart has to look at view().List itself.
std::vector<std::string> namesOf(const SkillsView& view) {
  std::vector<std::string> out;
  if (view.List == nullptr || !view.List->Installed) return out;
  for (const zibapi::InstalledSkill& skill : *view.List->Installed) out.push_back(skill.Name);
  return out;
}

// What confirm holds decides the plan's path through State: with items the plan waits in the view
// for ApplySkill, with none PlanSkill applies it in the same call.
zibapi::SkillPlan planOf(std::string id, std::vector<std::string> confirm) {
  return {.ID = std::move(id), .Name = "lint", .Confirm = std::move(confirm)};
}

// A state over a scripted engine that offers the skills calls, not started:
// the test drives each operation itself. The engine's list is `engineList`.
class SkillsFixture : public ::testing::Test {
 protected:
  // Runs before each test, and the table tests call it again for every case to get a fresh State.
  // The engine and its call log live on through such a repeat, and so does a Plan script, which is
  // not set here. Tests therefore compare the log with a count taken earlier, not with zero.
  void SetUp() override {
    engine_->OffersSkills = true;
    skills().ListRead = [this](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
      // The lock is needed because a read can run on another thread than the test's, as after
      // HandleFrame.
      std::lock_guard lock(mu_);
      return engineList_;
    };
    // This copies the function as it is now. A test that later replaces ListRead leaves
    // CatalogRead answering from engineList_, and the other way round.
    skills().CatalogRead = skills().ListRead;
    skills().Apply = [](const base::Context&, std::string_view id) -> base::Result<std::string> {
      return std::string(id);
    };
    skills().Switch = [](const base::Context&, std::string_view, bool) -> base::Result<void> {
      return base::Ok();
    };
    skills().Remove = [](const base::Context&, std::string_view) -> base::Result<void> {
      return base::Ok();
    };
    Deps deps = EngineDeps(store_, engine_, clock_);
    deps.OnChange = [this] { ++changes_; };
    state_ = std::make_unique<State>(std::move(deps));
    // Start is not called in these tests, so the engine is put in place directly; no loop runs
    // that would add reads of its own to the call log.
    StateTestAccess::SetAPI(*state_, engine_);
  }
  // The State must go before the members its callbacks use. mu_, engineList_ and changes_ are
  // declared after state_, so plain member destruction would end them while the State still
  // existed.
  void TearDown() override { state_.reset(); }

  ScriptedSkills& skills() { return engine_->SkillCalls; }
  State& state() { return *state_; }
  SkillsView view() { return state_->Snapshot().Skills; }
  void setEngineList(zibapi::SkillsResponse list) {
    std::lock_guard lock(mu_);
    engineList_ = std::move(list);
  }
  // Reads a managed list with one skill and forgets that call.
  void readManaged() {
    setEngineList(listOf(true, {"lint"}));
    state().RefreshSkills(base::Background());
    ASSERT_EQ(namesOf(view()), std::vector<std::string>{"lint"});
    // The log's length, not zero, marks the start: in a table test the second case already finds
    // the first case's calls in the same log.
    called_ = skills().Calls().size();
  }
  // The calls since readManaged.
  Calls newCalls() {
    // Calls() returns a copy, so it is taken once. Iterators from two separate calls would belong
    // to different vectors and could not form a range.
    Calls all = skills().Calls();
    return Calls(all.begin() + static_cast<std::ptrdiff_t>(called_), all.end());
  }

  base::FakeClock clock_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  // Built from clock_, which must stay declared above it so that it is constructed first and
  // destroyed last.
  std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>(clock_);
  std::unique_ptr<State> state_;
  std::mutex mu_;
  zibapi::SkillsResponse engineList_;
  size_t called_ = 0;
  std::atomic<int> changes_{0};
};

// The rows up to the loop cover the folding: no error is empty, a failure without an engine answer
// is "network", and an engine code outside the known set is "failed". The match is exact, so
// "Busy" is not "busy".
TEST(SkillErrorCode, KnownCodesStayAndTheRestFold) {
  struct Case {
    std::string name;
    base::Error err;
    std::string want;
  };
  std::vector<Case> cases = {
      {"none", base::Error(), ""},
      {"transport", base::Error::New("dial tcp: refused"), "network"},
      {"cancelled", base::Wrap(base::ErrCanceled(), "skills"), "network"},
      {"unlisted code", engineRefusal(409, "stale"), "failed"},
      {"no code", engineRefusal(500, ""), "failed"},
      {"a code differing in case", engineRefusal(400, "Busy"), "failed"},
  };
  // These codes come back unchanged. "network" is among them, so an engine refusal with that code
  // and a plain transport failure look the same to the page.
  for (const char* code :
       {"busy", "blocked", "invalid", "network", "conflict", "rollback", "signature", "too-large",
        "unmanaged", "integrity", "plan-gone", "local-only", "unsafe-path", "incompatible",
        "needs-confirm", "unknown-skill"}) {
    cases.push_back({code, engineRefusal(400, code), code});
  }
  for (const Case& c : cases) EXPECT_EQ(SkillErrorCode(c.err), c.want) << c.name;
}

// Changes report through Error and reads through ReadError. Each case drives the three changes and
// a catalog read with the same failure and expects the same code in both fields.
TEST_F(SkillsFixture, EveryChangeAndReadKeepsItsFailureCode) {
  struct Case {
    std::string name;
    base::Error err;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"signature", engineRefusal(422, "signature"), "signature"},
      {"unknown-skill", engineRefusal(404, "unknown-skill"), "unknown-skill"},
      {"unlisted", engineRefusal(500, "boom"), "failed"},
      {"transport", base::Error::New("connection reset"), "network"},
  };
  // Without a managed list the changes would be refused before reaching the engine, and the
  // scripted failures below would never be seen.
  readManaged();
  for (const Case& c : cases) {
    skills().Switch = [&](const base::Context&, std::string_view, bool) -> base::Result<void> {
      return base::Fail(c.err);
    };
    skills().Remove = [&](const base::Context&, std::string_view) -> base::Result<void> {
      return base::Fail(c.err);
    };
    skills().Plan = [&](const base::Context&,
                        const zibapi::SkillPlanRequest&) -> base::Result<zibapi::SkillPlan> {
      return base::Fail(c.err);
    };
    // Counted anew for each case because the log keeps growing. In the first case it is 1, the
    // list read of readManaged, and 4 after the switch, remove and plan; the catalog read then
    // makes it 5 for the second case.
    const size_t before = skills().Calls().size();
    state().SetSkillEnabled(base::Background(), "lint", false);
    EXPECT_EQ(view().Error, c.want) << "switch " << c.name;
    state().RemoveSkill(base::Background(), "lint");
    EXPECT_EQ(view().Error, c.want) << "remove " << c.name;
    state().PlanSkill(base::Background(), zibapi::SkillSource{.Store = "lint"}, "");
    EXPECT_EQ(view().Error, c.want) << "plan " << c.name;
    // A failed change reads nothing again.
    EXPECT_EQ(skills().Calls().size(), before + 3) << c.name;
    EXPECT_FALSE(view().Busy);

    skills().CatalogRead = [&](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
      return base::Fail(c.err);
    };
    state().RefreshSkillCatalog(base::Background());
    EXPECT_EQ(view().ReadError, c.want) << "read " << c.name;
    // A failed read only sets the code; the list from readManaged stays on show.
    EXPECT_EQ(namesOf(view()), std::vector<std::string>{"lint"}) << "kept list " << c.name;
  }
  // A success empties both codes.
  skills().Switch = [](const base::Context&, std::string_view, bool) -> base::Result<void> {
    return base::Ok();
  };
  // Both codes are "network" here, left by the transport case. The switch itself empties Error,
  // and the list read that follows it, still answered by SetUp's ListRead, empties ReadError.
  state().SetSkillEnabled(base::Background(), "lint", true);
  EXPECT_EQ(view().Error, "");
  EXPECT_EQ(view().ReadError, "");
}

// Covers a good catalog read followed by a failed list read: the second must leave the first one's
// list in place.
TEST_F(SkillsFixture, ReadsShowLoadingAndKeepTheOldListOnFailure) {
  setEngineList(listOf(true, {"lint", "docs"}));
  bool loadingSeen = false;
  skills().CatalogRead = [&](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
    // Loading is true only while the read runs, so it has to be sampled from inside the scripted
    // call; after RefreshSkillCatalog returns it is too late.
    loadingSeen = view().Loading;
    return listOf(true, {"fresh"});
  };
  state().RefreshSkillCatalog(base::Background());
  EXPECT_TRUE(loadingSeen);
  EXPECT_EQ(namesOf(view()), std::vector<std::string>{"fresh"});
  // The catalog's own answer becomes the list. A second read would show up here as "list", and
  // would have brought lint and docs instead of fresh.
  EXPECT_EQ(skills().Calls(), (Calls{"catalog"}));

  skills().ListRead = [](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
    return base::Fail(base::Error::New("connection refused"));
  };
  state().RefreshSkills(base::Background());
  SkillsView s = view();
  EXPECT_EQ(s.ReadError, "network");
  EXPECT_EQ(namesOf(s), std::vector<std::string>{"fresh"});
  EXPECT_FALSE(s.Loading);
}

TEST_F(SkillsFixture, AReadWhoseContextEndsStoresNothingButStopsLoading) {
  readManaged();
  skills().ListRead = [](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
    return base::Fail(base::Error::New("connection refused"));
  };
  // Leaves a code in ReadError first, so that the checks at the end can tell a field left alone
  // from one that was emptied.
  state().RefreshSkills(base::Background());
  ASSERT_EQ(view().ReadError, "network");

  auto [ctx, cancel] = base::WithCancel(base::Background());
  skills().ListRead = [&](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
    // Cancelling inside the call makes the read succeed after its context has ended. The answer
    // must then be thrown away: neither the name "late" nor an emptied ReadError may appear, while
    // Loading still has to go back to false.
    cancel();
    return listOf(true, {"late"});
  };
  state().RefreshSkills(ctx);
  SkillsView s = view();
  EXPECT_EQ(namesOf(s), std::vector<std::string>{"lint"});
  EXPECT_EQ(s.ReadError, "network");
  EXPECT_FALSE(s.Loading);
}

// Three ways for the skills not to be manageable: the state has read no list, the list says
// unmanaged, or the engine offers no skills calls although a managed list was read earlier. All
// four changes must then end without a call and without a trace in the view.
TEST_F(SkillsFixture, ChangesAreRefusedUnlessTheEngineManagesTheSkills) {
  struct Case {
    std::string name;
    std::function<void()> before;  // what the state has read
  };
  const std::vector<Case> cases = {
      {"no list yet", [] {}},
      {"unmanaged",
       [&] {
         setEngineList(listOf(false, {"lint"}));
         state().RefreshSkills(base::Background());
       }},
      {"no skills calls",
       [&] {
         readManaged();
         engine_->OffersSkills = false;
       }},
  };
  // The script would succeed with nothing to confirm, so a plan that slipped past the refusal
  // would show up as extra calls in the log.
  skills().Plan = [](const base::Context&,
                     const zibapi::SkillPlanRequest&) -> base::Result<zibapi::SkillPlan> {
    return planOf("plan-1", {});
  };
  for (const Case& c : cases) {
    // A fresh State per case, or the list read in one case would still be there in the next. The
    // steps in the table look up state() when they run, so they act on the new one.
    SetUp();
    c.before();
    // Taken after the case's own setup, whose reads are in the log too.
    const size_t calls = skills().Calls().size();
    const SkillsView was = view();
    state().PlanSkill(base::Background(), zibapi::SkillSource{.Store = "lint"}, "");
    state().ApplySkill(base::Background(), "plan-1");
    state().SetSkillEnabled(base::Background(), "lint", false);
    state().RemoveSkill(base::Background(), "lint");
    EXPECT_EQ(skills().Calls().size(), calls) << c.name;
    const SkillsView now = view();
    EXPECT_FALSE(now.Busy) << c.name;
    // A refusal sets no code of its own. In particular ApplySkill must not report "plan-gone"
    // here, although no plan is waiting.
    EXPECT_EQ(now.Error, was.Error) << c.name;
    EXPECT_FALSE(now.Plan.has_value()) << c.name;
  }
}

// Follows one State through a wrong id, the right id and a cancelled plan. The scripted ids count
// up with each preview, plan-1 to plan-3, so every ApplySkill below can be matched to one preview.
TEST_F(SkillsFixture, APlanWithItemsToConfirmWaitsForItsOwnID) {
  readManaged();
  int plans = 0;
  skills().Plan = [&](const base::Context&,
                      const zibapi::SkillPlanRequest&) -> base::Result<zibapi::SkillPlan> {
    return planOf("plan-" + std::to_string(++plans), {"scripts", "network"});
  };
  state().PlanSkill(base::Background(), zibapi::SkillSource{.Github = "github.com/a/b"}, "");
  ASSERT_TRUE(view().Plan.has_value());
  EXPECT_EQ(view().Plan->ID, "plan-1");

  // Another plan's id: nothing is installed and the waiting plan is gone.
  state().ApplySkill(base::Background(), "plan-0");
  SkillsView s = view();
  EXPECT_EQ(s.Error, "plan-gone");
  EXPECT_FALSE(s.Plan.has_value());
  // Even the id that was right a moment ago is refused now, because the mismatch above dropped the
  // plan.
  state().ApplySkill(base::Background(), "plan-1");
  EXPECT_EQ(view().Error, "plan-gone");

  // The right id sends the plan's confirmations and reads the list again.
  state().PlanSkill(base::Background(), std::nullopt, "lint");
  // The engine's list changes before the install, so seeing docs afterwards proves that the list
  // was read again.
  setEngineList(listOf(true, {"lint", "docs"}));
  state().ApplySkill(base::Background(), "plan-2");
  s = view();
  EXPECT_EQ(s.Error, "");
  EXPECT_FALSE(s.Plan.has_value());
  EXPECT_EQ(namesOf(s), (std::vector<std::string>{"lint", "docs"}));
  // The two refused applies are absent, since they never reached the engine. In the second entry
  // "-" stands for a request without a source, as an update names only the installed skill.
  EXPECT_EQ(newCalls(), (Calls{"plan github.com/a/b update=", "plan - update=lint",
                               "apply plan-2 [scripts,network]", "list"}));

  // A cancelled plan cannot be applied.
  state().PlanSkill(base::Background(), zibapi::SkillSource{.Store = "docs"}, "");
  // Taken after PlanSkill has returned, so the only notification counted from here on is the one
  // from the cancel.
  int before = changes_;
  state().CancelSkillPlan();
  EXPECT_FALSE(view().Plan.has_value());
  EXPECT_EQ(changes_, before + 1);
  // The main view cancels every frame while the settings are closed: with no
  // plan left that must not ask for another frame.
  state().CancelSkillPlan();
  EXPECT_EQ(changes_, before + 1);
  // This is the id of the cancelled plan itself, so only the cancel can be the reason for the
  // refusal.
  state().ApplySkill(base::Background(), "plan-3");
  EXPECT_EQ(view().Error, "plan-gone");
}

// A confirm list that is absent counts the same as an empty one: one PlanSkill call plans, applies
// and reads the list. If the install is refused, the list read is left out and the engine's code
// is kept.
TEST_F(SkillsFixture, APlanWithNothingToConfirmInstallsAtOnce) {
  struct Case {
    std::string name;
    std::optional<std::vector<std::string>> confirm;
    base::Error applyErr;
    Calls want;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty list",
       std::vector<std::string>(),
       {},
       {"plan lint update=", "apply p []", "list"},
       ""},
      {"no list", std::nullopt, {}, {"plan lint update=", "apply p []", "list"}, ""},
      {"refused install",
       std::vector<std::string>(),
       engineRefusal(409, "needs-confirm"),
       {"plan lint update=", "apply p []"},
       "needs-confirm"},
  };
  for (const Case& c : cases) {
    SetUp();
    readManaged();
    skills().Plan = [&](const base::Context&,
                        const zibapi::SkillPlanRequest&) -> base::Result<zibapi::SkillPlan> {
      return zibapi::SkillPlan{.ID = "p", .Confirm = c.confirm};
    };
    skills().Apply = [&](const base::Context&, std::string_view) -> base::Result<std::string> {
      // A default base::Error tests false, so the cases with {} let the install succeed.
      if (c.applyErr) return base::Fail(c.applyErr);
      return std::string("lint");
    };
    state().PlanSkill(base::Background(), zibapi::SkillSource{.Store = "lint"}, "");
    const SkillsView s = view();
    EXPECT_EQ(newCalls(), c.want) << c.name;
    EXPECT_FALSE(s.Plan.has_value()) << c.name;
    EXPECT_EQ(s.Error, c.error) << c.name;
    EXPECT_FALSE(s.Busy) << c.name;
  }
}

// The old plan must be gone while the new preview is still running, and must not come back when
// that preview fails.
TEST_F(SkillsFixture, ANewPreviewDropsTheWaitingPlanFirst) {
  readManaged();
  skills().Plan = [](const base::Context&,
                     const zibapi::SkillPlanRequest&) -> base::Result<zibapi::SkillPlan> {
    return planOf("plan-1", {"scripts"});
  };
  state().PlanSkill(base::Background(), zibapi::SkillSource{.Store = "lint"}, "");
  ASSERT_TRUE(view().Plan.has_value());

  std::optional<SkillsView> during;
  skills().Plan = [&](const base::Context&,
                      const zibapi::SkillPlanRequest&) -> base::Result<zibapi::SkillPlan> {
    // Copies the view from inside the second preview, the only moment when Busy is set and the
    // outcome is still open. The optional also shows whether the script ran at all.
    during = view();
    return base::Fail(engineRefusal(502, "network"));
  };
  state().PlanSkill(base::Background(), zibapi::SkillSource{.Path = "/tmp/docs"}, "");
  ASSERT_TRUE(during.has_value());
  EXPECT_FALSE(during->Plan.has_value());
  EXPECT_TRUE(during->Busy);
  EXPECT_FALSE(view().Plan.has_value());
  EXPECT_EQ(view().Error, "network");
}

// One thread is held inside the switch call while the test's thread tries further changes. They
// must return at once, send nothing and leave no code, and nothing may run later when the first
// one ends.
TEST_F(SkillsFixture, AChangeWhileAnotherRunsIsDroppedNotQueued) {
  readManaged();
  std::promise<void> arrived;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  skills().Switch = [&](const base::Context&, std::string_view, bool) -> base::Result<void> {
    // A promise can be set only once, so a second switch reaching this script would throw instead
    // of passing unnoticed.
    arrived.set_value();
    released.wait();
    return base::Fail(engineRefusal(409, "conflict"));
  };
  std::thread first([&] { state().SetSkillEnabled(base::Background(), "lint", false); });
  // Waits until the switch is inside the engine call. Without this the checks below could run
  // before the thread had started its change.
  arrived.get_future().wait();
  EXPECT_TRUE(view().Busy);
  state().RemoveSkill(base::Background(), "lint");
  state().PlanSkill(base::Background(), zibapi::SkillSource{.Store = "x"}, "");
  // Reads are not changes: one goes through while the change runs.
  state().RefreshSkills(base::Background());
  // The dropped changes wrote no code, and the running one has not failed yet.
  EXPECT_EQ(view().Error, "");
  // Must come before join: the thread stays blocked in the script until this value is set.
  release.set_value();
  first.join();
  // The one "list" is the RefreshSkills above. The switch fails with "conflict" and so causes no
  // read of its own.
  EXPECT_EQ(newCalls(), (Calls{"set lint off", "list"}));
  EXPECT_FALSE(view().Busy);
  EXPECT_EQ(view().Error, "conflict");
}

TEST_F(SkillsFixture, ASuccessfulChangeReadsTheListBeforeItEnds) {
  readManaged();
  setEngineList(listOf(true, {}));
  // Left empty if the read never happens, which the comparison below tells apart from a read that
  // found Busy false.
  std::optional<bool> busyAtRead;
  skills().ListRead = [&](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
    // The change stays busy through its list read, so no new change is let in while the list on
    // show still has the removed skill.
    busyAtRead = view().Busy;
    return listOf(true, {});
  };
  state().RemoveSkill(base::Background(), "lint");
  EXPECT_EQ(newCalls(), (Calls{"remove lint", "list"}));
  EXPECT_EQ(busyAtRead, std::optional<bool>(true));
  EXPECT_TRUE(namesOf(view()).empty());
  EXPECT_FALSE(view().Busy);
}

TEST_F(SkillsFixture, TheSettingsRevisionReadsTheListAgainAndUnpairingKeepsIt) {
  readManaged();
  setEngineList(listOf(true, {"lint", "docs"}));
  // The read this frame causes runs in the background, so WaitIdle has to come before the log and
  // the view are checked.
  state().HandleFrame(base::Background(), "settings", R"({"rev":7})");
  StateTestAccess::WaitIdle(state());
  EXPECT_EQ(newCalls(), (Calls{"list"}));
  EXPECT_EQ(namesOf(view()), (std::vector<std::string>{"lint", "docs"}));
  // The same revision reads nothing.
  state().HandleFrame(base::Background(), "settings", R"({"rev":7})");
  StateTestAccess::WaitIdle(state());
  EXPECT_EQ(newCalls().size(), 1u);

  // Unpairing leaves the last list in the view, with its managed flag, instead of going back to
  // null.
  ASSERT_TRUE(state().Unpair().has_value());
  EXPECT_EQ(namesOf(view()), (std::vector<std::string>{"lint", "docs"}));
  EXPECT_TRUE(view().List->Managed);
}

// Here Start is used, unlike in the fixture, to show that connecting reads the list by itself and
// does not ask for a catalog refresh.
TEST(SkillsOnConnection, TheFirstReadsIncludeTheListWithoutRefresh) {
  base::FakeClock clock;
  auto store = std::make_shared<MemoryStore>();
  auto engine = std::make_shared<ScriptedEngine>(clock);
  engine->OffersSkills = true;
  engine->SkillCalls.ListRead = [](const base::Context&) -> base::Result<zibapi::SkillsResponse> {
    return listOf(true, {"lint"});
  };
  engine->ScriptMe({zibapi::MeResponse{.DeviceID = "dev-1", .Status = "active"}});
  // Declared before the State so that it outlives it, since the State holds its hook.
  ChangeWaiter waiter;
  Deps deps = EngineDeps(store, engine, clock);
  deps.OnChange = waiter.Hook();
  State state(deps);
  state.Start(base::Background());
  EXPECT_TRUE(waiter.WaitFor(state, [](const Snapshot& s) { return s.Skills.List != nullptr; }));
  EXPECT_EQ(engine->SkillCalls.Calls(), (Calls{"list"}));
}

// The same operations through the engine client against the stand-in engine.
class SkillsOverStandin : public StandinFixture {
 protected:
  // Pairs each name with its enabled flag in the engine's order, so one comparison covers
  // installs, removals and switches.
  std::vector<std::pair<std::string, bool>> installedNow() {
    std::vector<std::pair<std::string, bool>> out;
    const SkillsView s = state().Snapshot().Skills;
    if (s.List == nullptr || !s.List->Installed) return out;
    for (const zibapi::InstalledSkill& skill : *s.List->Installed) {
      out.emplace_back(skill.Name, skill.Enabled);
    }
    return out;
  }
  // Counts only the four changing calls. The catalog refresh is also a POST under the same path,
  // but it is a read and is left out.
  int skillChanges() {
    int n = 0;
    for (const char* verb : {"plan", "apply", "set", "remove"}) {
      n += CallsTo(engine(), "POST", std::string("/api/skills/") + verb);
    }
    return n;
  }
};

TEST_F(SkillsOverStandin, PlanConfirmSwitchAndRemove) {
  using Installed = std::vector<std::pair<std::string, bool>>;
  // The three skills differ in what matters below: old is installed but withdrawn and blocked,
  // lint uses a script and so needs confirming, and docs needs nothing.
  Load(R"({"skills":{"managed":true,
    "installed":[{"name":"old","enabled":true,"withdrawn":{"reason":"bad","blocked":true}}],
    "available":[{"name":"lint","uses":{"scripts":["run.sh"]}},{"name":"docs"}],
    "catalog":{"fetchedAt":null,"error":null}}})");
  State& s = MakeState();
  const base::Context ctx = base::Background();
  s.RefreshSkillCatalog(ctx);
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/skills/refresh"), 1);
  ASSERT_EQ(installedNow(), (Installed{{"old", true}}));

  // A featured skill without scripts installs at once.
  s.PlanSkill(ctx, zibapi::SkillSource{.Store = "docs"}, "");
  EXPECT_FALSE(s.Snapshot().Skills.Plan.has_value());
  EXPECT_EQ(installedNow(), (Installed{{"old", true}, {"docs", true}}));

  // One that runs scripts waits for the go-ahead, which sends what it asked.
  s.PlanSkill(ctx, zibapi::SkillSource{.Store = "lint"}, "");
  std::optional<zibapi::SkillPlan> plan = s.Snapshot().Skills.Plan;
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->Confirm, std::optional<std::vector<std::string>>({"scripts"}));
  // The engine's own id and confirmations go back to it; an empty Error shows that it accepted
  // them.
  s.ApplySkill(ctx, plan->ID);
  EXPECT_EQ(s.Snapshot().Skills.Error, "");
  EXPECT_EQ(installedNow(), (Installed{{"old", true}, {"docs", true}, {"lint", true}}));

  struct Case {
    std::string name;
    std::function<void()> act;
    std::string error;
    Installed after;
  };
  // The cases run in order on one State and one engine, and each builds on the one before.
  // "unknown" removes lint a second time, for example, and fails only because "remove" has just
  // taken it away.
  const std::vector<Case> cases = {
      {"switch off",
       [&] { s.SetSkillEnabled(ctx, "docs", false); },
       "",
       {{"old", true}, {"docs", false}, {"lint", true}}},
      {"remove", [&] { s.RemoveSkill(ctx, "lint"); }, "", {{"old", true}, {"docs", false}}},
      {"unknown",
       [&] { s.RemoveSkill(ctx, "lint"); },
       "unknown-skill",
       {{"old", true}, {"docs", false}}},
      {"blocked",
       [&] { s.SetSkillEnabled(ctx, "old", true); },
       "blocked",
       {{"old", true}, {"docs", false}}},
      {"unknown in the catalog",
       [&] { s.PlanSkill(ctx, zibapi::SkillSource{.Store = "x"}, ""); },
       "unknown-skill",
       {{"old", true}, {"docs", false}}},
      {"an engine refusal",
       [&] {
         Refuse(engine(), "POST", "/api/skills/plan", 422, "signature");
         s.PlanSkill(ctx, zibapi::SkillSource{.Github = "https://github.com/a/fmt"}, "");
       },
       "signature",
       {{"old", true}, {"docs", false}}},
      {"a stale plan",
       [&] {
         // This plan waits for confirmation, as fmt never appears among the installed skills. The
         // id sent next is not its own, so nothing is installed.
         s.PlanSkill(ctx, zibapi::SkillSource{.Path = "/Users/me/fmt"}, "");
         s.ApplySkill(ctx, "plan-0");
       },
       "plan-gone",
       {{"old", true}, {"docs", false}}},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(s.Snapshot().Skills.Error, c.error) << c.name;
    EXPECT_EQ(installedNow(), c.after) << c.name;
  }

  // Once the configuration manages the skills, nothing is sent at all.
  Load(R"({"skills":{"managed":false,"installed":[{"name":"docs","enabled":true}]}})");
  // The state goes by the last list it read. Until this read it still holds the managed one and
  // would send the changes.
  s.RefreshSkills(ctx);
  const int sent = skillChanges();
  s.SetSkillEnabled(ctx, "docs", false);
  s.PlanSkill(ctx, zibapi::SkillSource{.Store = "lint"}, "");
  EXPECT_EQ(skillChanges(), sent);
}

}  // namespace skills_test
}  // namespace kuvo::appstate
