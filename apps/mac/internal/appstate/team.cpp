// The seat status, the seat actions (a seat's model, the roles, the hand-off
// switch) and the agent team: its reads, its changes and rule drafts.

#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/locales/deferred.h"

namespace kuvo::appstate {
namespace {

// Deep equality of two seat statuses: their JSON forms are the same.
bool sameStatus(const zibapi::SeatStatusResponse* a, const zibapi::SeatStatusResponse& b) {
  // Having no earlier status, or one that fails to encode, counts as different, so the caller then
  // redraws rather than keeping an old picture.
  if (a == nullptr) return false;
  base::Result<std::string> left = zibapi::EncodeRecord(*a);
  base::Result<std::string> right = zibapi::EncodeRecord(b);
  return left && right && *left == *right;
}

}  // namespace

void State::loadSeatStatus(const base::Context& ctx) { RefreshSeatStatus(ctx); }

void State::readTeam(const base::Context& ctx) { RefreshTeam(ctx); }

void State::RefreshSeatStatus(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  // The push count is taken before the request leaves, so storeSeatStatus can tell whether a
  // status was pushed while this read was under way.
  const uint64_t pushes = pushesOf(&detail::StreamArea::seatsPushes);
  base::Result<zibapi::SeatStatusResponse> status = api->SeatStatus(ctx);
  if (!status || ctx.Done()) return;
  storeSeatStatus(std::move(*status), {api.get(), pushes});
}

void State::storeSeatStatus(zibapi::SeatStatusResponse status, const detail::ListRead& from) {
  auto stored = std::make_shared<const zibapi::SeatStatusResponse>(std::move(status));
  bool same = false;
  {
    std::lock_guard lock(mu_);
    if (readStaleLocked(from, streamArea_.seatsPushes)) return;
    // Compare before the move on the next line, which leaves stored empty. The new status is kept
    // even when equal; equality only spares the redraw.
    same = sameStatus(teamArea_.seatStatus.get(), *stored);
    teamArea_.seatStatus = std::move(stored);
  }
  if (!same) changed();
}

// Runs call as the one change of its slot. A non-empty running string is the busy mark, so name
// must not be empty. Returns false only when the slot was taken, in which case err is untouched; a
// call that ran and failed still returns true, with its wording in err. mu_ is released around
// call, so call may itself use methods that lock.
bool State::oneChange(std::string& running, std::string& err, std::string_view kind,
                      std::string name, const std::function<base::Result<void>()>& call) {
  {
    std::lock_guard lock(mu_);
    if (!running.empty()) return false;
    running = std::move(name);
    err.clear();
  }
  changed();
  base::Result<void> done = call();
  {
    std::lock_guard lock(mu_);
    running.clear();
    if (!done) err = KeepError(kind, done.error());
  }
  changed();
  return true;
}

void State::switching(const base::Context& ctx, std::string name,
                      const std::function<base::Result<void>(API& api)>& call) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  // All seat actions share this slot: while "roles" runs, a model change is not sent, and the
  // status read below is skipped too.
  if (!oneChange(teamArea_.seatSwitching, teamArea_.seatError, kDescribeSwitch, std::move(name),
                 [&] { return call(*api); })) {
    return;
  }
  RefreshSeatStatus(ctx);
}

void State::SetSeatModel(const base::Context& ctx, std::string_view seat, std::string_view model,
                         std::string_view effort) {
  switching(ctx, std::string(seat),
            [&](API& api) { return api.SetSeatModel(ctx, seat, model, effort); });
  // These reads run even if the change was not sent or was refused, so the seats and the team
  // shown follow the engine and not the request.
  RefreshSeats(ctx);
  RefreshTeam(ctx);
}

