// The AI accounts (one change at a time, the sign-in watch, failure texts)
// on a fake clock, and the standby and account-pool programs, scripted and
// through the stand-in programs in a temporary home.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/system_tools.h"
#include "base/testing/patience.h"

namespace kuvo::appstate {

// Reads the flag under the state's own mutex, because the sign-in watch sets and clears it from
// another task while a test is asking.
bool StateTestAccess::AccountsWatching(State& state) {
  std::lock_guard lock(state.mu_);
  return state.accountsArea_.watching;
}

namespace accounts_test {

using namespace std::chrono_literals;

// The answer of the team calls that no test here should reach. As an error it makes an unexpected
// call show up as a failure instead of an empty success.
base::Error unscripted() { return base::Error::New("not scripted"); }

// An engine offering the account and team calls. The account list is
// `list`; a change runs `during` inside the engine call (to start a second
// change meanwhile) and fails with `changeErr` when it is set.
class AccountsEngine final : public UnscriptedCoreAPI, public AccountsCaller, public TeamCaller {
 public:
  // Handing out itself here is what makes the account operations available to the state: the
  // default in API is null, which means not offered.
  AccountsCaller* accountsCaller() override { return this; }
  TeamCaller* teamCaller() override { return this; }

  // Counts the read and copies `list` under one lock, so a test can change the list while the
  // watch reads from another task and each read still sees a whole value.
  base::Result<zibapi::AccountsResponse> Accounts(const base::Context&) override {
    std::lock_guard lock(mu);
    ++reads;
    return list;
  }
  // The change is recorded by kind alone, so the entry for an "api" account is "add api". A set
  // `changeErr` becomes the failure; otherwise a fixed new name comes back.
  base::Result<std::string> AddAccount(const base::Context&,
                                       const zibapi::NewAccount& account) override {
    base::Error err = change("add " + account.Kind);
    if (err) return base::Fail(err);
    return std::string("new-1");
  }
  base::Result<void> RenameAccount(const base::Context&, std::string_view name,
                                   std::string_view label) override {
    return result(change("rename " + std::string(name) + " " + std::string(label)));
  }
  base::Result<void> AccountAction(const base::Context&, std::string_view name,
                                   std::string_view action) override {
    return result(change("action " + std::string(name) + " " + std::string(action)));
  }
  base::Result<void> InstallDispatch(const base::Context&) override {
    return result(change("dispatch"));
  }
  // Counts the read and answers with an empty team, since the tests care how often the team is
  // read and not what is in it.
  base::Result<zibapi::Team> Team(const base::Context&) override {
    std::lock_guard lock(mu);
    ++teamReads;
    return zibapi::Team{};
  }
  // Succeeds with an empty list and is not counted, so `teamReads` rises by one for a team read
  // even if the sources are read beside it.
  base::Result<std::vector<zibapi::AISource>> AIs(const base::Context&) override {
    return std::vector<zibapi::AISource>{};
  }
  base::Result<void> ChangeTeam(const base::Context&, std::string_view, std::string_view,
                                const std::map<std::string, zibapi::RawJSON>&) override {
    return base::Fail(unscripted());
  }
  base::Result<zibapi::RuleDraft> DraftTeamRule(const base::Context&, std::string_view) override {
    return base::Fail(unscripted());
  }

  // Replaces the whole sign-in part of the list for the next read. The lock is needed because the
  // watch may be reading the list at that moment.
  void setSignIn(std::string state) {
    std::lock_guard lock(mu);
    list.Login = zibapi::AccountLogin{.Name = "chatgpt-1", .State = std::move(state)};
  }
  int readCount() {
    std::lock_guard lock(mu);
    return reads;
  }
  int teamReadCount() {
    std::lock_guard lock(mu);
    return teamReads;
  }

  // Guards `list`, the two counters and the recording of calls. `during` and `changeErr` are read
  // without it, so a test sets them only while no change is running.
  std::mutex mu;
  zibapi::AccountsResponse list;
  int reads = 0;
  int teamReads = 0;
  // One entry per change that reached the engine, in order. A change the state drops leaves no
  // entry, which is how the tests tell a dropped change from a failed one.
  std::vector<std::string> calls;
  std::function<void()> during;
  base::Error changeErr;

