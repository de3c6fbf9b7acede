#include "orvo/netproxy/proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace orvo::netproxy {
namespace {

using Env = std::map<std::string, std::string>;

struct Harness {
  explicit Harness(Env env_vars, std::vector<std::string> system_answer = {})
      : env(std::move(env_vars)),
        answer(std::move(system_answer)),
        clock(base::TimePoint{}),
        selector(
            [this](const char* name) {
              auto it = env.find(name);
              return it == env.end() ? std::string() : it->second;
            },
            [this](const std::string& target) {
              asked.push_back(target);
              return answer;
            },
            clock) {}

  std::optional<std::string> choose(const std::string& url) {
    base::Result<std::optional<std::string>> proxy = selector.Choose(url);
    EXPECT_TRUE(proxy) << url;
    return proxy ? *proxy : std::nullopt;
  }

  Env env;
  std::vector<std::string> answer;
  std::vector<std::string> asked;
  base::FakeClock clock;
  Selector selector;
};

TEST(Proxy, ChoosesByLoopbackEnvironmentThenSystem) {
  const std::vector<std::string> system = {"http://sys:8080"};
  struct Case {
    Env env;
    std::string url;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {{{"HTTP_PROXY", "http://p:1"}}, "http://127.0.0.1:9/x", std::nullopt},
      {{{"HTTP_PROXY", "http://p:1"}}, "http://[::1]:9/x", std::nullopt},
      {{{"HTTP_PROXY", "http://p:1"}}, "http://LOCALHOST/x", std::nullopt},
      {{{"HTTP_PROXY", "http://p:1"}}, "http://a.localhost/x", std::nullopt},
      {{{"HTTP_PROXY", "p:1"}}, "http://example.com/x", "http://p:1"},
      {{{"http_proxy", "http://p:1"}}, "https://example.com/x", std::nullopt},
      {{{"https_proxy", "socks5://p:2"}}, "https://example.com/x", "socks5://p:2"},
      {{{"NO_PROXY", "example.com"}}, "https://example.com/x", std::nullopt},
      {{{"ALL_PROXY", "http://p:3"}}, "https://example.com/x", std::nullopt},
      {{{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", ".example.com"}},
       "https://a.example.com/",
       std::nullopt},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "10.0.0.0/8"}},
       "https://10.1.2.3/",
       std::nullopt},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "*"}}, "https://x.org/", std::nullopt},
      // An entry with a port matches a request on that port, the scheme's
      // own when the URL names none.
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "x.org:443"}}, "https://x.org/", std::nullopt},
      {{{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "x.org:80"}}, "http://x.org/", std::nullopt},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "x.org:80"}}, "https://x.org/", "http://p:1"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "x.org:443"}},
       "https://x.org:8443/",
       "http://p:1"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "[2001:db8::1]:443"}},
       "https://[2001:db8::1]/",
       std::nullopt},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "[2001:db8::1]:80"}},
       "https://[2001:db8::1]/",
       "http://p:1"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "[2001:db8::1]"}},
       "https://[2001:db8::1]:8443/",
       std::nullopt},
      {{}, "https://example.com/x", "http://sys:8080"},
  };
  for (const Case& c : cases) {
    Harness h(c.env, system);
    EXPECT_EQ(h.choose(c.url), c.want) << c.url;
    EXPECT_EQ(h.asked.empty(), !c.env.empty() || c.want != "http://sys:8080") << c.url;
  }
  Harness bad(Env{{"HTTPS_PROXY", "http://p%zz:1"}});
  EXPECT_FALSE(bad.selector.Choose("https://example.com/"));
}

