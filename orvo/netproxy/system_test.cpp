#include "orvo/netproxy/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "base/clock.h"
#include "orvo/netproxy/proxy.h"
#include "standin/darwin/cfnetwork.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/libraries.h"

namespace orvo::netproxy {
namespace {

namespace sd = standin::darwin;
using Answer = sd::AutoConfigAnswer;
using Texts = std::vector<std::string>;

// The text serves as the key under which SetAutoConfigAnswer registers an answer; it is not run.
// One test gets three proxies for it although the script names a single one.
constexpr const char* kScript = "function FindProxyForURL(url, host) { return 'PROXY p:1'; }";
constexpr const char* kPACFile = "http://wpad.example/proxy.pac";
constexpr const char* kTarget = "https://example.com/";

// The system's settings and PAC answers are the stand-in's; the run loop that
// PAC runs on waits on a fake clock.
class SystemProxiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sd::InstallCFNetwork();
    sd::ResetCFNetwork();
    sd::MainRunLoop().SetClock(clock_);
  }
  // The run loop outlives the fixture, so it gets the real clock back before clock_ is destroyed.
  void TearDown() override {
    sd::MainRunLoop().SetClock(base::RealClock());
    sd::ResetCFNetwork();
  }

  base::FakeClock clock_;
};

TEST_F(SystemProxiesTest, SettingsGiveTheProxiesForTheTarget) {
  struct Case {
    const char* name;
    std::optional<sd::SystemProxySettings> settings;
    std::string target;
    Texts want;
  };
  const Case cases[] = {
      {"no settings", std::nullopt, kTarget, {}},
      {"nothing set", sd::SystemProxySettings{}, kTarget, {"direct://"}},
      {"HTTPS proxy spoken to in HTTP",
       sd::SystemProxySettings{.https = sd::ProxyServer{"proxy.example", 8443}},
       kTarget,
       {"http://proxy.example:8443"}},
      {"IPv6 proxy bracketed",
       sd::SystemProxySettings{.https = sd::ProxyServer{"fe80::1", 3128}},
       kTarget,
       {"http://[fe80::1]:3128"}},
      {"HTTPS then SOCKS",
       sd::SystemProxySettings{.https = sd::ProxyServer{"p", 1},
                               .socks = sd::ProxyServer{"s", 1080}},
       kTarget,
       {"http://p:1", "socks5://s:1080"}},
      {"an HTTP proxy serves http targets only",
       sd::SystemProxySettings{.http = sd::ProxyServer{"p", 80}},
       kTarget,
       {"direct://"}},
      {"http target",
       sd::SystemProxySettings{.http = sd::ProxyServer{"p", 80}},
       "http://example.com/",
       {"http://p:80"}},
      {"exception by domain pattern",
       sd::SystemProxySettings{.https = sd::ProxyServer{"p", 1}, .exceptions = {"*.example.com"}},
       "https://a.Example.com/",
       {"direct://"}},
      {"domain pattern covers the domain",
       sd::SystemProxySettings{.https = sd::ProxyServer{"p", 1}, .exceptions = {"*.example.com"}},
       kTarget,
       {"direct://"}},
      {"exception elsewhere",
       sd::SystemProxySettings{.https = sd::ProxyServer{"p", 1}, .exceptions = {"*.example.org"}},
       "https://notexample.com/",
       {"http://p:1"}},
      {"simple host names excluded",
       sd::SystemProxySettings{.https = sd::ProxyServer{"p", 1}, .excludeSimpleHostnames = true},
       "https://intranet/",
       {"direct://"}},
  };
  for (const Case& c : cases) {
    sd::SetSystemProxySettings(c.settings);
    EXPECT_EQ(SystemProxies(c.target), c.want) << c.name;
  }
}

// Answers are registered per script or file address and per target, so the same PAC file can
// answer for one target and fail for another.
TEST_F(SystemProxiesTest, AutoConfigurationAnswersInItsOrder) {
  sd::SetAutoConfigAnswer(kScript, kTarget,
                          Answer{.proxies = {{sd::ProxyKind::HTTPS, "p", 1},
                                             {sd::ProxyKind::SOCKS, "s", 9},
                                             {sd::ProxyKind::None}}});
  sd::SetAutoConfigAnswer(kPACFile, kTarget, Answer{.proxies = {{sd::ProxyKind::SOCKS, "f", 2}}});
  sd::SetAutoConfigAnswer(kPACFile, "https://broken.example/",
                          Answer{.outcome = Answer::Outcome::Error});
  struct Case {
    const char* name;
    sd::SystemProxySettings settings;
    std::string target;
    Texts want;
  };
  const Case cases[] = {
      {"script",
       {.autoConfigScript = kScript},
       kTarget,
       {"http://p:1", "socks5://s:9", "direct://"}},
      {"file", {.autoConfigURL = kPACFile}, kTarget, {"socks5://f:2"}},
      {"the file wins over the script",
       {.autoConfigURL = kPACFile, .autoConfigScript = kScript},
       kTarget,
       {"socks5://f:2"}},
      {"failure", {.autoConfigURL = kPACFile}, "https://broken.example/", {}},
      {"no answer for this target", {.autoConfigScript = kScript}, "https://other.example/", {}},
  };
  for (const Case& c : cases) {
    sd::SetSystemProxySettings(c.settings);
    EXPECT_EQ(SystemProxies(c.target), c.want) << c.name;
  }
}

