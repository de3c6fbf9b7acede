// Seat status, seat actions and the agent team against the stand-in engine.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "apps/mac/internal/appstate/sessions_test_support.h"
#include "base/json.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/engine.h"

namespace kuvo::appstate {
namespace {

using TeamState = SessionsFixture;

// Returns the bodies in the order of the engine's call list, so a test can tell the first request
// from the second by index.
std::vector<std::string> bodiesOf(const standin::zib::Engine& engine, std::string_view method,
                                  std::string_view path) {
  std::vector<std::string> out;
  for (const standin::zib::Call& call : engine.Received()) {
    if (call.method == method && call.path() == path) out.push_back(call.body);
  }
  return out;
}

TEST_F(TeamState, EqualSeatStatusRedrawsOnce) {
  State& state = Make("{}");
  Load(R"({"seatStatus":{"dispatch":{"off":false},"seats":[{"name":"max"}]}})");
  state.RefreshSeatStatus(base::Context());
  state.RefreshSeatStatus(base::Context());
  // The first read replaces an absent status and redraws. The second encodes to the same JSON and
  // does not.
  EXPECT_EQ(Changes(), 1);
  ASSERT_NE(state.Snapshot().SeatStatus, nullptr);
  // A frame with another status stores it.
  state.HandleFrame(base::Context(), "seat-status", R"({"dispatch":{"off":true}})");
  EXPECT_TRUE(state.Snapshot().SeatStatus->Dispatch.Off);
}

TEST_F(TeamState, ASeatActionWhileAnotherRunsSendsNothingButReadsAgain) {
  State& state = Make("{}");
  Load(R"({"seats":{"seats":[{"name":"max","model":"a"}]},"team":{"preference":"balanced"}})");
  standin::zib::CallGate gate;
  // The held PUT keeps the roles action inside its call, so the slot stays taken for as long as
  // the test needs.
  engine().Script({.method = "PUT", .path = "/api/seats/roles", .hold = gate.Hold()});
  std::thread roles([&] { state.SetSeatRoles(base::Context(), {"max"}, {}, {}); });
  // Without this wait the model change could start first and take the slot itself.
  gate.WaitArrived(1);
  EXPECT_EQ(state.Snapshot().SeatSwitching, "roles");
  // Counted while the PUT is held, before the roles action makes its own reads, so the differences
  // below belong to SetSeatModel alone.
  const int seatReads = CallsTo(engine(), "GET", "/api/seats");
  const int teamReads = CallsTo(engine(), "GET", "/app/team");
  state.SetSeatModel(base::Context(), "max", "b", "high");
  EXPECT_EQ(CallsTo(engine(), "PUT", "/api/seats/model"), 0);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats"), seatReads + 1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/app/team"), teamReads + 1);
  // Finding the slot taken is not an error to show.
  EXPECT_EQ(state.Snapshot().SeatError, "");
  // The gate must open before the join, or the thread would wait on its held PUT for good.
  gate.Open();
  roles.join();
  EXPECT_EQ(state.Snapshot().SeatSwitching, "");
  EXPECT_EQ(CallsTo(engine(), "PUT", "/api/seats/roles"), 1);
}

TEST_F(TeamState, APartialTeamReadKeepsWhatItHasAndSaysSo) {
  State& state = Make("{}");
  Load(R"({"team":{"preference":"balanced"},"ais":[{"id":"claude","label":"Claude"}]})");
  state.RefreshTeam(base::Context());
  ASSERT_NE(state.Snapshot().Team.AIs, nullptr);
  Load(R"({"team":{"preference":"quality"}})");
  // Only the sources read fails here. The refusal is spent on that read, since the next
  // RefreshTeam has to succeed in both halves to clear the error.
  Refuse(engine(), "GET", "/app/ais", 500, "boom");
  state.RefreshTeam(base::Context());
  Snapshot s = state.Snapshot();
  EXPECT_EQ(s.Team.Policy->Preference, "quality");
  ASSERT_TRUE(s.Team.AIs->Sources.has_value());
  // The sources are those of the first read: a failed half leaves the stored value in place.
  EXPECT_EQ(s.Team.AIs->Sources->at(0).ID, "claude");
  EXPECT_EQ(s.Team.Error, CatalogText("teamReadFailed"));
  state.RefreshTeam(base::Context());
  EXPECT_EQ(state.Snapshot().Team.Error, "");

  // A read whose context ended leaves everything as it was, its failures
  // included.
  Load(R"({"team":{"preference":"thrifty"}})");
  auto [ctx, cancel] = base::WithCancel(base::Background());
  // Cancelled before the read starts, so RefreshTeam returns ahead of both the store and the
  // redraw.
  cancel();
  const int changes = Changes();
  state.RefreshTeam(ctx);
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(state.Snapshot().Team.Error, "");
  EXPECT_EQ(state.Snapshot().Team.Policy->Preference, "quality");
}

