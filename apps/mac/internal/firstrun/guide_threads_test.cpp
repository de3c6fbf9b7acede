#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "apps/mac/internal/firstrun/guide.h"
#include "apps/mac/internal/firstrun/guide_test_support.h"
#include "apps/mac/internal/firstrun/provider_server_test_support.h"
#include "apps/mac/locales/deferred.h"
#include "base/filepath.h"
#include "base/testing/loopback_port.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::firstrun {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::fakeMac;

// The guide's callbacks add to counters in this fixture. Members are destroyed in reverse order,
// so guide goes before the counters and before mac, whose home the run works in.
class Guided : public ::testing::Test {
 protected:
  Guided() {
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
    port = base::testing::UnusedLoopbackPort();
    setenv("KUVO_STANDIN_ENGINE_PORT", std::to_string(port).c_str(), 1);
  }
  ~Guided() override {
    if (guide) guide->Join();
    guide.reset();
    for (const char* name : {"KUVO_STANDIN_ENGINE_PORT", "KUVO_STANDIN_SETUP",
                             "KUVO_STANDIN_FREE_PROBE", "KUVO_STANDIN_CLAUDE_CODE"}) {
      unsetenv(name);
    }
    orvo::i18n::SetLocaleFunc(nullptr);
  }

  // Takes only Connect, APITransport and a positive Wait from o; other fields set there have no
  // effect. A second call in one test replaces the guide, while the home, the recorded calls and
  // both counters carry on.
  void make(Options o = {}) {
    Options base = mac.options();
    base.OnDone = [this] { ++done; };
    base.OnChange = [this] { ++changes; };
    base.Connect = std::move(o.Connect);
    base.APITransport = std::move(o.APITransport);
    if (o.Wait > base::Duration::zero()) base.Wait = o.Wait;
    guide = std::make_unique<Guide>(std::move(base));
  }
  // EXPECT is used because ASSERT can't leave a function that returns a value. Snap comes after
  // Join, so it shows the state in which the run ended.
  Snapshot finished() {
    EXPECT_TRUE(eventually([&] { return !guide->Snap().Running; }));
    guide->Join();
    return guide->Snap();
  }
  // Returns once the guide has looked again after this call: every change it
  // reports while it waits follows one look, so the second change from now
  // follows a look that began after the call.
  bool lookedAgain() {
    const int from = changes.load();
    return eventually([&] { return changes.load() >= from + 2; });
  }
  // Compares plain text, so spacing and order inside the fragment count. The lines cover the whole
  // test: after a second run, a match may stem from the first.
  bool recorded(std::string_view fragment) {
    for (const std::string& c : mac.calls()) {
      if (c.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  fakeMac mac;
  int port = 0;
  std::atomic<int> done{0};
  std::atomic<int> changes{0};
  std::unique_ptr<Guide> guide;
};

TEST_F(Guided, ASubscriptionRunInstallsSignsInAndStartsTheEngine) {
  // The install script lays out zezur-core and links the stand-in Claude Code.
  std::string claude = base::filepath::Join({mac.home(), "claude-standin"});
  // One fake curl serves both downloads. The script it prints looks at the name of the shell
  // running it: under bash it links claude, otherwise it writes an executable zezur-core.
  mac.fake("curl",
           "#!/bin/sh\ncat <<'SCRIPT'\n#!/bin/sh\nmkdir -p \"$HOME/.local/bin\"\n"
           "case \"$0\" in *bash) ln -s \"$HOME/claude-standin\" \"$HOME/.local/bin/claude\";;\n"
           "*) printf '#!/bin/sh\\n' > \"$HOME/.local/bin/zezur-core\"; chmod +x "
           "\"$HOME/.local/bin/zezur-core\";; esac\necho installed\nSCRIPT\n");
  // linkTool puts claude where it would count as installed, so it is moved aside. The run then has
  // to install it, and the script links to the new place.
  mac.linkTool("claude");
  ASSERT_EQ(::rename(base::filepath::Join({mac.home(), ".local", "bin", "claude"}).c_str(),
                     claude.c_str()),
            0);
  // The number is 2^64 - 1, which a double would round to 18446744073709551616. The comparison
  // with the rewritten file below shows that it survives digit for digit.
  mac.write(
      ".claude.json",
      R"({"numStartups":18446744073709551615,"prefs":{"theme":"dark"},"hasCompletedOnboarding":false})",
      0640);
  setenv("KUVO_STANDIN_CLAUDE_CODE", "code-123", 1);
  make();
  guide->Begin(base::Background());
  EXPECT_EQ(guide->Snap().step, 1);
  guide->Choose(base::Background(), "claude");
  ASSERT_TRUE(eventually([&] { return guide->Snap().AsksCode; }));
  Snapshot asking = guide->Snap();
  EXPECT_EQ(asking.step, 3);
  EXPECT_EQ(asking.LoginURL, "https://claude.example/oauth/authorize?code=true&state=s1");
  ASSERT_TRUE(guide->Answer("  code-123 \n"));

  Snapshot s = finished();
  EXPECT_EQ(s.step, 5) << s.Error;
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(done.load(), 1);
  EXPECT_TRUE(s.Have["zezur-core"]);
  EXPECT_TRUE(s.Have["claude"]);
  EXPECT_TRUE(s.Signed["claude"]);
  EXPECT_EQ(s.Fixed, "claude");
  EXPECT_EQ(mac.read(".claude.json"),
            "{\n  \"hasCompletedOnboarding\": true,\n  \"numStartups\": 18446744073709551615,\n"
            "  \"prefs\": {\n    \"theme\": \"dark\"\n  }\n}\n");
  EXPECT_TRUE(recorded(R"("args": [")" +
                       base::filepath::Join({mac.home(), "Applications", "Kuvo.app", "Contents",
                                             "Resources", "engine", "zib", "src", "cli.ts"}) +
                       R"(", "init", "--agent", "claude"])"));
  EXPECT_TRUE(recorded(R"("setup", "--start"])"));
  base::Result<void> late = guide->Answer("late");
  ASSERT_FALSE(late) << "no sign-in waits any more";
  EXPECT_EQ(locales::ErrorText(late.error()), "No code is needed right now.");
}

TEST_F(Guided, AnAPIRunSendsTheKeyOnStandardInput) {
  mac.addCore();
  mac.linkTool("codex");
  Options o;
  // Connect takes the place of the key check and accepts what it is given, so the address in this
  // test needs no server behind it.
  o.Connect = [](const base::Context&, const APIChoice& c, std::function<void(std::string)> p) {
    p("checking");
    return base::Result<APISetup>(
        APISetup{.Base = c.BaseURL, .Model = c.Model, .Key = c.Key, .Via = "responses"});
  };
  make(std::move(o));
  guide->Begin(base::Background());
  guide->ChooseAPI(base::Background(), {.agent = "codex",
                                        .BaseURL = "http://relay.lan:8080/v1",
                                        .Model = "gpt-x",
                                        .Key = "sk-secret"});
  Snapshot s = finished();
  EXPECT_EQ(s.step, 5) << s.Error;
  EXPECT_TRUE(s.API);
  EXPECT_EQ(s.Via, "responses");
  // The bracket right after --api-key-stdin ends the argument list, which shows that the key is
  // not among the arguments, where a process listing would reveal it.
  EXPECT_TRUE(recorded(R"("init", "--agent", "codex", "--api-base", "http://relay.lan:8080/v1", )"
                       R"("--model", "gpt-x", "--api-key-stdin"], )"));
  EXPECT_TRUE(recorded(R"("stdin": "sk-secret\n")"));
  EXPECT_FALSE(recorded(R"("args": ["login"])")) << "an API run signs nothing in";
}

TEST_F(Guided, TheBuiltInCheckTriesTheKeyBeforeAnythingIsWritten) {
  mac.addCore();
  mac.linkTool("claude");
  // A relay on the local network, over plain HTTP as the user typed it.
  testing::ProviderServer relay(testing::ProviderServer::Scheme::http);
  const std::string key = "sk-relay-0b7e55c1d9a2f348";
  relay.Answer(401, R"({"error":{"message":"key )" + key + R"( is not valid"}})");
  make();
  guide->Begin(base::Background());
  // The address ends in /v1 and the key in a line break. The init call expected after the retry
  // has the address without /v1 and the key followed by exactly one line break.
  APIChoice choice{.agent = "claude", .BaseURL = relay.Origin() + "/v1", .Key = key + "\n"};
  guide->ChooseAPI(base::Background(), choice);
  Snapshot s = finished();
  EXPECT_EQ(s.step, 1);
  EXPECT_EQ(s.Error, "Incorrect key: " + relay.HostPort() +
                         ": (The response contains your key and is hidden.)");
  EXPECT_FALSE(recorded(R"("init")")) << "nothing is written for a refused key";
  EXPECT_EQ(relay.Probes().size(), 2u) << "with and without /v1";

  relay.Answer(200, R"({"content":[{"type":"text","text":"OK"}]})");
  guide->Retry(base::Background());
  s = finished();
  EXPECT_EQ(s.step, 5) << s.Error;
  EXPECT_EQ(s.Via, relay.HostPort());
  EXPECT_TRUE(recorded(R"("init", "--agent", "claude", "--api-base", ")" + relay.Origin() +
                       R"(", "--api-key-stdin"])"));
  EXPECT_TRUE(recorded(R"("stdin": ")" + key + R"(\n")"));
}

TEST_F(Guided, TheCheckTalksThroughTheGivenTransport) {
  mac.addCore();
  mac.linkTool("claude");
  testing::ProviderServer relay;
  APIChoice choice{.agent = "claude", .BaseURL = relay.Origin(), .Key = "sk-tls-5e0c2b7d91a4"};
  // The guide's own client trusts the system's roots, which the test's
  // authority is not among: the key is never sent.
  make();
  guide->Begin(base::Background());
  guide->ChooseAPI(base::Background(), choice);
  Snapshot s = finished();
  EXPECT_EQ(s.step, 1);
  EXPECT_EQ(s.Error, "Can’t connect to " + relay.HostPort() + ": Certificate verification failed.");
  EXPECT_TRUE(relay.Probes().empty());

  Options o;
  o.APITransport = relay.Transport();
  make(std::move(o));
  guide->Begin(base::Background());
  guide->ChooseAPI(base::Background(), choice);
  s = finished();
  EXPECT_EQ(s.step, 5) << s.Error;
  EXPECT_EQ(s.Via, relay.HostPort());
  // The count covers both guides: none from the failed handshake and one from this run, whose
  // first try at the address is accepted.
  EXPECT_EQ(relay.Probes().size(), 1u);
  EXPECT_TRUE(recorded(R"("init", "--agent", "claude", "--api-base", ")" + relay.Origin() +
                       R"(", "--api-key-stdin"])"));
}