 private:
  // Turns an error value into the result type of the calls that return nothing: a set error
  // becomes a failure, an empty one success.
  static base::Result<void> result(const base::Error& err) {
    if (err) return base::Fail(err);
    return base::Ok();
  }
  // The common path of the engine's changes: record the call, run the hook, then give the scripted
  // outcome. The call is recorded even when it is going to fail.
  base::Error change(std::string call) {
    {
      // The lock ends with this block, before `during` runs. The hook calls back into the state,
      // and a second change that got through would come here again and block on a mutex its own
      // thread already holds.
      std::lock_guard lock(mu);
      calls.push_back(std::move(call));
    }
    if (during) during();
    return changeErr;
  }
};

// A state over the accounts engine, not started; the tests drive each
// operation. The program runners answer through `standbyRun` and `poolRun`.
class AccountsFixture : public ::testing::Test {
 protected:
  // The runners given to the state look up `standbyRun` and `poolRun` at the time of the call, not
  // now. A test or a derived fixture can therefore set or replace them after the state has been
  // built.
  void SetUp() override {
    Deps deps{.Store = std::make_shared<MemoryStore>(), .Clock = &clock_};
    deps.Standby = [this](const base::Context& ctx, std::span<const std::string> args) {
      return standbyRun(ctx, std::vector<std::string>(args.begin(), args.end()));
    };
    deps.ZevPool = [this](const base::Context& ctx, std::span<const std::string> args) {
      return poolRun(ctx, std::vector<std::string>(args.begin(), args.end()));
    };
    state_ = std::make_unique<State>(std::move(deps));
    // The engine is put in directly, without pairing or starting the state. The fixture keeps its
    // own shared pointer, so a test can go on changing the engine's script.
    StateTestAccess::SetAPI(*state_, engine_);
  }
  // The order matters: cancelling ends a watch that would otherwise wait on a fake clock nobody
  // moves any more, then the tasks are waited for, and only then is the state they use destroyed.
  void TearDown() override {
    cancel_();
    StateTestAccess::WaitIdle(*state_);
    state_.reset();
  }

  State& state() { return *state_; }
  bool watching() { return StateTestAccess::AccountsWatching(*state_); }
  // Lets the watch take one 2-second step.
  void step() {
    // Waits until the watch has set its timer. Advancing earlier would move the clock before the
    // timer exists, and the timer would then count its 2 seconds from the later time.
    clock_.BlockUntilPending(1);
    clock_.Advance(2s);
  }

  // Fixes the language for the length of the test, so that the texts the state produces and those
  // from `text` come from the same catalog.
  testing::Language english_{"en"};
  // The state holds a plain pointer to this clock, so the clock has to outlive it. TearDown resets
  // the state before the members go away.
  base::FakeClock clock_;
  std::shared_ptr<AccountsEngine> engine_ = std::make_shared<AccountsEngine>();
  std::unique_ptr<State> state_;
  base::Context ctx_ = base::Background();
  // Does nothing until `withCancel` replaces it, so TearDown can call it in tests that never made
  // a cancellable context.
  base::CancelFunc cancel_ = [] {};
  // Empty until a test sets it. Calling an empty std::function throws, so a test that makes the
  // state run the standby program must give it an answer first.
  std::function<ProgramOutput(const base::Context&, std::vector<std::string>)> standbyRun;
  std::function<ProgramOutput(const base::Context&, std::vector<std::string>)> poolRun;

