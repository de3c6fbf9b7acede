#include "orvo/internal/schemehost/schemehost.h"

#include <gtest/gtest.h>

namespace orvo::schemehost {
namespace {

bool docsOrOrvo(std::string_view s) { return s == "docs" || s == "orvo"; }

TEST(SchemeHost, HostsBelowLocalhost) {
  struct Case {
    const char* host;
    std::optional<SchemeHost> want;
  };
  const Case cases[] = {
      {"Docs.LocalHost", SchemeHost{"docs", "localhost"}},
      {"localhost", std::nullopt},
      {".localhost", std::nullopt},
      {"other.localhost", std::nullopt},
      {"a.b.docs.localhost", SchemeHost{"docs", "a.b"}},
      {"-a.docs.localhost", std::nullopt},
      {"a..docs.localhost", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<SchemeHost> got = AppHost(c.host, docsOrOrvo);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.host;
    if (!got) continue;
    EXPECT_EQ(got->Scheme, c.want->Scheme) << c.host;
    EXPECT_EQ(got->Host, c.want->Host) << c.host;
  }
}

TEST(SchemeHost, ValidHosts) {
  const std::pair<std::string, bool> cases[] = {
      {"a", true},
      {"a-b.c9", true},
      {std::string(63, 'a'), true},
      {std::string(64, 'a'), false},
      {"x." + std::string(64, 'a'), false},
      {"-a", false},
      {"a-", false},
      {"A", false},
      {"a_b", false},
      {"", false},
      {"a.", false},
      {std::string(127, 'a').replace(1, 1, ".") + "." + std::string(126, 'b'), false},
  };
  for (const auto& [host, valid] : cases) EXPECT_EQ(validHost(host), valid) << host;
}

TEST(SchemeHost, OriginsMapOnlyWhenPlainHttp) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://docs.localhost", "docs://localhost"},
      {"http://v2.docs.localhost/", "docs://v2"},
      {"https://docs.localhost", "https://docs.localhost"},
      {"http://docs.localhost:8080", "http://docs.localhost:8080"},
      {"http://u@docs.localhost", "http://u@docs.localhost"},
      {"http://docs.localhost/x", "http://docs.localhost/x"},
      {"http://web.localhost", "http://web.localhost"},
  };
  for (const auto& [origin, want] : cases) EXPECT_EQ(AppOrigin(origin, docsOrOrvo), want) << origin;
}

}  // namespace
}  // namespace orvo::schemehost