TEST_F(Guided, TheFreeRunWaitsForAPlainSmallSignInFile) {
  mac.addCore();
  mac.linkTool("claude");
  mac.write("FreeApp.app/Contents/Info.plist", "");
  std::string auth = FreeSource().Auth;
  mac.write("real-auth.json", R"({"access_token":"tok"})");
  // Writing the file creates the folders above it; it is then removed to make room for a link. The
  // link's target holds a usable token, so the link itself is what must be refused.
  mac.write(auth, "");
  std::string authPath = base::filepath::Join({mac.home(), auth});
  ASSERT_EQ(::unlink(authPath.c_str()), 0);
  ASSERT_EQ(
      ::symlink(base::filepath::Join({mac.home(), "real-auth.json"}).c_str(), authPath.c_str()), 0);
  make();
  guide->Begin(base::Background());
  guide->ChooseFree(base::Background());
  ASSERT_TRUE(eventually([&] { return guide->Snap().FreeApp; }));
  // FreeSigned would also be false if the guide had not looked yet, so the check below means
  // something only after another look.
  ASSERT_TRUE(lookedAgain());
  EXPECT_FALSE(guide->Snap().FreeSigned) << "a symbolic link is not a sign-in";
  EXPECT_EQ(guide->Snap().step, 3);

  ASSERT_EQ(::unlink(authPath.c_str()), 0);
  // 70,000 letters put the file above 65,536 bytes. The link was removed first, so this is a plain
  // file and its size is what rules it out.
  mac.write(auth, R"({"access_token":")" + std::string(70000, 'x') + "\"}");
  ASSERT_TRUE(lookedAgain());
  EXPECT_FALSE(guide->Snap().FreeSigned) << "larger than 64 KiB";

  // The trial prints no JSON line.
  mac.write(auth, R"({"access_token":" tok "})");
  // The token counts despite the spaces around it. The run gets through init and stops at the
  // trial, so the free choice is already fixed when the error appears.
  Snapshot s = finished();
  EXPECT_TRUE(s.FreeSigned);
  EXPECT_EQ(s.step, 4);
  EXPECT_EQ(s.Error, "The try didn’t run: probing the free model");
  EXPECT_TRUE(recorded(R"("init", "--agent", "claude", "--free", "zev"])"));
  EXPECT_TRUE(s.FixedFree);

  setenv("KUVO_STANDIN_FREE_PROBE", R"({"ok":true,"why":""})", 1);
  guide->Retry(base::Background());
  s = finished();
  EXPECT_EQ(s.step, 5) << s.Error;
}

