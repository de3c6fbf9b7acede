// AI accounts: the words of the add-source panel (local tools, account
// lines, free labels, download progress) and, against the stand-in engine
// and a loopback provider, adding an API key and a local tool.

#include "apps/mac/account/accounts.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/account/accounts_local.h"
#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/firstrun/provider_server_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/settings_frames_test_support.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/ui/core/context.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace ui_accounts_test {

namespace ui = orvo::ui;

// Most rows also meet a later rule's condition, so a changed order of the checks in localCLIStatus
// fails here. The first row, for one, is added, without a version, too old and signed in.
TEST(AccountWords, LocalToolStatusTakesTheFirstRuleThatApplies) {
  locales::ScopedLocale language{"en"};
  struct Case {
    std::string name;
    zibapi::LocalCLI tool;
    std::string text;
    bool canAdd;
  };
  // Members left out keep their defaults: SignedIn stays unset, which is the unknown sign-in.
  const std::vector<Case> cases = {
      {"added wins",
       {.Version = "", .SignedIn = true, .TooOld = true, .Added = true, .MinVersion = "2.0"},
       "Added",
       false},
      {"no version, signed in",
       {.SignedIn = true, .MinVersion = "2.0"},
       "Version unavailable (requires 2.0 or later)",
       false},
      {"too old, signed in",
       {.Version = "1.0", .SignedIn = true, .TooOld = true, .MinVersion = "2.0"},
       "Version too old (requires 2.0 or later)",
       false},
      {"unknown sign-in",
       {.Version = "2.1", .MinVersion = "2.0"},
       "Sign-in status unverified: check in Terminal first",
       false},
      {"signed in", {.Version = "2.1", .SignedIn = true}, "Signed in", true},
      {"signed out",
       {.Version = "2.1", .SignedIn = false},
       "Signed out: sign in in Terminal first",
       false},
  };
  for (const Case& c : cases) {
    const localCLIState got = localCLIStatus(c.tool);
    // The row's name is printed on failure, since the loop would not show which case broke.
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.canAdd, c.canAdd) << c.name;
  }
}

// Covers the three sign-in states of ChatGPT separately, as unset and false must give different
// words.
TEST(AccountWords, TheDescriptionLineOfEachKind) {
  locales::ScopedLocale language{"en"};
  struct Case {
    zibapi::Account account;
    std::string want;
  };
  // The last row has neither scheme nor agent: the host keeps its port, and the tool falls back to
  // Claude Code.
  const std::vector<Case> cases = {
      {{.Kind = "claude"}, "Claude subscription · Claude Code sign-in on this Mac"},
      {{.Kind = "chatgpt"}, "ChatGPT subscription · Sign-in status unverified"},
      {{.Kind = "chatgpt", .SignedIn = false}, "ChatGPT subscription · Signed out"},
      {{.Kind = "chatgpt", .SignedIn = true}, "ChatGPT subscription · Signed in"},
      {{.Kind = "api", .Agent = "codex", .BaseURL = "https://api.example.com/v1/x"},
       "API key · api.example.com · For Codex"},
      {{.Kind = "api", .BaseURL = "relay.example.com:8080"},
       "API key · relay.example.com:8080 · For Claude Code"},
  };
  for (const Case& c : cases) EXPECT_EQ(accountKindText(c.account), c.want) << c.want;
}

