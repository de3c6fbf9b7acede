// The first-run setup layout, the guide's screens and the pairing view: their
// rules as tables, and frames over a real guide (a fake Mac with the stand-in
// tools) and the real state model.

#include "apps/mac/onboarding/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/mac/internal/firstrun/guide_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/onboarding/onboarding.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/testing/loopback_port.h"
#include "orvo/transfer/file_url.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::Connection;
using mark = guideStepEntry::mark;

// The defaults give an idle guide without an error, so a table row names only what differs:
// guideAt(5) is a finished one.
firstrun::Snapshot guideAt(int step, bool running = false, std::string error = "") {
  firstrun::Snapshot g;
  g.step = step;
  g.Running = running;
  g.Error = std::move(error);
  return g;
}

// "1 Choose AI*" style: number (or "✓" when done), name, "*" when current.
std::string bar(int step, bool api, bool account, bool signingIn) {
  // Flattens guideBar's entries into one string, so that a failed case prints the whole bar. A
  // done entry loses its number: step 3 of the plain run gives "✓ Choose AI | ✓ Install | 3 Sign
  // in* | 4 Start".
  std::string out;
  for (const guideStepEntry& e : guideBar(step, api, account, signingIn)) {
    if (!out.empty()) out += " | ";
    out += e.state == mark::done ? "✓" : std::to_string(e.number);
    out += " " + e.name + (e.state == mark::current ? "*" : "");
  }
  return out;
}

TEST(GuideBar, EntriesAndMarksForEveryKindOfRun) {
  locales::ScopedLocale english{"en"};
  // The step is the guide's own number, not the one displayed. An account puts an entry in front
  // and an API key removes the agent sign-in, so step 2 shows as "2 Install" with an API key alone
  // and as "3 Install" with an account alone.
  struct {
    int step;
    bool api, account, signingIn;
    std::string want;
  } cases[] = {
      {1, false, false, false, "1 Choose AI* | 2 Install | 3 Sign in | 4 Start"},
      {3, false, false, false, "✓ Choose AI | ✓ Install | 3 Sign in* | 4 Start"},
      {2, true, false, false, "✓ Choose AI | 2 Install* | 3 Start"},
      {4, true, true, false, "✓ Account | ✓ Choose AI | ✓ Install | 4 Start*"},
      {2, false, true, false, "✓ Account | ✓ Choose AI | 3 Install* | 4 Sign in | 5 Start"},
      // Signing in first: only the account is current, nothing is done.
      {1, false, true, true, "1 Account* | 2 Choose AI | 3 Install | 4 Sign in | 5 Start"},
      {1, true, true, true, "1 Account* | 2 Choose AI | 3 Install | 4 Start"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bar(c.step, c.api, c.account, c.signingIn), c.want)
        << c.step << c.api << c.account << c.signingIn;
  }
}

