// The AI accounts through the real engine client against the stand-in
// engine: a browser sign-in and the component download watched until the
// engine finishes them, and the engine's refusals in words.

#include <gtest/gtest.h>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "standin/zib/state_edit.h"

namespace kuvo::appstate {
namespace {

class AccountsStandin : public StandinFixture {
 protected:
  void SetUp() override {
    // The accounts are loaded before the state is made. One can sign in and the other, of kind
    // "api", cannot, which the refusal test uses.
    Load(R"({"accounts":{"configured":true,"accounts":[
      {"name":"chatgpt-1","kind":"chatgpt","label":"ChatGPT"},
      {"name":"api-2","kind":"api","label":"Relay"}]}})");
    MakeState();
  }
  // Sets the engine's `record` ("login" or "dispatch") to `state`.
  void finish(const char* record, const char* state) {
    // Changes the engine's data directly, without telling the state, so the state can learn of it
    // only by asking again.
    engine().Data().Edit([&](standin::zib::StateEdit& edit) {
      edit.Member("accounts", base::Json::object())[record]["state"] = state;
    });
  }
  int teamReads() { return CallsTo(engine(), "GET", "/app/team"); }
};

TEST_F(AccountsStandin, ASignInIsWatchedUntilTheEngineFinishesIt) {
  // The watch runs under this context, so the cancel at the end stops it if it is still going.
  auto [ctx, cancel] = base::WithCancel(base::Background());
  state().AccountAction(ctx, "chatgpt-1", "login");
  // No waiting is needed: AccountAction reads the list again before it returns, so the running
  // sign-in is already in it.
  AccountsView view = state().Accounts();
  ASSERT_NE(view.List, nullptr);
  ASSERT_TRUE(view.List->Login.has_value());
  EXPECT_EQ(view.List->Login->Name, "chatgpt-1");
  EXPECT_EQ(view.List->Login->State, "running");
  EXPECT_EQ(view.Error, "");

  // The engine refuses a second sign-in while the first one runs, and the refusal shows up as the
  // catalogue's sentence.
  state().AccountAction(ctx, "chatgpt-1", "login");
  EXPECT_EQ(state().Accounts().Error, CatalogText("accountsLoginBusy"));

  // Counted after both actions and before the sign-in finishes, so the one extra read expected
  // below can come only from the watch.
  const int before = teamReads();
  finish("login", "done");
  EXPECT_TRUE(WaitFor([&] {
    AccountsView now = state().Accounts();
    return now.List->Login->State == "done" && teamReads() == before + 1;
  })) << "the watch stores the finished sign-in and reads the team";
  cancel();
}

TEST_F(AccountsStandin, ANewSettingsRevisionReadsTheAccounts) {
  state().HandleFrame(base::Background(), "settings", R"({"rev":7})");
  EXPECT_TRUE(WaitFor([&] {
    // The frame carries only a revision, so the accounts arrive later from a read in the
    // background. The list is null until then, hence the checks before its size is taken.
    AccountsView view = state().Accounts();
    return view.List != nullptr && view.List->Accounts && view.List->Accounts->size() == 2;
  }));
  // Lets the remaining background work finish before the fixture is taken down.
  StateTestAccess::WaitIdle(state());
}

TEST_F(AccountsStandin, TheComponentDownloadIsWatchedToo) {
  auto [ctx, cancel] = base::WithCancel(base::Background());
  state().InstallDispatch(ctx);
  AccountsView view = state().Accounts();
  ASSERT_TRUE(view.List && view.List->Dispatch);
  EXPECT_EQ(view.List->Dispatch->State, "running");
  EXPECT_EQ(view.List->Dispatch->Total, 17000000);
  // Ends the download on the engine's side. The watch stops on any state other than "running", so
  // "ready" does here what "done" does for a sign-in.
  finish("dispatch", "ready");
  EXPECT_TRUE(WaitFor([&] { return state().Accounts().List->Dispatch->State == "ready"; }));
  cancel();
}

TEST_F(AccountsStandin, RefusalsOfTheEngineAreWorded) {
  struct Case {
    std::string name;
    std::function<void()> change;
    std::string want;
  };
  const base::Context bg = base::Background();
  // The first case names an account the engine does not have, the second one that exists but
  // cannot sign in. Each must get its own sentence, so a single general message would fail.
  const std::vector<Case> cases = {
      {"gone", [&] { state().RenameAccount(bg, "nobody", "x"); },
       CatalogText("accountsSourceGone")},
      {"an API account has no sign-in", [&] { state().AccountAction(bg, "api-2", "login"); },
       CatalogText("accountsChangeFailed")},
  };
  for (const Case& c : cases) {
    // Both changes run on one state, so the second error has to replace the first.
    c.change();
    EXPECT_EQ(state().Accounts().Error, c.want) << c.name;
  }
  state().AddAccount(bg, {.Kind = "api", .Label = "Second", .Key = "sk-test"});
  const AccountsView view = state().Accounts();
  // A change that succeeds clears the error left by the refused ones.
  EXPECT_EQ(view.Error, "");
  ASSERT_TRUE(view.List->Accounts.has_value());
  // The two loaded accounts and the new one; the refused changes added and removed nothing.
  EXPECT_EQ(view.List->Accounts->size(), 3u) << "the list is read after the change";
}

}  // namespace
}  // namespace kuvo::appstate
