#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "apps/mac/internal/firstrun/guide.h"
#include "apps/mac/internal/firstrun/guide_test_support.h"
#include "apps/mac/locales/deferred.h"
#include "base/filepath.h"
#include "base/files.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::firstrun {
namespace {

using namespace std::chrono_literals;
using testing::fakeMac;

class English : public ::testing::Test {
 protected:
  English() {
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  }
  ~English() override { orvo::i18n::SetLocaleFunc(nullptr); }
};

std::vector<std::string> linesOf(std::string_view output) {
  std::vector<std::string> got;
  lineReader reader([&](std::string l) { got.push_back(std::move(l)); });
  reader.feed(output);
  reader.finish();
  return got;
}

TEST(Lines, SplitAtEitherBreakAndLoseTerminalControls) {
  struct {
    std::string_view output;
    std::vector<std::string> want;
  } cases[] = {
      {"word\r50%\r100%\n", {"word", "50%", "100%"}},
      {"\x1b[1;32m✓ done\x1b[0m\n", {"✓ done"}},
      {"\x1b]0;title\x07text\x1b(B tail", {"text tail"}},
      {"a\x01\x7f b\r\n\n  \r\nlast without break", {"a b", "last without break"}},
      {"\x1b]8;;https://x\x1b\\link\x1b]8;;\x1b\\", {"link"}},
  };
  for (const auto& c : cases) EXPECT_EQ(linesOf(c.output), c.want) << c.output;
}

TEST(Lines, AnOverlongLineStopsTheReader) {
  std::string huge(300 << 10, 'x');
  EXPECT_EQ(linesOf("first\n" + huge + "\nafter\n"), std::vector<std::string>{"first"});
}

TEST(DownloadTrouble, ClassifiesCurlAndScriptFailures) {
  struct {
    std::string_view line;
    std::optional<std::string> want;
  } cases[] = {
      {"kuvo: https://x/install.sh gave a web page, not an installer", "refused"},
      {"curl: (6) Could not resolve host: downloads.example", "network"},
      {"curl: (7) Failed to connect", "network"},
      {"curl: (28) Operation timed out", "network"},
      {"curl: (35) OpenSSL SSL_connect", "network"},
      {"curl: (56) Recv failure", "network"},
      {"curl: (22) The requested URL returned error: 503", "server"},
      {"curl: (22) The requested URL returned error: 500 Internal", "server"},
      {"curl: (22) The requested URL returned error: 403", "refused"},
      {"curl: (22) The requested URL returned error: 451", "refused"},
      {"curl: (22) The requested URL returned error: 404", std::nullopt},
      {"curl: (60) SSL certificate problem", std::nullopt},
      {"curl: (1) Protocol \"http\" not supported", std::nullopt},
      {"npm ERR! something else", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(downloadTrouble(c.line), c.want) << c.line;
}

TEST_F(English, WhyPrefersTheLineThatNamesAFailure) {
  fakeMac mac;
  Guide guide(mac.options());
  struct {
    std::string_view script;
    std::string want;
  } cases[] = {
      {"echo one; echo '✗ broken'; echo Error: later; echo last", "✗ broken"},
      {"echo one; printf '\\033[31mERROR\\033[0m here\\n'; echo last", "ERROR here"},
      {"echo one; echo last", "last"},
      {"true", "No output"},
  };
  for (const auto& c : cases) {
    (void)guide.run(base::Background(), {.Path = "/bin/sh", .Args = {"-c", std::string(c.script)}},
                    nullptr);
    EXPECT_EQ(guide.why(), c.want) << c.script;
  }
}

TEST(Exec, TheEnvironmentIsCleanAndTheWorkingFolderIsHome) {
  fakeMac mac;
  setenv("NODE_OPTIONS", "--inspect", 1);
  setenv("HC_SECRET", "x", 1);
  setenv("ZIB_AGENT_TOKEN", "t", 1);
  Guide guide(mac.options());
  std::vector<std::string> got;
  ASSERT_TRUE(guide.run(base::Background(), {.Path = "/bin/sh", .Args = {"-c", "pwd; env | sort"}},
                        [&](const std::string& l) { got.push_back(l); }));
  unsetenv("NODE_OPTIONS");
  unsetenv("HC_SECRET");
  unsetenv("ZIB_AGENT_TOKEN");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], mac.home());
  auto has = [&](std::string_view prefix) {
    return std::ranges::any_of(got, [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_TRUE(has("HOME=" + mac.home()));
  EXPECT_TRUE(has("PATH=" + mac.options().Path));
  EXPECT_TRUE(has("CODEX_NON_INTERACTIVE=1"));
  EXPECT_TRUE(has("ZIB_LANG=zh-Hans"));  // no locale function installed
  EXPECT_FALSE(has("NODE_OPTIONS="));
  EXPECT_FALSE(has("HC_SECRET="));
  EXPECT_FALSE(has("ZIB_AGENT_TOKEN="));
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(Exec, CancellingStopsWhatTheChildLeftBehind) {
  fakeMac mac;
  Guide guide(mac.options());
  auto [ctx, cancel] = base::WithCancel(base::Background());
  std::string pidFile = base::filepath::Join({mac.home(), "bg.pid"});
  std::thread stopper([&, c = cancel] {
    ASSERT_TRUE(testing::eventually([&] { return !mac.read("bg.pid").empty(); }));
    c();
  });
  // The child exits at once; its background grandchild keeps the group.
  base::Result<void> r =
      guide.exec(ctx, {.Path = "/bin/sh",
                       .Args = {"-c", "sleep 300 </dev/null >/dev/null 2>&1 & echo $! > " +
                                          pidFile + "; sleep 300"}});
  stopper.join();
  EXPECT_FALSE(r);
  pid_t bg = std::stoi(mac.read("bg.pid"));
  EXPECT_TRUE(testing::eventually([&] { return !alive(bg); }));
}

TEST(Exec, OutputLeftOpenByAGrandchildIsNoFailure) {
  fakeMac mac;
  Guide guide(mac.options());
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(guide.exec(base::Background(),
                         {.Path = "/bin/sh", .Args = {"-c", "(sleep 30 &) ; echo hi"}},
                         [](std::string_view) {}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// Claude Code's sign-in check reads its standard output alone: a warning on
// standard error neither spoils the answer nor stands in for it.
TEST(SignedIn, ClaudeCodesAnswerIsItsStandardOutput) {
  struct {
    std::string_view name;
    std::string script;
    bool want;
  } cases[] = {
      {"a warning beside the answer",
       "echo 'warning: an update is available' >&2\n"
       R"(echo '{"loggedIn": true}')",
       true},
      {"the answer only on standard error", R"(echo '{"loggedIn": true}' >&2)", false},
  };
  for (const auto& c : cases) {
    fakeMac mac;
    mac.fake("claude", "#!/bin/sh\n" + c.script + "\n");
    Guide guide(mac.options());
    EXPECT_EQ(guide.signedIn(base::Background(), "claude"), c.want) << c.name;
  }
}

// A code given as the sign-in command ends finds the sign-in ended, also
// while the command's last line is read out after its process is gone.
TEST(Login, ACodeGivenAsTheCommandEndsFindsItEnded) {
  fakeMac mac;
  mac.fake("claude", "#!/bin/sh\nprintf 'Paste code here > '\n");
  Options o = mac.options();
  Guide* watched = nullptr;
  std::optional<base::Result<void>> answered;
  o.OnChange = [&] {
    if (!answered && watched->Snap().AsksCode) answered = watched->Answer("123");
  };
  Guide guide(std::move(o));
  watched = &guide;
  (void)guide.login(base::Background(), "claude");
  ASSERT_TRUE(answered) << "the code was asked for";
  ASSERT_FALSE(*answered);
  EXPECT_EQ(answered->error().Message(), "the sign-in has ended");
}

// A curl that fails as when the host does not resolve.
constexpr std::string_view kNoDNS =
    "#!/bin/sh\necho \"curl: (6) Could not resolve host: nowhere\" >&2\nexit 6\n";

TEST_F(English, UnreachableScriptsAreTriedThreeTimes) {
  fakeMac mac;
  mac.fake("curl", kNoDNS);
  std::vector<std::string> seen;
  std::mutex seenMu;
  Options o = mac.options();
  Guide* g = nullptr;
  o.OnChange = [&] {
    std::string l = g->Snap().Line;
    std::lock_guard lock(seenMu);
    if (l.starts_with("Couldn’t install")) seen.push_back(l);
  };
  Guide guide(o);
  g = &guide;
  base::Result<void> r = guide.install(base::Background(), CoreTool());
  ASSERT_FALSE(r);
  std::vector<std::string> want{
      "Couldn’t install zezur-core. Trying again in 0 seconds (attempt 2 of 3)…",
      "Couldn’t install zezur-core. Trying again in 0 seconds (attempt 3 of 3)…"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(r.error().Message(),
            "Couldn’t install zezur-core: Couldn’t reach the official download address (" +
                host(CoreTool()) +
                "). Check your network, turn on a proxy or switch networks, then click Retry. "
                "Details: curl: (6) Could not resolve host: nowhere");
}

TEST_F(English, ScriptFailuresThatAreNotDownloadsAreNotRetried) {
  fakeMac mac;
  mac.fake("curl", "#!/bin/sh\nprintf '#!/bin/sh\\necho \"error: disk full\"; exit 3\\n'\n");
  Options o = mac.options();
  Guide guide(o);
  base::Result<void> r = guide.install(base::Background(), CoreTool());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "Couldn’t install zezur-core: error: disk full");
}

TEST(InstallScript, AWebPageIsRefusedAndOnlyHTTPSIsFetched) {
  fakeMac mac;
  Guide guide(mac.options());
  // The real curl: a plain http address never reaches the network.
  Tool plain{"zezur-core", "zezur-core", "http://127.0.0.1:9/core/install.sh", "/bin/sh"};
  EXPECT_FALSE(guide.installOnce(base::Background(), plain));
  EXPECT_EQ(guide.why(), "kuvo: http://127.0.0.1:9/core/install.sh is not an https address");
  EXPECT_EQ(downloadTrouble(guide.why()), std::nullopt);

  mac.fake("curl", "#!/bin/sh\necho '<!doctype html><html>'\n");
  EXPECT_FALSE(guide.installOnce(base::Background(), CoreTool()));
  EXPECT_EQ(downloadTrouble(guide.why()), "refused");
}

TEST(InstallScript, CurlIsLimitedToHTTPSForEveryRequest) {
  fakeMac mac;
  // A curl that shows its arguments instead of fetching.
  mac.fake("curl", "#!/bin/sh\necho \"$@\" >&2\nexit 1\n");
  Guide guide(mac.options());
  EXPECT_FALSE(guide.installOnce(base::Background(), CoreTool()));
  EXPECT_EQ(guide.why(), std::string("-fsSL --proto =https --proto-redir =https ") +
                             std::string(CoreTool().Script));
}

struct onboardingCase {
  std::string name;
  std::string before;
  int mode;
  std::string after;  // empty: unchanged
};

TEST(ClaudeOnboarded, SetsTheFlagAndKeepsEverythingElse) {
  onboardingCase cases[] = {
      {"sorted, re-indented, numbers exact",
       R"({"z":1e400,"big":18446744073709551615,"hasCompletedOnboarding":false,)"
       R"("nested":{"b":[1,{"x":"y"}],"a":null},"s":"<é>"})",
       0640,
       "{\n  \"big\": 18446744073709551615,\n  \"hasCompletedOnboarding\": true,\n"
       "  \"nested\": {\n    \"b\": [\n      1,\n      {\n        \"x\": \"y\"\n      }\n"
       "    ],\n    \"a\": null\n  },\n  \"s\": \"<é>\",\n  \"z\": 1e400\n}\n"},
      {"already done", "{\"hasCompletedOnboarding\":true, \"a\" : 1}", 0600, ""},
      {"empty object", "{}", 0600, "{\n  \"hasCompletedOnboarding\": true\n}\n"},
  };
  for (const auto& c : cases) {
    fakeMac mac;
    mac.write(".claude.json", c.before, c.mode);
    ASSERT_TRUE(claudeOnboarded(mac.home())) << c.name;
    EXPECT_EQ(mac.read(".claude.json"), c.after.empty() ? c.before : c.after) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(base::filepath::Join({mac.home(), ".claude.json"}).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, static_cast<unsigned>(c.mode)) << c.name;
  }
}

TEST(ClaudeOnboarded, AMissingFileIsMadePrivateAndALinkIsFollowed) {
  fakeMac mac;
  ASSERT_TRUE(claudeOnboarded(mac.home()));
  EXPECT_EQ(mac.read(".claude.json"), "{\n  \"hasCompletedOnboarding\": true\n}\n");
  struct stat st {};
  ASSERT_EQ(::stat(base::filepath::Join({mac.home(), ".claude.json"}).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  fakeMac linked;
  linked.write("dotfiles/claude.json", "{\"a\":1}", 0600);
  ASSERT_EQ(::symlink("dotfiles/claude.json",
                      base::filepath::Join({linked.home(), ".claude.json"}).c_str()),
            0);
  ASSERT_TRUE(claudeOnboarded(linked.home()));
  EXPECT_EQ(linked.read("dotfiles/claude.json"),
            "{\n  \"a\": 1,\n  \"hasCompletedOnboarding\": true\n}\n");
  struct stat lst {};
  ASSERT_EQ(::lstat(base::filepath::Join({linked.home(), ".claude.json"}).c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

TEST_F(English, ClaudeOnboardedLeavesAnUnreadableFileAlone) {
  for (std::string_view text : {"null", "[1]", "{\"a\":", "not json"}) {
    fakeMac mac;
    mac.write(".claude.json", text, 0600);
    base::Result<void> r = claudeOnboarded(mac.home());
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(locales::ErrorText(r.error()), "Couldn’t read ~/.claude.json. It wasn’t changed.");
    EXPECT_EQ(mac.read(".claude.json"), text);
  }
  // A pipe in its place is not opened, which would wait for a writer and hold
  // the sign-in step past Back.
  fakeMac piped;
  std::string pipe = base::filepath::Join({piped.home(), ".claude.json"});
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  base::Result<void> r = claudeOnboarded(piped.home());
  ASSERT_FALSE(r);
  EXPECT_EQ(locales::ErrorText(r.error()), "Couldn’t read ~/.claude.json. It wasn’t changed.");
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace kuvo::firstrun