TEST(AccountWords, FreeLabelsCountOnFromTwo) {
  // Builds a reply whose list is present even with no labels, so the empty row tests an empty list
  // and not a missing one.
  auto reply = [](std::vector<std::string> labels) {
    zibapi::AccountsResponse r;
    // The list is optional and must be created before anything is pushed into it.
    r.Accounts.emplace();
    for (std::string& label : labels) r.Accounts->push_back({.Label = std::move(label)});
    return r;
  };
  struct Case {
    std::vector<std::string> taken;
    std::string base;
    std::string want;
  };
  // "Kimi 2" alone leaves "Kimi" free, so the counter is not used. With both taken, counting goes
  // on to 3.
  const std::vector<Case> cases = {
      {{}, "Kimi", "Kimi"},
      {{"Kimi"}, "Kimi", "Kimi 2"},
      {{"Kimi", "Kimi 2"}, "Kimi", "Kimi 3"},
      {{"Kimi 2"}, "Kimi", "Kimi"},
      {{"中转服务", "中转服务 2"}, std::string(kRelayLabel), "中转服务 3"},
  };
  for (const Case& c : cases) {
    const zibapi::AccountsResponse r = reply(c.taken);
    EXPECT_EQ(freeAccountLabel(&r, c.base), c.want) << c.want;
  }
  // A missing reply is a case of its own, as before the first list has arrived.
  EXPECT_EQ(freeAccountLabel(nullptr, "Kimi"), "Kimi");
}

TEST(AccountWords, DownloadProgressInMegabytes) {
  locales::ScopedLocale language{"en"};
  // 3500000 / 1e6 is 3.5 and 17000000 / 1e6 is 17.0, each with one decimal. The zero total below
  // must drop both figures.
  EXPECT_EQ(downloadText({.State = "running", .Done = 3'500'000, .Total = 17'000'000}),
            "Downloading… 3.5 / 17.0 MB");
  EXPECT_EQ(downloadText({.State = "running", .Done = 3'500'000, .Total = 0}), "Downloading…");
}

TEST(AccountWords, TestAndAddWaitsForAKeyAndAPlace) {
  struct Case {
    std::string provider;
    std::string base;
    std::string key;
    bool busy;
    bool ready;
  };
  // Beside the two ready rows, each row breaks one condition: a key of spaces, neither provider
  // nor address, and busy. The padded address shows that surrounding spaces do no harm.
  const std::vector<Case> cases = {
      {"kimi", "", "sk-1", false, true}, {"kimi", "", "   ", false, false},
      {"", "", "sk-1", false, false},    {"", " https://relay.example.com ", "sk-1", false, true},
      {"kimi", "", "sk-1", true, false},
  };
  for (const Case& c : cases) {
    // The agent stays unset, since readiness does not depend on it.
    firstrun::guideAPIForm form;
    form.provider = c.provider;
    form.base = c.base;
    form.key = c.key;
    EXPECT_EQ(apiFormReady(form, c.busy), c.ready) << c.provider << "|" << c.base << "|" << c.key;
  }
}

// An App whose state model talks to a paired stand-in engine; what the
// engine received of the account calls.
class AddSource : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
  }
  // Tasks hold a pointer to the App, so they must end before the fixture is taken down.
  void TearDown() override {
    joinTasks();
    appFixture::TearDown();
  }
  // Gives the body of the first matching POST, or nothing if the engine got none; a later add
  // would not be seen.
  std::optional<nlohmann::json> added() {
    for (const standin::zib::Call& call : standin.engine->Received()) {
      if (call.method == "POST" && call.path() == "/api/accounts") {
        return nlohmann::json::parse(call.body);
      }
    }
    return std::nullopt;
  }

  appstate::PairedStandin standin = appstate::StartPairedStandin();
  locales::ScopedLocale language{"en"};
};

