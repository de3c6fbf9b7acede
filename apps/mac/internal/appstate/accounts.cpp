// The AI accounts (the list, the sign-in watch and one change at a time),
// and the standby and account-pool programs' statuses and switches.

#include <chrono>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "base/unicode_space.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

// The watch asks every 2 seconds for at most 660, which is no more than 330 rounds even if the
// requests took no time.
constexpr base::Duration kWatchEvery = 2s;
constexpr base::Duration kWatchAtMost = 660s;
constexpr base::Duration kStatusLimit = 30s;
// A switch may take far longer than a status read, so each program has its own limit for it: ten
// minutes here, three for the pool.
constexpr base::Duration kHostSwitchLimit = 600s;
constexpr base::Duration kPoolSwitchLimit = 180s;

// Gives null both when there is no engine and when the engine has no account calls, so callers
// need one check. They keep their shared pointer in a local so the engine stays alive during the
// call.
AccountsCaller* accountsOf(const std::shared_ptr<API>& api) {
  return api == nullptr ? nullptr : api->accountsCaller();
}

bool signInRunning(const zibapi::AccountsResponse& list) {
  return list.Login && list.Login->State == "running";
}

bool downloadRunning(const zibapi::AccountsResponse& list) {
  return list.Dispatch && list.Dispatch->State == "running";
}

}  // namespace

// Takes no lock although these fields change under the state's mutex, so the caller must hold it.
// The list is shared, not copied, which works because a stored list is replaced whole and never
// edited.
void detail::AccountsArea::Fill(appstate::Snapshot& s) const {
  s.Accounts = {.List = list, .Working = working, .Error = Localized(err)};
  s.Standby = standby;
  s.ZevPool = zevPool;
}

AccountsView State::Accounts() const {
  std::lock_guard lock(mu_);
  return {.List = accountsArea_.list,
          .Working = accountsArea_.working,
          .Error = Localized(accountsArea_.err)};
}

void State::RefreshAccounts(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  AccountsCaller* accounts = accountsOf(api);
  if (accounts == nullptr) return;
  base::Result<zibapi::AccountsResponse> list = accounts->Accounts(ctx);
  // A failed or cancelled read leaves the last list on show and tells nobody.
  if (!list || ctx.Done()) return;
  bool watch = false;
  {
    std::lock_guard lock(mu_);
    // The mutex was not held during the request, so the engine may have been replaced since. Its
    // answer is stored only if this check still accepts it.
    if (!askedCurrentLocked(api.get())) return;
    // Decided before the list is moved away below. Testing and setting the flag under one lock
    // keeps two refreshes at once from starting two watches.
    watch = (signInRunning(*list) || downloadRunning(*list)) && !accountsArea_.watching;
    if (watch) accountsArea_.watching = true;
    accountsArea_.list = std::make_shared<const zibapi::AccountsResponse>(std::move(*list));
  }
  changed();
  // The context is captured by value because the watch outlives this call.
  if (watch) spawn("sign-in watch", [this, ctx] { watchLogin(ctx); });
}

void State::watchLogin(const base::Context& ctx) {
  const base::TimePoint start = deps_.Clock->Now();
  bool readTeamAfter = false;
  while (deps_.Clock->Now() - start < kWatchAtMost) {
    // Sleeps before asking, as the refresh that started the watch has just stored a list. A sleep
    // that is cut short ends the watch without reading the team.
    if (!sleep(ctx, kWatchEvery)) break;
    std::shared_ptr<API> api = currentAPI();
    AccountsCaller* accounts = accountsOf(api);
    if (accounts == nullptr) break;
    base::Result<zibapi::AccountsResponse> list = accounts->Accounts(ctx);
    // A failed request does not end the watch; it tries again after the next sleep, until the time
    // is up.
    if (!list || ctx.Done()) continue;
    const bool running = signInRunning(*list) || downloadRunning(*list);
    {
      std::lock_guard lock(mu_);
      if (askedCurrentLocked(api.get()))
        accountsArea_.list = std::make_shared<const zibapi::AccountsResponse>(std::move(*list));
    }
    changed();
    // Only this exit asks for a team read. Running out of time, a stopped sleep or a lost engine
    // says nothing about the sign-in having finished.
    if (!running) {
      readTeamAfter = true;
      break;
    }
  }
  {
    // Every way out of the loop passes here. With the flag left set, no later refresh could start
    // a watch again.
    std::lock_guard lock(mu_);
    accountsArea_.watching = false;
  }
  // The sign-in or the component changed which AIs the team can use.
  if (readTeamAfter) RefreshTeam(ctx);
}

void State::changeAccount(const base::Context& ctx, std::string name,
                          const std::function<base::Result<void>(AccountsCaller&)>& call) {
  std::shared_ptr<API> api = currentAPI();
  AccountsCaller* accounts = accountsOf(api);
  if (accounts == nullptr) return;
  // The name says which change is under way, such as "login:chatgpt-1". When oneChange returns
  // false, nothing is read again and the list stays as it was.
  if (!oneChange(accountsArea_.working, accountsArea_.err, kDescribeAccount, std::move(name),
                 [&] { return call(*accounts); })) {
    return;
  }
  // Reads the accounts back from the engine instead of guessing the effect of the change. This
  // refresh also starts the watch if the change began a sign-in or a download.
  RefreshAccounts(ctx);
  RefreshTeam(ctx);
}

void State::InstallDispatch(const base::Context& ctx) {
  changeAccount(ctx, "dispatch", [&](AccountsCaller& api) { return api.InstallDispatch(ctx); });
}