TEST(GuideCards, EnabledOnlyWhenIdleAndContinuingAFixedSetup) {
  // The two chips follow the agent alone, while the cards also depend on the kind of setup: a
  // fixed free setup for Claude disables the Claude card but leaves the Claude chip enabled.
  // Running disables all six, whatever is fixed.
  struct {
    const char* what;
    bool running = false;
    const char* fixed = "";
    bool fixedAPI = false, fixedFree = false;
    // Claude card, Codex card, API card, free card, Claude chip, Codex chip.
    std::vector<bool> want;
  } cases[] = {
      {"nothing fixed", false, "", false, false, {true, true, true, true, true, true}},
      {"running", true, "", false, false, {false, false, false, false, false, false}},
      {"fixed Codex", false, "codex", false, false, {false, true, false, false, false, true}},
      {"fixed API Claude", false, "claude", true, false, {true, false, true, false, true, false}},
      {"fixed free", false, "claude", false, true, {false, false, false, true, true, false}},
      {"an unknown agent is Claude",
       false,
       "other",
       false,
       false,
       {true, false, false, false, true, false}},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh snapshot at step 1, so no fixed value carries over from the
    // row before.
    firstrun::Snapshot g = guideAt(1, c.running);
    g.Fixed = c.fixed;
    g.FixedAPI = c.fixedAPI;
    g.FixedFree = c.fixedFree;
    std::vector<bool> got = {subscriptionCardEnabled(g, "claude"),
                             subscriptionCardEnabled(g, "codex"),
                             apiCardEnabled(g),
                             freeCardEnabled(g),
                             apiAgentChipEnabled(g, "claude"),
                             apiAgentChipEnabled(g, "codex")};
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(GuideForm, ModelHintErrorBlockAndFileAddresses) {
  locales::ScopedLocale english{"en"};
  // The provider decides the hint while it is set; once it is cleared below, the agent's name
  // takes its place.
  firstrun::guideAPIForm form{.agent = "claude", .provider = "kimi"};
  EXPECT_EQ(modelHint(form), "Leave blank to use the model recommended by Kimi");
  form.provider.clear();
  EXPECT_EQ(modelHint(form), "Leave blank to use the default for Claude Code");
  form.agent = "codex";
  EXPECT_EQ(modelHint(form), "Leave blank to use the default for Codex");

  // The last argument says whether the API form is open. The form draws its own error, so the
  // general block steps aside for it, but only on step 1: at step 2 the same argument changes
  // nothing.
  EXPECT_FALSE(guideErrorShown(guideAt(2, /*running=*/true, "failed"), false)) << "still running";
  EXPECT_TRUE(guideErrorShown(guideAt(2, false, "failed"), true)) << "the form is only on step 1";
  EXPECT_FALSE(guideErrorShown(guideAt(1, false, "failed"), true)) << "the form shows it";
  EXPECT_TRUE(guideErrorShown(guideAt(1, false, "failed"), false));
  EXPECT_FALSE(guideErrorShown(guideAt(1), false));

  // Characters outside ASCII are escaped byte by byte in UTF-8, so 商 becomes the three escapes
  // %E5%95%86. The slashes stay as separators, while "#" must be escaped or it would begin a
  // fragment and cut the path short.
  EXPECT_EQ(orvo::transfer::FileURL("/Applications/商汤小浣熊.app"),
            "file:///Applications/%E5%95%86%E6%B1%A4%E5%B0%8F%E6%B5%A3%E7%86%8A.app");
  EXPECT_EQ(orvo::transfer::FileURL("/A b/c#d"), "file:///A%20b/c%23d");
}

TEST(SetupStatus, TheFirstRuleThatAppliesWords) {
  locales::ScopedLocale english{"en"};
  // The other snapshots vary this one or a blank one by a single cause. The failed one stays
  // Online, which shows that a pairing error is enough for trouble whatever the connection says.
  appstate::Snapshot online;
  online.Connection = Connection::Online;
  appstate::Snapshot expired = online;
  expired.Connection = Connection::Expired;
  appstate::Snapshot noted;
  noted.Connection = Connection::Unpaired;
  noted.Note = "The engine went away";
  appstate::Snapshot failed = online;
  failed.PairingError = "Pairing failed";
  // A running step that still carries the error of the run before, for the rule that trouble is
  // shown only when idle.
  firstrun::Snapshot running2 = guideAt(2, true, "old error");
  // The first row is Online at step 5 and still reads as connecting: setupStatus does not know
  // that setup is over, which App::setupShown decides. The row at step 0 with an error fixes the
  // order of those two checks.
  struct {
    const char* what;
    bool signInFirst;
    firstrun::Snapshot g;
    appstate::Snapshot snap;
    setupWords want;
  } cases[] = {
      {"done, connecting", false, guideAt(5), online, {"Connecting…", false, true}},
      {"done, expired", false, guideAt(5), expired, {"Can’t connect to Kuvo", true, false}},
      {"done, pairing failed", false, guideAt(5), failed, {"Can’t connect to Kuvo", true, false}},
      {"done, unpaired with a note",
       false,
       guideAt(5),
       noted,
       {"Can’t connect to Kuvo", true, false}},
      {"an error beats the move",
       false,
       guideAt(0, false, "x"),
       online,
       {"Something went wrong", true, false}},
      {"an error while running again", false, running2, online, {"Installing…", false, true}},
      {"move", false, guideAt(0), online, {"Move to Applications first", false, false}},
      {"sign in first", true, guideAt(1), online, {"Sign in to Kuvo first", false, false}},
      {"installing", false, guideAt(2, true), online, {"Installing…", false, true}},
      {"signing in", false, guideAt(3, true), online, {"Waiting for you to sign in", false, true}},
      {"starting, idle", false, guideAt(4), online, {"Starting…", false, false}},
      {"testing", false, guideAt(1, true), online, {"Testing the connection…", false, true}},
      {"choose", false, guideAt(1), online, {"Choose an AI first", false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(setupStatus(c.signInFirst, c.g, c.snap), c.want) << c.what;
}

TEST(PairingView, TheFirstRuleThatAppliesGivesTheLineAndTheButton) {
  locales::ScopedLocale english{"en"};
  // Arguments go in the order connection, pairing, error, note, so a row can set several at once
  // and show which of them wins.
  auto snap = [](Connection c, bool pairing, std::string error, std::string note) {
    appstate::Snapshot s;
    s.Connection = c;
    s.Pairing = pairing;
    s.PairingError = std::move(error);
    s.Note = std::move(note);
    return s;
  };
  // Each state goes through both functions, because they part ways over a note. With a note alone
  // the pairing view leaves its line empty, while the setup block prints the note. When Waiting
  // with a note, the pairing view offers the button and the setup block keeps its spinner.
  struct {
    const char* what;
    appstate::Snapshot s;
    pairingWords view, setup;
  } cases[] = {
      {"expired wins",
       snap(Connection::Expired, true, "err", "note"),
       {"This Mac’s access has been revoked", "Reconnect"},
       {"This Mac’s access has been revoked", "Reconnect"}},
      {"pairing", snap(Connection::Unpaired, true, "err", "note"), {"Connecting…", ""}, {}},
      {"an error",
       snap(Connection::Unpaired, false, "err", "note"),
       {"err", "Retry"},
       {"err", "Retry"}},
      {"a note alone",
       snap(Connection::Unpaired, false, "", "note"),
       {"", "Reconnect"},
       {"note", "Reconnect"}},
      {"a note while waiting", snap(Connection::Waiting, false, "", "note"), {"", "Reconnect"}, {}},
      {"waiting", snap(Connection::Waiting, false, "", ""), {"Connecting…", ""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pairingState(c.s), c.view) << c.what;
    EXPECT_EQ(setupConnectState(c.s), c.setup) << c.what;
  }
}

// Frames of the guide's screens over a real guide on a fake Mac.
class SetupFrames : public testing::viewFrames {
 protected:
  void SetUp() override {
    port = base::testing::UnusedLoopbackPort();
    // Set before the base SetUp and cleared in TearDown, so that everything built in between sees
    // this port and a later test in the same process does not inherit it.
    setenv("KUVO_STANDIN_ENGINE_PORT", std::to_string(port).c_str(), 1);
    testing::viewFrames::SetUp();
    host.windowSize = {900, 1400, 1};
  }
  void TearDown() override {
    // A test may end without calling begin, hence the null check. The guide's work is joined
    // before the base class takes the view apart, and the fixture lets go of the guide only
    // afterwards.
    if (guide) guide->Join();
    testing::viewFrames::TearDown();
    guide.reset();
    unsetenv("KUVO_STANDIN_ENGINE_PORT");
  }
  // The App and the fixture hold the same guide, so a click on a drawn screen can be checked
  // through guide->Snap(). Anything the guide should find on the fake Mac has to be written before
  // this call.
  void begin(firstrun::Options o) {
    guide = std::make_shared<firstrun::Guide>(std::move(o));
    app->guide = guide;
    guide->Begin(base::Background());
  }
  // Waits for Running to clear and then joins, so the snapshot returned is taken after the work
  // has ended. If the wait times out the test is marked as failed but still goes on to the join.
  firstrun::Snapshot finished() {
    EXPECT_TRUE(firstrun::testing::eventually([&] { return !guide->Snap().Running; }));
    guide->Join();
    return guide->Snap();
  }
  // The view stays installed and takes a new snapshot on each build, so after one call a plain
  // frame() is enough to redraw the guide in its current state.
  void guideFrame() {
    view = [this](const ui::Context& ctx) { app->guideView(ctx, guide->Snap()); };
    frame();
  }
  // Compares whole texts: a part of a longer line does not match.
  bool has(const std::string& text) {
    std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  // The frame after the click draws its effect, so callers can look at texts at once. A missing
  // text leaves this helper only; the calling test continues with the failure recorded.
  void clickText(const std::string& text) {
    ui::node* n = textNode(text);
    ASSERT_NE(n, nullptr) << text;
    click(n);
    frame();
  }
  // Writes a configuration whose agent refers to the account "a". For "codex" and "subscription"
  // it reads
  // {"agent":{"kind":"codex","account":"a"},"accounts":{"a":{"kind":"subscription"}},"app":{"port":N}},
  // with N the same port as in the environment variable.
  void fixConfig(const std::string& agent, const std::string& kind) {
    mac.write(".zib/config.json", R"({"agent":{"kind":")" + agent +
                                      R"(","account":"a"},"accounts":{"a":{"kind":")" + kind +
                                      R"("}},"app":{"port":)" + std::to_string(port) + "}}");
  }

  locales::ScopedLocale english{"en"};
  firstrun::testing::fakeMac mac;
  int port = 0;
  std::shared_ptr<firstrun::Guide> guide;
};

TEST_F(SetupFrames, TheAPIFormShowsItsErrorOnlyForTheValuesThatFailed) {
  firstrun::Options o = mac.options();
  // Replaces the connection attempt with one that always refuses, so the error text is known and
  // no provider is contacted.
  o.Connect = [](const base::Context&, const firstrun::APIChoice&,
                 std::function<void(std::string)>) -> base::Result<firstrun::APISetup> {
    return base::Fail(base::Error::New("The key was refused."));
  };
  begin(o);
  ASSERT_EQ(guide->Snap().step, 1);
  guideFrame();
  clickText(locales::OnboardingApiRelayTitle());
  ASSERT_TRUE(app->guideAPI.open);
  // The form opens with an agent already chosen; the test never picks one.
  EXPECT_EQ(app->guideAPI.agent, "claude");
  EXPECT_FALSE(has(locales::OnboardingClaudeTitle())) << "the form stands in for the step";
  clickText("Kimi");
  app->guideAPI.key = "sk-1";
  frame();
  clickText(locales::OnboardingApiTry());
  EXPECT_EQ(finished().Error, "The key was refused.");
  guideFrame();
  EXPECT_TRUE(has("The key was refused."));
  EXPECT_FALSE(has(locales::CommonRetry())) << "the form shows the error itself";
  // The error belongs to the values that were tried. "sk-12" was not tried, so the message goes;
  // setting "sk-1" again below matches the failed attempt and the message returns without another
  // try.
  app->guideAPI.key = "sk-12";
  frame();
  EXPECT_FALSE(has("The key was refused.")) << "an edit hides it";
  app->guideAPI.key = "sk-1";
  frame();
  EXPECT_TRUE(has("The key was refused.")) << "the old value brings it back";
  // Back closes the form; the step then has the generic block.
  clickText(locales::OnboardingApiBack());
  EXPECT_FALSE(app->guideAPI.open);
  EXPECT_TRUE(has(locales::OnboardingClaudeTitle()));
}

TEST_F(SetupFrames, SigningInComesFirstUnlessTheAPIFormIsOpen) {
  begin(mac.options());
  // With this set, an idle step 1, nothing fixed and the form closed, every condition of
  // guideSignsInFirst holds.
  app->cloud = std::make_shared<cloudState>();  // signed out
  guideFrame();
  EXPECT_TRUE(has(locales::CloudIntro())) << "the account sign-in";
  EXPECT_FALSE(has(locales::OnboardingClaudeTitle()));
  EXPECT_TRUE(has(locales::OnboardingAccountStep()));
  // Opening the form breaks just one of those conditions, which is enough to bring the guide's own
  // screen back while still signed out.
  app->guideAPI.open = true;
  frame();
  EXPECT_FALSE(has(locales::CloudIntro()));
  EXPECT_FALSE(has(locales::OnboardingLoginStep())) << "an API key needs no agent sign-in";
  EXPECT_TRUE(has(locales::OnboardingApiIntro()));
}

TEST_F(SetupFrames, AFixedAgentLeavesOnlyItsOwnCardAndChip) {
  // The core, the linked tool, the signed-in file and the configuration are all in place before
  // begin, so the guide runs through to step 5 without a click.
  mac.addCore();
  mac.linkTool("codex");
  mac.write(".codex-standin-signed", "");
  fixConfig("codex", "subscription");
  begin(mac.options());
  ASSERT_EQ(finished().step, 5);
  // Going back leads to the choice of AI again, with the agent of the existing configuration still
  // fixed.
  guide->Back();
  ASSERT_EQ(guide->Snap().Fixed, "codex");
  guideFrame();
  EXPECT_TRUE(has(locales::OnboardingFixedAI("Codex")));
  // The disabled card is still drawn, so its text can be found and clicked; what shows that it is
  // disabled is that no run starts.
  clickText(locales::OnboardingClaudeTitle());
  EXPECT_FALSE(guide->Snap().Running) << "the Claude card is disabled";
  // Starts the form on the fixed agent, so a chip that did react would change the value to
  // "claude".
  app->guideAPI = {.open = true, .agent = "codex"};
  frame();
  clickText("Claude Code");
  EXPECT_EQ(app->guideAPI.agent, "codex") << "a disabled chip does not react";
}

TEST_F(SetupFrames, SetupEndsOnceDoneAndOnlineAndNeverComesBack) {
  mac.addCore();
  mac.linkTool("claude");
  // An API account needs no agent sign-in, so no signed-in file is written here and the guide
  // still reaches step 5.
  fixConfig("claude", "api");
  begin(mac.options());
  ASSERT_EQ(finished().step, 5);
  appstate::Snapshot snap;
  snap.Connection = Connection::Unpaired;
  EXPECT_TRUE(app->setupShown(snap).second) << "done, but not connected yet";
  for (Connection c : {Connection::Online, Connection::Disabled}) {
    // Clears the latch between rounds; left set by the Online round, it would make the Disabled
    // round pass without its connection being looked at.
    app->setupOver = false;
    snap.Connection = c;
    EXPECT_FALSE(app->setupShown(snap).second) << static_cast<int>(c);
    EXPECT_TRUE(app->setupOver);
    // The same connection showed the setup before the loop, so a false now can come only from the
    // latch.
    snap.Connection = Connection::Unpaired;
    EXPECT_FALSE(app->setupShown(snap).second) << "it never comes back";
  }
}

TEST_F(SetupFrames, TheSetupCardOpensTheNewTaskPageWithTheFocus) {
  begin(mac.options());
  view = [this](const ui::Context& ctx) {
    // Snap and draw in the order the two methods need: setupShown decides first, and setupView
    // gets the guide snapshot that it returned.
    auto [g, shown] = app->setupShown(app->state->Snapshot());
    if (shown) app->setupView(ctx, g, app->state->Snapshot());
  };
  // Starts on another page, so that "new" after the click is a real change.
  app->sel = "highlights";
  frame();
  EXPECT_TRUE(has(locales::SetupChoose()));
  EXPECT_TRUE(has(locales::SetupHeading()));
  clickText(locales::SetupChoose());
  EXPECT_EQ(app->sel, "new");
  EXPECT_TRUE(app->focusNew);
}

class PairingFrames : public testing::viewFrames {
 protected:
  void SetUp() override {
    // Assigned before the base SetUp, so the App's state is built with this replacement. Each
    // pairing attempt is counted and then fails, which leaves a state that offers another try.
    tuneDeps = [this](appstate::Deps& d) {
      d.RunPairCLI = [this](
                         const base::Context&,
                         std::string_view) -> base::Result<std::shared_ptr<zibcli::PairProcess>> {
        ++runs;
        return base::Fail(base::Error::New("no engine command line"));
      };
    };
    testing::viewFrames::SetUp();
    // From here dispatched work collects in queued until runQueued, which lets a test place two
    // clicks before the first one's work has run.
    holdDispatch();
    view = [this](const ui::Context& ctx) { app->pairingView(ctx, app->state->Snapshot()); };
  }
  locales::ScopedLocale english{"en"};
  // Atomic because a pairing may be started away from the test's own thread.
  std::atomic<int> runs{0};
};

TEST_F(PairingFrames, TwoQuickRetriesStartOnePairing) {
  (void)app->state->AutoPair(base::Background(), "Mac");
  // This first attempt is the base for the count at the end: one here and one from the retry make
  // 2.
  ASSERT_EQ(runs, 1);
  app->state->setConnection(Connection::Unpaired, "");
  frame();
  ui::node* retry = textNode(locales::PairingRetry());
  ASSERT_NE(retry, nullptr);
  click(retry);
  frame();
  // Clicks again while the first retry is still queued. pairClicked is what must swallow it, so
  // the queue still holds one entry.
  click(retry);
  frame();
  EXPECT_EQ(queued.size(), 1u);
  runQueued();
  EXPECT_EQ(runs, 2);
  // If the flag stayed set after the work had run, the button would go dead after its first use.
  EXPECT_FALSE(app->pairClicked) << "the next click may pair again";
}

}  // namespace
}  // namespace kuvo::mac