TEST_F(Guided, AnExistingCodexConfigurationFixesTheAgent) {
  mac.addCore();
  mac.linkTool("codex");
  mac.write(".codex-standin-signed", "");
  mac.write(".zib/config.json",
            R"({"agent":{"kind":"codex","account":"a"},"accounts":{"a":{"kind":"subscription"}},)"
            R"("app":{"port":)" +
                std::to_string(port) + "}}");
  make();
  guide->Begin(base::Background());
  EXPECT_EQ(guide->Snap().Fixed, "codex");
  guide->Choose(base::Background(), "claude");  // ignored: running, and not the fixed agent
  Snapshot s = finished();
  EXPECT_EQ(s.step, 5) << s.Error;
  EXPECT_EQ(s.agent, "codex");
  EXPECT_FALSE(recorded(R"("init")"));
  guide->Back();
  guide->Choose(base::Background(), "claude");
  EXPECT_FALSE(guide->Snap().Running);
}

TEST_F(Guided, AnExistingAPIConfigurationIsUsedWithoutACheck) {
  mac.addCore();
  mac.linkTool("claude");
  // The account that agent names is of kind api, which makes this an API run although the test
  // makes no choice.
  mac.write(".zib/config.json",
            R"({"agent":{"kind":"claude","account":"k"},"accounts":{"k":{"kind":"api"}},)"
            R"("app":{"port":)" +
                std::to_string(port) + "}}");
  make();  // no key check at all: one would fail the run
  guide->Begin(base::Background());
  Snapshot s = finished();
  EXPECT_EQ(s.step, 5) << s.Error;
  EXPECT_TRUE(s.API);
  EXPECT_FALSE(recorded(R"("init")"));
  EXPECT_FALSE(recorded(R"("tool": "claude")"));
}