void State::AccountAction(const base::Context& ctx, std::string_view name,
                          std::string_view action) {
  changeAccount(ctx, std::string(action) + ":" + std::string(name),
                [&](AccountsCaller& api) { return api.AccountAction(ctx, name, action); });
}

void State::AddAccount(const base::Context& ctx, const zibapi::NewAccount& account) {
  changeAccount(ctx, "add:" + account.Kind, [&](AccountsCaller& api) -> base::Result<void> {
    // The engine answers with a string that is not needed here, as the refresh brings the new
    // account in; only a failure is passed on.
    base::Result<std::string> added = api.AddAccount(ctx, account);
    if (!added) return base::Fail(added.error());
    return base::Ok();
  });
}

void State::RenameAccount(const base::Context& ctx, std::string_view name, std::string_view label) {
  changeAccount(ctx, "rename:" + std::string(name),
                [&](AccountsCaller& api) { return api.RenameAccount(ctx, name, label); });
}

// The member pointer picks the standby or the pool view, so one function serves both. The program
// runs without the lock, which is taken only to store the result.
template <class T>
void State::readProgramStatus(const base::Context& ctx, ProgramView<T> detail::AccountsArea::*view,
                              const StandbyRun& run, std::vector<std::string> args,
                              const base::Error& missing,
                              std::optional<T> (*decode)(std::string_view)) {
  auto [limited, cancel] = base::WithTimeout(ctx, kStatusLimit, deps_.Clock);
  ProgramOutput out = run(limited, args);
  // Must be read before cancel(), which ends the context itself and would make every run look as
  // if it had timed out.
  const bool ended = limited.Done();
  cancel();
  // A run cut short by its limit or by the caller proves nothing, so the view keeps what it had.
  if (ended) return;
  // The message is compared too, so an error with the same text counts as missing even when it is
  // not the same error.
  const bool isMissing =
      out.Err && (base::Is(out.Err, missing) || out.Err.Message() == missing.Message());
  std::optional<T> status;
  if (!out.Err) status = decode(base::TrimSpace(out.Output));
  {
    std::lock_guard lock(mu_);
    ProgramView<T>& shown = accountsArea_.*view;
    // A decoded status replaces the old one, and a missing program clears it. After any other
    // failure or unreadable output the old status stays.
    shown.Missing = isMissing;
    if (status) {
      shown.Status = std::move(status);
    } else if (isMissing) {
      shown.Status.reset();
    }
  }
  changed();
}

template <class T>
void State::switchProgram(const base::Context& ctx, ProgramView<T> detail::AccountsArea::*view,
                          const StandbyRun& run, std::string arg, base::Duration limit, int keep,
                          bool keepOnSuccess) {
  {
    std::lock_guard lock(mu_);
    ProgramView<T>& shown = accountsArea_.*view;
    // A second switch while one is running does nothing. The flag is set under the same lock, so
    // two callers cannot both get past this line.
    if (shown.Switching) return;
    shown.Switching = true;
    shown.Result.clear();
    shown.Failed = false;
  }
  // Announced before the run, so the page can show the switch as under way during what may be
  // minutes.
  changed();
  auto [limited, cancel] = base::WithTimeout(ctx, limit, deps_.Clock);
  const std::vector<std::string> args{std::move(arg)};
  ProgramOutput out = run(limited, args);
  cancel();
  {
    std::lock_guard lock(mu_);
    ProgramView<T>& shown = accountsArea_.*view;
    shown.Switching = false;
    shown.Failed = static_cast<bool>(out.Err);
    // A failure always keeps its last lines. A success keeps them only on request: the standby
    // switches show up to three, while a pool switch that worked shows nothing.
    shown.Result = out.Err || keepOnSuccess ? LastLines(out.Output, keep) : std::string();
  }
  changed();
}

void State::RefreshStandby(const base::Context& ctx) {
  readProgramStatus<StandbyStatus>(ctx, &detail::AccountsArea::standby, deps_.Standby,
                                   {"status", "--json"}, ErrStandbyMissing(), DecodeStandbyStatus);
}

void State::MakeMain(const base::Context& ctx) {
  switchProgram<StandbyStatus>(ctx, &detail::AccountsArea::standby, deps_.Standby, "takeover",
                               kHostSwitchLimit, 3, /*keepOnSuccess=*/true);
  // Read whether or not the switch succeeded, since even a failed one may have changed which host
  // is the main one.
  RefreshStandby(ctx);
}

void State::HandOver(const base::Context& ctx) {
  switchProgram<StandbyStatus>(ctx, &detail::AccountsArea::standby, deps_.Standby, "handover",
                               kHostSwitchLimit, 3, /*keepOnSuccess=*/true);
  RefreshStandby(ctx);
}

void State::RefreshZevPool(const base::Context& ctx) {
  readProgramStatus<ZevPoolStatus>(ctx, &detail::AccountsArea::zevPool, deps_.ZevPool, {"status"},
                                   ErrZevPoolMissing(), DecodeZevPoolStatus);
}

void State::SwitchZevPool(const base::Context& ctx, std::string_view mode) {
  switchProgram<ZevPoolStatus>(ctx, &detail::AccountsArea::zevPool, deps_.ZevPool,
                               std::string(mode), kPoolSwitchLimit, 2, /*keepOnSuccess=*/false);
  // The switch stores only its own outcome; the mode on show comes from this read.
  RefreshZevPool(ctx);
}

}  // namespace kuvo::appstate