TEST_F(TeamState, TeamChangesOneAtATimeAndRefreshEvenWhenRefused) {
  State& state = Make("{}");
  Load(R"({"team":{"preference":"balanced"},"seatStatus":{"dispatch":{"off":false}}})");
  const std::map<std::string, zibapi::RawJSON> body = {{"preference", {"\"quality\""}}};
  Refuse(engine(), "POST", "/app/team/preference", 409, "source-paused");
  EXPECT_FALSE(state.ChangeTeam(base::Context(), "POST", "/app/team/preference", body));
  Snapshot s = state.Snapshot();
  // The team read after the refusal succeeds, yet the refusal's wording stays, because only errors
  // left by a failed read are cleared that way.
  EXPECT_EQ(s.Team.Error, CatalogText("teamSourcePaused"));
  EXPECT_FALSE(s.Team.Busy);
  // A refused change still makes one read each of the team, the seat status and the seats.
  EXPECT_EQ(CallsTo(engine(), "GET", "/app/team"), 1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats/status"), 1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats"), 1);

  standin::zib::CallGate gate;
  engine().Script({.method = "POST", .path = "/app/team/preference", .hold = gate.Hold()});
  bool first = false;
  // The thread writes first and the test reads it only after the join, so the two do not race.
  std::thread change(
      [&] { first = state.ChangeTeam(base::Context(), "POST", "/app/team/preference", body); });
  gate.WaitArrived(1);
  EXPECT_TRUE(state.Snapshot().Team.Busy);
  // Busy turns this one away before anything is sent.
  EXPECT_FALSE(state.ChangeTeam(base::Context(), "POST", "/app/team/preference", body));
  gate.Open();
  change.join();
  EXPECT_TRUE(first);
  // Two in all: the refused change and the held one. The call made while busy adds none.
  EXPECT_EQ(CallsTo(engine(), "POST", "/app/team/preference"), 2);
  // The held change wiped the earlier refusal when it began, and nothing failed afterwards.
  EXPECT_EQ(state.Snapshot().Team.Error, "");
}

// Both calls pass "midnight", so its absence from the second body shows that SwitchDispatch
// dropped it.
TEST_F(TeamState, TheHandOffSwitchSendsTheSpanOnlyWhenSwitchingOff) {
  State& state = Make("{}");
  state.SwitchDispatch(base::Context(), /*on=*/false, "midnight");
  state.SwitchDispatch(base::Context(), /*on=*/true, "midnight");
  const std::vector<std::string> sent = bodiesOf(engine(), "PUT", "/api/dispatch");
  ASSERT_EQ(sent.size(), 2u);
  base::Result<base::Json> off = base::ParseJSON(sent[0]);
  base::Result<base::Json> on = base::ParseJSON(sent[1]);
  ASSERT_TRUE(off && on);
  // Parsed values are compared, so the order of the keys in the body does not matter.
  EXPECT_EQ(*off, base::Json::parse(R"({"off":true,"for":"midnight"})"));
  EXPECT_EQ(*on, base::Json::parse(R"({"off":false})"));
  // Each switch ends with a status read, so a status is stored by now, and it reflects the last
  // switch, which turned dispatch on.
  EXPECT_TRUE(state.Snapshot().SeatStatus->Dispatch.Off == false);
}

TEST_F(TeamState, ARefusedSeatActionIsWordedBySeatCode) {
  State& state = Make("{}");
  // The engine's code "model" picks the wording expected below, not the status 400 alone.
  Refuse(engine(), "PUT", "/api/seats/model", 400, "model");
  state.SetSeatModel(base::Context(), "max", "nope", "");
  EXPECT_EQ(state.Snapshot().SeatError, CatalogText("seatsModelUnknown"));
  // Drafting a rule does not go through the seat slot, so the refused action before it has no
  // bearing.
  EXPECT_TRUE(state.DraftTeamRule(base::Context(), "use max for reviews").has_value());
}

}  // namespace
}  // namespace kuvo::appstate