void State::SetSeatRoles(const base::Context& ctx, std::vector<std::string> write,
                         std::vector<std::string> review, std::vector<std::string> draft) {
  const zibapi::SeatRoles roles{
      .Write = std::move(write), .Review = std::move(review), .Draft = std::move(draft)};
  switching(ctx, "roles", [&](API& api) {
    base::Result<void> set = api.SetSeatRoles(ctx, roles);
    // Reading the team inside the call keeps seatSwitching at "roles" until the new team is
    // stored.
    RefreshTeam(ctx);
    return set;
  });
  RefreshSeats(ctx);
}

void State::SwitchDispatch(const base::Context& ctx, bool on, std::string_view span) {
  // SetDispatch takes the off state, hence the negation. The span goes along only when switching
  // off.
  switching(ctx, "dispatch",
            [&](API& api) { return api.SetDispatch(ctx, !on, on ? std::string_view() : span); });
  RefreshTeam(ctx);
}

void State::RefreshTeam(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  TeamCaller* team = api == nullptr ? nullptr : api->teamCaller();
  if (team == nullptr) return;
  // Whole reads never overlap, so two in flight store in the order made.
  std::lock_guard reading(teamRead_);
  base::Result<zibapi::Team> policy = team->Team(ctx);
  base::Result<std::vector<zibapi::AISource>> sources = team->AIs(ctx);
  if (ctx.Done()) return;
  {
    std::lock_guard lock(mu_);
    if (!askedCurrentLocked(api.get())) return;
    TeamView& view = teamArea_.team;
    // readFailed marks an Error that came from a failed read. Only such an error is cleared by a
    // good read; a refusal kept by ChangeTeam stays on view.
    if (policy && sources && teamArea_.readFailed) {
      view.Error.clear();
      teamArea_.readFailed = false;
    }
    if (policy) view.Policy = std::make_shared<const zibapi::Team>(std::move(*policy));
    if (sources)
      view.AIs = std::make_shared<const zibapi::AIs>(zibapi::AIs{.Sources = std::move(*sources)});
    // One failed half is enough for the notice, while the half that arrived is stored above. An
    // error already shown is not overwritten.
    if ((!policy || !sources) && view.Error.empty()) {
      view.Error = locales::Message("teamReadFailed");
      teamArea_.readFailed = true;
    }
  }
  changed();
}

bool State::ChangeTeam(const base::Context& ctx, std::string_view method, std::string_view path,
                       const std::map<std::string, zibapi::RawJSON>& body) {
  std::shared_ptr<API> api = currentAPI();
  TeamCaller* team = api == nullptr ? nullptr : api->teamCaller();
  if (team == nullptr) return false;
  {
    std::lock_guard lock(mu_);
    if (teamArea_.team.Busy) return false;
    // Busy stays set through the send and the three reads below, so a second change returns false
    // until the first one's results are in.
    teamArea_.team.Busy = true;
    teamArea_.team.Error.clear();
    teamArea_.readFailed = false;
  }
  changed();
  base::Result<void> sent = team->ChangeTeam(ctx, method, path, body);
  if (!sent) {
    std::lock_guard lock(mu_);
    // Set before RefreshTeam, which then finds Error filled and leaves it alone even if its own
    // read fails.
    teamArea_.team.Error = KeepError(kDescribeTeam, sent.error());
  }
  RefreshTeam(ctx);
  RefreshSeatStatus(ctx);
  RefreshSeats(ctx);
  {
    std::lock_guard lock(mu_);
    teamArea_.team.Busy = false;
  }
  changed();
  return sent.has_value();
}

// Stores nothing in the state and does not look at Busy: the draft or the error goes straight to
// the caller.
base::Result<zibapi::RuleDraft> State::DraftTeamRule(const base::Context& ctx,
                                                     std::string_view text) {
  std::shared_ptr<API> api = currentAPI();
  TeamCaller* team = api == nullptr ? nullptr : api->teamCaller();
  if (team == nullptr) return base::Fail(detail::Refusal("teamAIUnavailable"));
  return team->DraftTeamRule(ctx, text);
}

}  // namespace kuvo::appstate