// A range whose prefix length is not a number excludes nothing, where read
// as /0 it would have sent every address past the proxy.
TEST(Proxy, AMalformedNoProxyRangeExcludesNothing) {
  struct Case {
    std::string no_proxy;
    std::string url;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"10.0.0.0/x", "https://203.0.113.5/", "http://p:1"},
      {"10.0.0.0/", "https://203.0.113.5/", "http://p:1"},
      {"10.0.0.0/8x", "https://10.1.2.3/", "http://p:1"},
      {"10.0.0.0/-0", "https://203.0.113.5/", "http://p:1"},
      {"2001:db8::/zz", "https://[2001:db9::1]/", "http://p:1"},
      {"10.0.0.0/x, 203.0.113.0/24", "https://203.0.113.5/", std::nullopt},
      {"0.0.0.0/0", "https://203.0.113.5/", std::nullopt},
  };
  for (const Case& c : cases) {
    Harness h(Env{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", c.no_proxy}});
    EXPECT_EQ(h.choose(c.url), c.want) << c.no_proxy << " " << c.url;
  }
}

// "http://" goes in front of a value without a scheme only: in front of one
// that has a scheme and does not parse, "http://http://bob:pa/ss@p:1" named
// a proxy on the host "http".
TEST(Proxy, AProxyValueWithASchemeThatDoesNotParseFailsTheRequest) {
  for (const char* value : {"http://bob:pa/ss@proxy:3128", "http://proxy:31 28", "http://[::1"}) {
    Harness h(Env{{"HTTPS_PROXY", value}});
    base::Result<std::optional<std::string>> proxy = h.selector.Choose("https://example.com/");
    EXPECT_FALSE(proxy) << value << " read as " << proxy->value_or("direct");
  }
  Harness schemeless(Env{{"HTTPS_PROXY", "10.0.0.1:3128"}});
  EXPECT_EQ(schemeless.choose("https://example.com/"), "http://10.0.0.1:3128");
}

// A proxy value that does not parse fails each request with an error that
// the update check shows; the user information it holds, a password often,
// is not repeated there.
TEST(Proxy, AMalformedProxyValueLeavesItsUserInformationOutOfTheError) {
  struct Case {
    std::string value;
    std::string shown;   // in the message
    std::string secret;  // nowhere in it; empty: no secret
  };
  const Case cases[] = {
      {"http://bob:s3cret@proxy:3128\n", R"("http://…@proxy:3128\n")", "s3cret"},
      {"http://bob:pa/ss@proxy:3128", R"("http://…@proxy:3128")", "bob:pa"},
      {"http://p%zz:1", R"("http://p%zz:1": parse "http://p%zz:1")", ""},
  };
  for (const Case& c : cases) {
    Harness h(Env{{"HTTPS_PROXY", c.value}});
    base::Result<std::optional<std::string>> proxy = h.selector.Choose("https://example.com/");
    ASSERT_FALSE(proxy) << c.value;
    const std::string message = proxy.error().Message();
    EXPECT_NE(message.find("invalid proxy address " + c.shown), std::string::npos) << message;
    if (!c.secret.empty()) {
      EXPECT_EQ(message.find(c.secret), std::string::npos) << message;
    }
  }
}

TEST(Proxy, PicksTheFirstSupportedText) {
  struct Case {
    std::vector<std::string> texts;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {{"http://sys:8443"}, "http://sys:8443"},
      {{"http://[fe80::1]:3128"}, "http://[fe80::1]:3128"},
      {{" DIRECT ", "http://p:1"}, std::nullopt},
      {{"direct://", "http://p:1"}, std::nullopt},
      {{"ftp://p:21", "socks://s:1080"}, "socks5://s:1080"},
      {{"", "http://:80", "https://u:pw@p:1/path?q"}, "https://u:pw@p:1"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstSupported(c.texts), c.want);
}

TEST(Proxy, CachesSystemAnswersForFiveSecondsAndAtMost256Keys) {
  Harness h({}, {"http://sys:1"});
  EXPECT_EQ(h.choose("https://a.com/1"), "http://sys:1");
  EXPECT_EQ(h.choose("https://a.com/2?x"), "http://sys:1");
  ASSERT_EQ(h.asked, (std::vector<std::string>{"https://a.com/"}));
  h.clock.Advance(std::chrono::milliseconds(4999));
  h.choose("https://a.com/");
  EXPECT_EQ(h.asked.size(), 1u);
  h.clock.Advance(std::chrono::milliseconds(1));
  h.choose("https://a.com/");
  EXPECT_EQ(h.asked.size(), 2u);
  h.choose("https://a.com:8443/");  // the port is part of the key
  EXPECT_EQ(h.asked.back(), "https://a.com:8443/");

  for (int i = h.selector.CachedKeys(); i < 256; ++i)
    h.choose("https://h" + std::to_string(i) + ".com/");
  EXPECT_EQ(h.selector.CachedKeys(), 256u);
  h.choose("https://one-more.com/");
  EXPECT_EQ(h.selector.CachedKeys(), 1u);
}

TEST(Proxy, LoopbackHosts) {
  for (const char* host : {"127.0.0.1", "127.9.9.9", "::1", "::ffff:127.0.0.1", "localhost",
                           "LocalHost", "x.localhost"}) {
    EXPECT_TRUE(IsLoopback(host)) << host;
  }
  for (const char* host : {"128.0.0.1", "::2", "localhost.com", "example.com", ""}) {
    EXPECT_FALSE(IsLoopback(host)) << host;
  }
}

}  // namespace
}  // namespace orvo::netproxy