  // Replaces the context and its cancel function together. It has to run before `ctx_` is passed
  // to the state, or TearDown would cancel a context that the watch does not use.
  void withCancel() { std::tie(ctx_, cancel_) = base::WithCancel(base::Background()); }
};

// Looks the text up in the current language, so the expectations hold catalog keys and survive a
// change of wording.
std::string text(std::string_view key) { return locales::Text(locales::Message(key)); }

// Each case starts one change and, from inside its engine call, tries a second one. The first must
// keep its name in the view and be the only call the engine sees.
TEST_F(AccountsFixture, OneChangeRunsAtATimeUnderItsName) {
  struct Case {
    std::string name;
    std::function<void()> start;
    std::string working;
    std::string call;
  };
  const base::Context bg = base::Background();
  const std::vector<Case> cases = {
      {"dispatch", [&] { state().InstallDispatch(bg); }, "dispatch", "dispatch"},
      {"action", [&] { state().AccountAction(bg, "codex-1", "login"); }, "login:codex-1",
       "action codex-1 login"},
      {"add", [&] { state().AddAccount(bg, {.Kind = "api", .Key = "sk-1"}); }, "add:api",
       "add api"},
      {"rename", [&] { state().RenameAccount(bg, "claude-1", "Work"); }, "rename:claude-1",
       "rename claude-1 Work"},
  };
  for (const Case& c : cases) {
    engine_->calls.clear();
    // The view as it stands in the middle of the engine call, after the second attempt. Once the
    // change has returned, `Working` is empty again and would prove nothing.
    AccountsView inside;
    // A second change while the first runs is dropped without a word.
    engine_->during = [&] {
      state().AccountAction(bg, "other", "remove");
      inside = state().Accounts();
    };
    // Returns after the change and the reads that follow it are finished, which is why the checks
    // below need no waiting.
    c.start();
    EXPECT_EQ(inside.Working, c.working) << c.name;
    EXPECT_EQ(engine_->calls, std::vector<std::string>{c.call}) << c.name;
    AccountsView after = state().Accounts();
    EXPECT_EQ(after.Working, "") << c.name;
    EXPECT_EQ(after.Error, "") << c.name;
    EXPECT_NE(after.List, nullptr) << c.name << ": the list is read after the change";
  }
  // The counter is not reset between cases: four changes with one team read each give 4. A dropped
  // change that still read the team would push it higher.
  EXPECT_EQ(engine_->teamReadCount(), 4) << "the team is read after every change";
}

// "busy" and "exists" have texts of their own, so the message "dup" is not shown. Another code
// shows its message, such as "Full.", and falls back to the general text when it has none.
TEST_F(AccountsFixture, AFailedChangeShowsItsTextUntilTheNextStarts) {
  struct Case {
    std::string name;
    base::Error err;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"busy", zibapi::NewAccountError({.Code = "busy"}), text("accountsLoginBusy")},
      {"exists", zibapi::NewAccountError({.Code = "exists", .Message = "dup"}),
       text("accountsSourceExists")},
      {"other code with a message", zibapi::NewAccountError({.Code = "quota", .Message = "Full."}),
       "Full."},
      {"other code without one", zibapi::NewAccountError({.Code = "quota"}),
       text("accountsChangeFailed")},
      {"host only", zibapi::NewEngineError({.Status = 403, .Code = "local-only"}),
       text("accountsHostOnly")},
      {"transport", base::Error::New("connection refused"), text("accountsChangeFailed")},
  };
  for (const Case& c : cases) {
    engine_->changeErr = c.err;
    state().AccountAction(base::Background(), "a", "enable");
    EXPECT_EQ(state().Accounts().Error, c.want) << c.name;
    // The failure has to be the same in the separate accounts view and in the full snapshot.
    EXPECT_EQ(state().Snapshot().Accounts.Error, c.want) << c.name;
  }
  engine_->changeErr = base::Error();
  // The failure of the last case is still showing when this change starts. The view is taken
  // inside the call because a finished success would have an empty error anyway; only this moment
  // shows that the start clears it.
  AccountsView inside;
  engine_->during = [&] { inside = state().Accounts(); };
  state().AccountAction(base::Background(), "a", "enable");
  EXPECT_EQ(inside.Error, "") << "a new change clears the last failure";
}

// Follows one watch to its time limit, then starts another and ends it by cancelling.
TEST_F(AccountsFixture, OneWatchPerSignInEndingAfter660Seconds) {
  withCancel();
  engine_->setSignIn("running");
  state().RefreshAccounts(ctx_);
  EXPECT_TRUE(watching());
  // The sign-in is still running at this second read, so without the check for an existing watch
  // it would start another one. The single pending timer below shows that it does not.
  state().RefreshAccounts(ctx_);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(clock_.Pending(), 1) << "a second read during the watch starts none";
  // Taken after the two direct reads, so the difference counted later belongs to the watch alone:
  // 660 s in steps of 2 s make 330 reads.
  const int before = engine_->readCount();
  // The sign-in never finishes: the watch reads every 2 s for 660 s.
  for (int i = 0; i < 330; ++i) step();
  // The last step only fires the timer. The watch still has to finish its read and clear its flag
  // before the checks are meaningful.
  StateTestAccess::WaitIdle(state());
  EXPECT_FALSE(watching());
  EXPECT_EQ(engine_->readCount() - before, 330);
  EXPECT_EQ(engine_->teamReadCount(), 0) << "a watch that ran out does not read the team";
  EXPECT_EQ(clock_.Pending(), 0);

  state().RefreshAccounts(ctx_);
  EXPECT_TRUE(watching()) << "the next read that still sees it running starts a new watch";
  clock_.BlockUntilPending(1);
  // Ends the second watch while it sleeps, without moving the clock: the wait between two reads
  // must also react to the context.
  cancel_();
  StateTestAccess::WaitIdle(state());
  EXPECT_FALSE(watching());
}

// The watch goes on while either the sign-in or the download runs. The sign-in finishes first
// here, so a watch that looked at the sign-in alone would stop one read too early.
TEST_F(AccountsFixture, TheWatchReadsTheTeamOnceWhenSignInAndDownloadStop) {
  withCancel();
  engine_->setSignIn("running");
  {
    std::lock_guard lock(engine_->mu);
    engine_->list.Dispatch = zibapi::AccountDispatch{.State = "running", .Done = 3, .Total = 17};
  }
  state().RefreshAccounts(ctx_);
  engine_->setSignIn("done");
  step();  // the download still runs
  // A new pending timer means that the read in between has been handled and the watch has decided
  // to go on, so the flag can be checked without a race.
  clock_.BlockUntilPending(1);
  EXPECT_TRUE(watching());
  {
    std::lock_guard lock(engine_->mu);
    engine_->list.Dispatch->State = "ready";
  }
  // Moves the clock directly instead of through `step`, since the timer has already been waited
  // for above.
  clock_.Advance(2s);
  StateTestAccess::WaitIdle(state());
  EXPECT_FALSE(watching());
  // One team read for the whole watch: the read that saw only the sign-in finished must not have
  // caused one.
  EXPECT_EQ(engine_->teamReadCount(), 1);
  const AccountsView view = state().Accounts();
  ASSERT_NE(view.List, nullptr);
  EXPECT_EQ(view.List->Dispatch->State, "ready") << "every watch read is stored";
  EXPECT_EQ(view.List->Login->State, "done");
}

// Sets up both a list and a failure text, so that unpairing has something to clear, and a standby
// status that has to survive because it comes from a program on this Mac and not from the engine.
TEST_F(AccountsFixture, UnpairingForgetsTheAccountsButKeepsTheProgramViews) {
  standbyRun = [](const base::Context&, std::vector<std::string>) {
    return ProgramOutput{.Output = R"({"this":"Studio","main":"Studio"})"};
  };
  state().RefreshStandby(base::Background());
  engine_->changeErr = zibapi::NewAccountError({.Code = "busy"});
  state().AccountAction(base::Background(), "a", "login");
  // The change before this failed, yet the list is there: the accounts are read after a failed
  // change too.
  ASSERT_NE(state().Accounts().List, nullptr);
  ASSERT_TRUE(state().Unpair());
  const Snapshot s = state().Snapshot();
  EXPECT_EQ(s.Accounts.List, nullptr);
  EXPECT_EQ(s.Accounts.Error, "");
  ASSERT_TRUE(s.Standby.Status.has_value());
  EXPECT_EQ(s.Standby.Status->This, "Studio");
}

// Blank lines are dropped before counting, so the first case finds three lines for its n of 3. A
// prefix is removed only with the space after "standby" and the closing bracket; "[standby] x"
// stays whole.
TEST(LastLines, KeepsTheLastWordsOfAnOutput) {
  struct Case {
    std::string name;
    std::string output;
    int n;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"stamped, empty and plain lines",
       "[standby 2026-01-01T10:00:00] stopping peer\n\n[standby 10:00:05] took over\ndone\n", 3,
       "stopping peer\ntook over\ndone"},
      {"only the last n", "one\ntwo\nthree\n", 2, "two\nthree"},
      {"fewer than n, lines trimmed", "  only \r\n", 3, "only"},
      {"a bracket that is not the program's", "[note] kept\n", 3, "[note] kept"},
      {"the stamp needs its space", "[standby] x\n", 3, "[standby] x"},
      {"a stamp without its closing", "[standby 10:00 unfinished\n", 3,
       "[standby 10:00 unfinished"},
      {"nothing", "\n \n", 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LastLines(c.output, c.n), c.want) << c.name;
}

TEST(ProgramStatus, ValidOnlyWithItsKeyField) {
  // The two raw strings join into one JSON text, as adjacent literals do.
  std::optional<StandbyStatus> standby = DecodeStandbyStatus(
      R"({"this":"Air","peer":"Studio","main":"Studio","thisRuns":false,"peerReachable":true,)"
      R"("peerRuns":true,"syncedAt":"2026-01-01T10:00:00Z"})");
  ASSERT_TRUE(standby.has_value());
  EXPECT_EQ(standby->Peer, "Studio");
  EXPECT_TRUE(standby->PeerReachable && standby->PeerRuns && !standby->ThisRuns);
  std::optional<ZevPoolStatus> pool =
      DecodeZevPoolStatus(R"({"mode":"remote","host":"Studio","healthy":true,"accounts":4})");
  ASSERT_TRUE(pool.has_value());
  EXPECT_EQ(pool->Accounts, 4);
  EXPECT_TRUE(pool->Healthy);
  // An empty "this", a missing one, an array, text that is not JSON and no text at all each have
  // to give no status rather than one with default fields.
  for (const char* invalid : {R"({"this":""})", R"({"peer":"x"})", "[]", "not json", ""})
    EXPECT_FALSE(DecodeStandbyStatus(invalid).has_value()) << invalid;
  for (const char* invalid : {R"({"mode":""})", R"({"host":"x"})", "{"})
    EXPECT_FALSE(DecodeZevPoolStatus(invalid).has_value()) << invalid;
}

// Runs the two kinds of switch on the same four lines of output to show how they differ: the pool
// keeps two lines and only on failure, the standby keeps three in either case.
TEST_F(AccountsFixture, SwitchesKeepTheirLastLinesAndRunOneAtATime) {
  const std::string out = "[standby 10:00] one\ntwo\nthree\nfour\n";
  // Captured by reference, so setting it later turns the next run of the same runner into a
  // failure.
  base::Error fail;
  int poolRuns = 0;
  poolRun = [&](const base::Context&, std::vector<std::string> args) {
    // The status read after a switch comes through the same runner. It is answered first, so that
    // `poolRuns` counts switches alone.
    if (args[0] == "status") return ProgramOutput{.Output = R"({"mode":"local"})"};
    ++poolRuns;
    // Called from within the running switch. If it were not dropped it would enter this runner
    // again and `poolRuns` would not stay at 1.
    state().SwitchZevPool(base::Background(), "remote");  // dropped: one runs
    EXPECT_TRUE(state().Snapshot().ZevPool.Switching);
    return ProgramOutput{.Output = out, .Err = fail};
  };
  state().SwitchZevPool(base::Background(), "local");
  ZevPoolView pool = state().Snapshot().ZevPool;
  EXPECT_EQ(poolRuns, 1);
  EXPECT_EQ(pool.Result, "") << "a pool switch that succeeds says nothing";
  EXPECT_FALSE(pool.Failed || pool.Switching);
  ASSERT_TRUE(pool.Status.has_value()) << "the status is read after the switch";

  fail = base::Error::New("exit status 1");
  state().SwitchZevPool(base::Background(), "local");
  pool = state().Snapshot().ZevPool;
  // Two of the four lines are kept, "three" and "four". The failure does not hide the status,
  // which is read again after it.
  EXPECT_EQ(pool.Result, "three\nfour");
  EXPECT_TRUE(pool.Failed);

  std::vector<std::string> standbyArgs;
  standbyRun = [&](const base::Context&, std::vector<std::string> args) {
    standbyArgs.push_back(args[0]);
    // An empty status text does not decode. The kept lines must not depend on the status read that
    // follows the switch.
    return ProgramOutput{.Output = args[0] == "status" ? std::string() : out};
  };
  state().MakeMain(base::Background());
  EXPECT_EQ(state().Snapshot().Standby.Result, "two\nthree\nfour")
      << "a host switch keeps its lines also on success";
  state().HandOver(base::Background());
  // Each switch is followed by one status read, in that order, so two switches make four runs.
  EXPECT_EQ(standbyArgs, (std::vector<std::string>{"takeover", "status", "handover", "status"}));
}

// First stores a good status, then lets two reads end with their context, once by the time limit
// and once by the caller. Neither may replace what is already shown.
TEST_F(AccountsFixture, AStatusReadWhoseContextEndsChangesNothing) {
  standbyRun = [](const base::Context&, std::vector<std::string>) {
    return ProgramOutput{.Output = R"({"this":"Air","main":"Air"})"};
  };
  state().RefreshStandby(base::Background());
  // The next read hangs until its 30-second limit ends it.
  standbyRun = [](const base::Context& ctx, std::vector<std::string>) {
    ctx.Wait();
    // This error would normally mark the program as missing and drop the status. Because the
    // context has ended, the state has to ignore it.
    return ProgramOutput{.Err = ErrStandbyMissing()};
  };
  // The read blocks until the clock moves, so it needs a thread of its own while this one moves
  // the clock.
  std::thread reader([&] { state().RefreshStandby(base::Background()); });
  clock_.BlockUntilPending(1);
  clock_.Advance(30s);
  reader.join();
  StandbyView view = state().Snapshot().Standby;
  ASSERT_TRUE(view.Status.has_value());
  EXPECT_EQ(view.Status->This, "Air");
  EXPECT_FALSE(view.Missing);

  // So does one the caller cancels.
  auto [cancelled, cancel] = base::WithCancel(base::Background());
  cancel();
  // The hanging runner is still in place, but its wait returns at once because the context ended
  // before the read began.
  state().RefreshStandby(cancelled);
  EXPECT_TRUE(state().Snapshot().Standby.Status.has_value());
  EXPECT_FALSE(state().Snapshot().Standby.Missing);
}

// The real runners over the stand-in programs in a temporary home.
class ProgramRunners : public AccountsFixture {
 protected:
  // Runs the base set-up first and then puts the real runners in place, which works because the
  // state looks the runners up at each call.
  void SetUp() override {
    AccountsFixture::SetUp();
    standbyRun = [](const base::Context& ctx, std::vector<std::string> args) {
      return RunStandbyProgram(ctx, args);
    };
    poolRun = [](const base::Context& ctx, std::vector<std::string> args) {
      return RunZevPoolProgram(ctx, args);
    };
    base::Result<std::string> home = base::MkdirTemp("", "accounts-home-*");
    ASSERT_TRUE(home);
    home_ = *home;
    bin_ = base::filepath::Join({home_, ".local", "bin"});
    ASSERT_TRUE(base::MkdirAll(bin_, 0755));
    // The value is copied before HOME is set, since setenv may make the pointer from getenv
    // invalid.
    const char* was = std::getenv("HOME");
    if (was != nullptr) oldHome_ = was;
    setenv("HOME", home_.c_str(), 1);
    // A variable with the "HC_" prefix that the tests expect to be absent from the environment of
    // the started programs.
    setenv("HC_TOKEN", "secret", 1);
  }
  // The base tear-down comes first, so that no task of the state is still using HOME or the folder
  // when they are put back and removed.
  void TearDown() override {
    AccountsFixture::TearDown();
    if (oldHome_) setenv("HOME", oldHome_->c_str(), 1);
    unsetenv("HC_TOKEN");
    (void)base::RemoveAll(home_);
  }
  // Places the stand-in `name` in the home's bin folder.
  void place(std::string_view name) {
    std::optional<std::string> tools = base::StandinToolsDir();
    ASSERT_TRUE(tools);
    base::Result<std::string> script = base::ReadFile(base::filepath::Join({*tools, name}));
    ASSERT_TRUE(script);
    ASSERT_TRUE(base::WriteFile(base::filepath::Join({bin_, name}), *script, 0755));
  }
  void beside(std::string_view name, std::string_view suffix, std::string_view bytes) {
    ASSERT_TRUE(base::WriteFile(
        base::filepath::Join({bin_, std::string(name) + std::string(suffix)}), bytes, 0644));
  }
  // Gives an empty string when the file does not exist, so a comparison with an expected log fails
  // instead of the helper stopping the test.
  std::string read(std::string_view name, std::string_view suffix) {
    return base::ReadFile(base::filepath::Join({bin_, std::string(name) + std::string(suffix)}))
        .value_or("");
  }