TEST_F(SystemProxiesTest, AutoConfigurationGetsFiveSecondsOfTheRunLoopsClock) {
  sd::SetSystemProxySettings(sd::SystemProxySettings{.autoConfigScript = kScript});
  sd::SetAutoConfigAnswer(kScript, kTarget, Answer{.outcome = Answer::Outcome::Never});
  // The run's wait is the one timer of the clock: still pending at 4.999 s.
  int pending_at_4999ms = 0;
  // SystemProxies blocks the test's thread, so a second thread moves the clock. It first waits for
  // the run's timer: time advanced before the timer exists would not count towards it, and the
  // lookup would then wait for an advance that never comes. 4999 ms leave the timer pending and 1
  // ms more makes the full 5 s.
  std::thread time([&] {
    clock_.BlockUntilPending(1);
    clock_.Advance(std::chrono::milliseconds(4999));
    pending_at_4999ms = clock_.Pending();
    clock_.Advance(std::chrono::milliseconds(1));
  });
  Texts got = SystemProxies(kTarget);
  // The join comes before the check of pending_at_4999ms, which the other thread writes without a
  // lock.
  time.join();
  EXPECT_EQ(pending_at_4999ms, 1);
  EXPECT_EQ(got, Texts{});
  // A later lookup runs again and gets its answer.
  sd::SetAutoConfigAnswer(kScript, kTarget, Answer{.proxies = {{sd::ProxyKind::HTTP, "p", 3}}});
  EXPECT_EQ(SystemProxies(kTarget), Texts{"http://p:3"});
}

TEST_F(SystemProxiesTest, TheSelectorTakesTheFirstSupportedSystemAnswer) {
  // This clock belongs to the selector and is separate from the run loop's clock_, so moving it
  // past the cache does not run down a PAC time limit.
  base::FakeClock clock;
  Selector selector([](const char*) { return std::string(); }, &SystemProxies, clock);
  struct Case {
    const char* name;
    std::vector<sd::ProxyEntry> pac;
    // nullopt is the choice to go direct. In the first case the direct entry comes first, so the
    // proxy after it is not taken.
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"direct before a proxy",
       {{sd::ProxyKind::None}, {sd::ProxyKind::HTTP, "p", 1}},
       std::nullopt},
      {"HTTPS proxy on 8443", {{sd::ProxyKind::HTTPS, "p", 8443}}, "http://p:8443"},
      {"SOCKS", {{sd::ProxyKind::SOCKS, "s", 1080}}, "socks5://s:1080"},
  };
  sd::SetSystemProxySettings(sd::SystemProxySettings{.autoConfigScript = kScript});
  for (const Case& c : cases) {
    sd::SetAutoConfigAnswer(kScript, kTarget, Answer{.proxies = c.pac});
    clock.Advance(std::chrono::seconds(5));  // past the selector's cache
    // The URL has the path "/x" while the answer is registered for kTarget, so the case passes
    // only if the selector asks the system with the path cut off.
    base::Result<std::optional<std::string>> got = selector.Choose("https://example.com/x");
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(SystemProxiesDeathTest, WithoutCFNetworkTheSystemNeverAnswers) {
  // A fresh process, so that its first lookup finds CFNetwork hidden; the
  // failed load is not tried again once CFNetwork shows.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr const char* kCFNetwork =
            "/System/Library/Frameworks/CFNetwork.framework/CFNetwork";
        sd::InstallCFNetwork();
        sd::SetSystemProxySettings(sd::SystemProxySettings{.https = sd::ProxyServer{"p", 1}});
        sd::SetLibraryVisibility(kCFNetwork, sd::Visibility::Hidden);
        bool none = SystemProxies(kTarget).empty();
        sd::SetLibraryVisibility(kCFNetwork, sd::Visibility::Shown);
        none = none && SystemProxies(kTarget).empty();
        std::exit(none ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvo::netproxy