// Runs the check once directly to learn the base address and small model this server leads to,
// then expects the App to send the same.
TEST_F(AddSource, AnAPIKeyIsTestedThenAddedTrimmedWithWhatTheTestFound) {
  firstrun::testing::ProviderServer provider(firstrun::testing::ProviderServer::Scheme::http);
  base::Result<firstrun::APISetup> expected =
      firstrun::ConnectAPI(base::Background(), "claude", "", provider.Origin(), "typed-model",
                           "sk-good", [](std::string) {});
  ASSERT_TRUE(expected) << expected.error().Message();

  app->accountForm.api.open = true;
  // The padding must pass the check and be gone from the body, which expects "sk-good".
  app->accountForm.api.key = "  sk-good \n";
  app->testAccountAPI("claude", "", provider.Origin(), "typed-model", app->accountForm.api.key, "");
  // Read before joinTasks: the flag is set by the call itself, not by the task.
  EXPECT_TRUE(app->accountForm.testing);
  // Both the engine's record and the form are read only after the tasks have ended; earlier they
  // could still change.
  joinTasks();
  std::optional<nlohmann::json> body = added();
  ASSERT_TRUE(body);
  nlohmann::json want = {{"kind", "api"},
                         {"label", "中转服务"},
                         {"agent", "claude"},
                         {"baseUrl", expected->Base},
                         {"key", "sk-good"}};
  // Left out when the test found none, as every empty member is.
  if (!expected->SmallModel.empty()) want["smallModel"] = expected->SmallModel;
  // Comparing the whole body also catches members that should not have been sent.
  EXPECT_EQ(*body, want);
  EXPECT_FALSE(body->contains("model")) << "the typed model only served the test";
  EXPECT_FALSE(app->accountForm.testing);
  EXPECT_FALSE(app->accountForm.api.open) << "closed and emptied after the add";
  EXPECT_EQ(app->accountForm.api.key, "");
}

// A failed check must neither reach the engine nor cost the user the typed values.
TEST_F(AddSource, AFailedTestKeepsTheFormWithTheChecksWords) {
  firstrun::testing::ProviderServer provider(firstrun::testing::ProviderServer::Scheme::http);
  app->accountForm.api = {
      .open = true, .agent = "claude", .base = provider.Origin(), .key = "sk 1"};
  app->testAccountAPI("claude", "", provider.Origin(), "", "sk 1", "Mine");
  joinTasks();
  // No POST at all: the add is skipped, not sent and then refused.
  EXPECT_FALSE(added());
  EXPECT_FALSE(app->accountForm.testing);
  EXPECT_TRUE(app->accountForm.api.open);
  // The key stays so that it can be corrected in place.
  EXPECT_EQ(app->accountForm.api.key, "sk 1");
  EXPECT_EQ(app->accountForm.err, locales::FirstrunKeyInvalid());
}

// Draws the card, clicks Add and reads what the engine received. The second tool is not found and
// so offers no button.
TEST_F(AddSource, AddOnASignedInLocalToolSendsOnlyLocalAndKind) {
  const std::vector<zibapi::LocalCLI> tools = {
      {.Kind = "codex", .CLI = "codex", .Found = true, .Version = "0.50", .SignedIn = true},
      {.Kind = "claude", .CLI = "claude", .Found = false},
  };
  testing::settingsFrames page(
      [&](const ui::Context& ctx) { app->accountLocalCLIs(ctx, tools, false); });
  page.frame();
  EXPECT_TRUE(page.drew("codex 0.50 · Signed in"));
  EXPECT_FALSE(page.drew("claude · Added"));
  // Only the codex row can be added, so the first Add node belongs to it.
  page.click(page.nodes(locales::AccountsLocalAdd()).front());
  joinTasks();
  std::optional<nlohmann::json> body = added();
  ASSERT_TRUE(body);
  // The exact match shows that the tool's name, version and sign-in state are not sent along.
  EXPECT_EQ(*body, (nlohmann::json{{"local", true}, {"kind", "codex"}}));

  // Found is left at its default of false, so with no tool found even the heading must be missing.
  const std::vector<zibapi::LocalCLI> none = {{.Kind = "claude", .CLI = "claude"}};
  testing::settingsFrames empty(
      [&](const ui::Context& ctx) { app->accountLocalCLIs(ctx, none, false); });
  empty.frame();
  EXPECT_FALSE(empty.drew(locales::AccountsLocalFound()));
}

}  // namespace ui_accounts_test
}  // namespace kuvo::mac