  std::string home_;
  std::string bin_;
  // None when HOME was not set at the start, which is different from HOME being set to an empty
  // value.
  std::optional<std::string> oldHome_;
};

TEST_F(ProgramRunners, StandbyRunsThroughBashWithoutTheApplicationsVariables) {
  place("zib-standby");
  // The spaces around the JSON are deliberate: the status has to be trimmed before it is decoded.
  beside("zib-standby", ".status", R"( {"this":"Air","peer":"Studio","main":"Studio"} )");
  state().RefreshStandby(base::Background());
  StandbyView view = state().Snapshot().Standby;
  ASSERT_TRUE(view.Status.has_value());
  EXPECT_EQ(view.Status->Main, "Studio");
  EXPECT_FALSE(view.Missing);
  EXPECT_EQ(read("zib-standby", ".calls"), "status --json\n");
  const std::string env = read("zib-standby", ".env");
  EXPECT_NE(env.find("HOME=" + home_), std::string::npos);
  EXPECT_EQ(env.find("HC_"), std::string::npos);

  // Without the program the view says so, and drops the status.
  ASSERT_TRUE(base::Remove(base::filepath::Join({bin_, "zib-standby"})));
  state().RefreshStandby(base::Background());
  view = state().Snapshot().Standby;
  EXPECT_TRUE(view.Missing);
  EXPECT_FALSE(view.Status.has_value());
  // The call log still holds the single line from the first read, so the missing program was
  // noticed without starting anything.
  EXPECT_EQ(read("zib-standby", ".calls"), "status --json\n") << "nothing ran";
}

TEST_F(ProgramRunners, AFailedPoolSwitchKeepsItsLastTwoLines) {
  place("zev-pool");
  beside("zev-pool", ".status", R"({"mode":"home","host":"Studio","accounts":3})");
  beside("zev-pool", ".out", "stopping tunnel\ncopying accounts\ncopy failed: disk full\n");
  beside("zev-pool", ".exit", "3");
  state().SwitchZevPool(base::Background(), "local");
  ZevPoolView view = state().Snapshot().ZevPool;
  EXPECT_TRUE(view.Failed);
  EXPECT_EQ(view.Result, "copying accounts\ncopy failed: disk full");
  ASSERT_TRUE(view.Status.has_value());
  EXPECT_EQ(view.Status->Accounts, 3);
  // The switch runs first and the status read second. Unlike the standby program, this one is
  // asked for its status without "--json".
  EXPECT_EQ(read("zev-pool", ".calls"), "local\nstatus\n");
  EXPECT_EQ(read("zev-pool", ".env").find("HC_"), std::string::npos);
}

TEST_F(ProgramRunners, AHangingSwitchEndsWithItsCaller) {
  place("zib-standby");
  beside("zib-standby", ".out", "[standby 10:00:00] waiting for Studio\n");
  beside("zib-standby", ".hang", "");
  auto [ctx, cancel] = base::WithCancel(base::Background());
  // The switch blocks until the process ends, so it runs beside the test, which has to cancel it.
  std::thread switcher([&] { state().MakeMain(ctx); });
  // Real time: the stand-in is a real process.
  const std::string hanging = base::filepath::Join({bin_, "zib-standby.hanging"});
  ASSERT_TRUE(base::testing::Eventually([&] { return base::PathExists(hanging); }, 10ms));
  EXPECT_EQ(read("zib-standby", ".calls"), "takeover\n");
  EXPECT_TRUE(state().Snapshot().Standby.Switching);
  cancel();
  switcher.join();
  const StandbyView view = state().Snapshot().Standby;
  EXPECT_FALSE(view.Switching);
  EXPECT_TRUE(view.Failed);
  // What the program printed before it was killed is kept, without its "[standby 10:00:00] "
  // prefix.
  EXPECT_EQ(view.Result, "waiting for Studio");
}

}  // namespace accounts_test
}  // namespace kuvo::appstate