TEST(Config, PortsOutsideTheRangeMeanTheDefault) {
  // 0 and -1 lie below the range and 70000 above 65535, the highest TCP port. The quoted 9000 is a
  // JSON string and not a number, so it gives 8790 too; the bare 9000 is kept.
  struct {
    std::string port;
    int want;
  } cases[] = {{"0", 8790}, {"70000", 8790}, {"-1", 8790}, {"\"9000\"", 8790}, {"9000", 9000}};
  for (const auto& c : cases) {
    fakeMac mac;
    mac.write(".zib/config.json", R"({"agent":{"kind":"claude"},"app":{"port":)" + c.port + "}}");
    EXPECT_EQ(readConfig(mac.home()).port, c.want) << c.port;
  }
}

// The configuration is read at start, before the first window: a pipe in its
// place reads as no configuration rather than waiting for a writer, and a
// link to one is still followed.
TEST(Config, APipeIsNoConfigurationAndALinkIsFollowed) {
  const std::string codex = R"({"agent":{"kind":"codex"}})";
  struct {
    std::string_view name;
    std::function<void(const fakeMac&, const std::string&)> place;
    std::string agent;
  } cases[] = {
      {"a pipe",
       [](const fakeMac&, const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, ""},
      {"a link",
       [&](const fakeMac& mac, const std::string& at) {
         mac.write("dotfiles/zib.json", codex);
         ASSERT_EQ(::symlink(base::filepath::Join({mac.home(), "dotfiles", "zib.json"}).c_str(),
                             at.c_str()),
                   0);
       },
       "codex"},
  };
  for (const auto& c : cases) {
    fakeMac mac;
    // The launch agent's file is there in both cases, so they differ in config.json alone. Needed
    // must be false for both, even where the pipe yields no agent.
    mac.write("Library/LaunchAgents/" + std::string(zibcli::kAgentLabel) + ".plist", "<plist/>");
    // Creates the .zib folder, since mkfifo and symlink do not make missing folders.
    mac.write(".zib/keep", "");
    c.place(mac, base::filepath::Join({mac.home(), ".zib", "config.json"}));
    EXPECT_EQ(readConfig(mac.home()).agent, c.agent) << c.name;
    EXPECT_FALSE(Needed(mac.where())) << c.name;
  }
}

TEST_F(Guided, TheEngineCountsWhenItsPortOpens) {
  mac.addCore();
  mac.linkTool("claude");
  mac.write(".claude-standin-signed", "");
  // In the first case setup fails but the port opens, and the run counts as a success. In the
  // second the port stays closed, and what setup printed becomes part of the message.
  struct {
    std::string setup;
    std::string error;  // empty: success
  } cases[] = {
      {"fail-open", ""},
      {"fail", "Kuvo didn’t start: zib: error: the engine would not start"},
  };
  for (const auto& c : cases) {
    setenv("KUVO_STANDIN_SETUP", c.setup.c_str(), 1);
    make({.Wait = 1s});
    guide->Begin(base::Background());
    guide->Choose(base::Background(), "claude");
    Snapshot s = finished();
    EXPECT_EQ(s.Error, c.error) << c.setup;
    EXPECT_EQ(s.step, c.error.empty() ? 5 : 4) << c.setup;
    (void)::unlink(base::filepath::Join({mac.home(), ".zib", "config.json"}).c_str());
    // The stand-in engine stops once its configuration is gone; the next
    // case's engine must not find it still listening on the same port.
    ASSERT_TRUE(eventually([&] { return testing::refused(port); })) << c.setup;
  }
  // "setup" succeeds but nothing ever listens.
  setenv("KUVO_STANDIN_SETUP", "silent", 1);
  // Nothing will open the port here, so the run waits until its time is up; 300 ms keeps that
  // short.
  make({.Wait = 300ms});
  guide->Begin(base::Background());
  guide->Choose(base::Background(), "claude");
  EXPECT_EQ(finished().Error, "Kuvo started but hasn’t responded.");
}

TEST_F(Guided, BackDuringAnInstallStopsTheScriptsGroup) {
  std::string pidFile = base::filepath::Join({mac.home(), "bg.pid"});
  // The downloaded script starts a sleep in the background, notes its process id and then sleeps
  // itself. The background sleep has its streams on /dev/null, so losing the script's output can't
  // end it; stopping the process group does.
  mac.fake("curl",
           "#!/bin/sh\nprintf '#!/bin/sh\\nsleep 300 </dev/null >/dev/null 2>&1 &\\n"
           "echo $! > \"$HOME/bg.pid\"\\nsleep 300\\n'\n");
  make();
  guide->Begin(base::Background());
  guide->Choose(base::Background(), "claude");
  ASSERT_TRUE(eventually([&] { return !mac.read("bg.pid").empty(); }));
  EXPECT_EQ(guide->Snap().step, 2);
  EXPECT_EQ(guide->Snap().Installing, "zezur-core");
  guide->Back();
  Snapshot s = finished();
  EXPECT_EQ(s.step, 1);
  EXPECT_EQ(s.Error, "");
  EXPECT_EQ(done.load(), 0);
  pid_t bg = std::stoi(mac.read("bg.pid"));
  // Signal 0 is not delivered: kill just reports whether the process exists. This is polled
  // because an ended process stays visible until it is reaped.
  EXPECT_TRUE(eventually([&] { return ::kill(bg, 0) != 0; }));
}

TEST_F(Guided, StartedOutsideApplicationsTheGuideStaysAtZero) {
  Options o = mac.options();
  // make() does not take over Where, so this guide is built directly. Its program sits in
  // Downloads, and Begin must start no run from there.
  o.Where.Executable =
      base::filepath::Join({mac.home(), "Downloads", "Kuvo.app", "Contents", "MacOS", "Kuvo"});
  guide = std::make_unique<Guide>(o);
  guide->Begin(base::Background());
  EXPECT_EQ(guide->Snap().step, 0);
  EXPECT_FALSE(guide->Snap().Running);
  EXPECT_TRUE(Needed(mac.where()));
  base::Result<void> blank = guide->Answer("   ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(locales::ErrorText(blank.error()), "No code is needed right now.");
}

}  // namespace
}  // namespace kuvo::firstrun
