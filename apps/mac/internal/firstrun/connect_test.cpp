#include "apps/mac/internal/firstrun/connect.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/mac/internal/firstrun/provider_server_test_support.h"
#include "apps/mac/locales/deferred.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::firstrun {
namespace {

using testing::ProviderServer;

constexpr std::string_view kKey = "sk-live-7f3a9c2e41b8d605";

class Connect : public ::testing::Test {
 protected:
  Connect() {
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  }
  ~Connect() override { orvo::i18n::SetLocaleFunc(nullptr); }

  // A relay check through `with`; the progress lines are kept.
  base::Result<APISetup> relay(const Agent& agent, std::string base, std::string model = "",
                               std::string_view key = kKey) {
    return ConnectAPI(
        base::Background(), agent, "", base, model, key,
        [this](std::string l) { progress.push_back(std::move(l)); }, with);
  }
  std::string failure(const base::Result<APISetup>& r) {
    return r ? std::string("(accepted)") : locales::ErrorText(r.error());
  }

  // Providers, and most relays, answer over HTTPS.
  ProviderServer server;
  APICheck with{.transport = server.Transport()};
  std::vector<std::string> progress;
};

std::string jsonQuoted(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

TEST_F(Connect, ProbeRequestsSpeakEachAgentsProtocol) {
  ASSERT_TRUE(relay("claude", server.Origin(), "glm-5.3[1m]"));
  server.Answer(200, R"({"output":[]})");
  ASSERT_TRUE(relay("codex", server.Origin() + "/v1"));
  std::vector<testing::Probe> probes = server.Probes();
  ASSERT_EQ(probes.size(), 2u);

  const testing::Probe& claude = probes[0];
  EXPECT_EQ(claude.path, "/v1/messages");
  EXPECT_EQ(nlohmann::json::parse(claude.body),
            nlohmann::json::parse(R"({"model":"glm-5.3","max_tokens":16,
              "messages":[{"role":"user","content":"Reply OK"}]})"));
  auto header = [](const testing::Probe& p, const char* name) {
    auto it = p.headers.find(name);
    return it == p.headers.end() ? std::string() : it->second;
  };
  EXPECT_EQ(header(claude, "X-Api-Key"), kKey);
  EXPECT_EQ(header(claude, "Authorization"), "Bearer " + std::string(kKey));
  EXPECT_EQ(header(claude, "Anthropic-Version"), "2023-06-01");
  EXPECT_EQ(header(claude, "User-Agent"), "claude-cli/2.1.318 (external, cli)");

  const testing::Probe& codex = probes[1];
  EXPECT_EQ(codex.path, "/v1/responses");
  EXPECT_EQ(nlohmann::json::parse(codex.body),
            nlohmann::json::parse(
                R"({"model":"gpt-6.1-sol","input":"Reply OK","max_output_tokens":16})"));
  EXPECT_EQ(header(codex, "Originator"), "codex_cli_rs");
  EXPECT_EQ(header(codex, "User-Agent"), "codex_cli_rs/0.167.0");
  EXPECT_EQ(header(codex, "X-Api-Key"), "");
  EXPECT_EQ(progress.front(), "Trying " + server.HostPort() + "…");
}

TEST_F(Connect, OutcomeOfEachAnswer) {
  struct {
    std::string_view name;
    Agent agent;
    int status;
    std::string body;
    std::string location;
    Outcome want;
    std::string detail;  // a part of the detail; empty: not looked at
  } cases[] = {
      {"messages reply", "claude", 200, R"({"content":[]})", "", Outcome::accepted, ""},
      {"responses reply", "codex", 200, R"({"output":[]})", "", Outcome::accepted, ""},
      {"website", "claude", 200, "<!doctype html><p>Hello</p>", "", Outcome::other,
       "looks like a webpage"},
      {"long body", "claude", 200, std::string(70000, ' '), "", Outcome::other, "too long"},
      {"error object said with 200", "claude", 200,
       R"({"type":"error","error":{"message":"Invalid API key"}})", "", Outcome::keyRefused,
       "Invalid API key"},
      {"success false", "claude", 200, R"({"success":false,"msg":"quota bucket empty"})", "",
       Outcome::other, "quota bucket empty"},
      {"not a messages reply", "claude", 200, R"({"id":1})", "", Outcome::other,
       "doesn’t look like a Claude API response"},
      {"not a responses reply", "codex", 200, R"({"content":[]})", "", Outcome::other,
       "Codex Responses API"},
      {"redirect", "claude", 301, "", "https://api.example.net/v2", Outcome::other,
       "redirects to https://api.example.net."},
      {"redirect naming the key", "claude", 302, "",
       "https://" + std::string(kKey.substr(3)) + ".example.net/", Outcome::other,
       "redirects elsewhere"},
      {"401", "claude", 401, R"({"error":{"message":"who are you"}})", "", Outcome::keyRefused,
       "who are you"},
      {"429", "codex", 429, R"({"error":"slow   down"})", "", Outcome::quotaLimited, "slow down"},
      {"official clients", "claude", 403, R"({"error":"This endpoint only allows Claude Code"})",
       "", Outcome::officialOnly, ""},
      {"official clients in Chinese", "claude", 400, R"({"msg":"仅允许 Claude Code 调用"})", "",
       Outcome::officialOnly, ""},
      {"403 forbidden", "claude", 403, R"({"message":"Forbidden"})", "", Outcome::keyRefused, ""},
      {"403 about a model", "claude", 403,
       R"({"error":{"type":"permission","message":"model not enabled"}})", "",
       Outcome::modelUnavailable, "model not enabled"},
      {"missing model", "claude", 404, R"({"type":"error","message":"model x does not exist"})", "",
       Outcome::modelUnavailable, ""},
      {"no such path", "claude", 404, "Not Found", "", Outcome::endpointMissing, ""},
      {"405", "codex", 405, "", "", Outcome::endpointMissing, ""},
      {"400 probe disliked", "claude", 400,
       R"({"error":{"type":"invalid_request","message":"max_tokens too small"}})", "",
       Outcome::accepted, ""},
      {"400 about the token", "claude", 400, R"({"error":"bad token"})", "", Outcome::keyRefused,
       ""},
      {"422 plain", "claude", 422, "unprocessable", "", Outcome::other, "HTTP 422 unprocessable"},
      {"502", "claude", 502, "<html>bad gateway</html>", "", Outcome::serverError, "HTTP 502"},
      {"418", "codex", 418, "teapot", "", Outcome::other, "HTTP 418 teapot"},
  };
  for (const auto& c : cases) {
    server.Answer([&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (!c.location.empty()) res.set_header("Location", c.location);
      res.set_content(c.body, "application/json");
    });
    Checked got = check(base::Background(), with, c.agent, server.Origin(), "m", kKey);
    EXPECT_EQ(got.outcome, c.want) << c.name << ": " << got.detail;
    if (!c.detail.empty()) {
      EXPECT_NE(got.detail.find(c.detail), std::string::npos) << c.name << ": " << got.detail;
    }
    EXPECT_EQ(got.detail.find(kKey.substr(3, 8)), std::string::npos) << c.name;
  }
}

TEST_F(Connect, TransportFailuresAreWordedAndBadAddressesNamed) {
  Checked refused = check(base::Background(), {}, "claude", "http://127.0.0.1:1", "", kKey);
  EXPECT_EQ(refused.outcome, Outcome::unreachable);
  EXPECT_EQ(refused.detail, "The server refused the connection.");
  Checked bad = check(base::Background(), {}, "claude", "http://[::1", "", kKey);
  EXPECT_EQ(bad.outcome, Outcome::unreachable);
  EXPECT_EQ(bad.detail, "Incorrect address");
  // The check's own client trusts the system's roots only, and the test's
  // authority is none of them: the key never leaves.
  Checked untrusted = check(base::Background(), {}, "claude", server.Origin(), "", kKey);
  EXPECT_EQ(untrusted.outcome, Outcome::unreachable);
  EXPECT_EQ(untrusted.detail, "Certificate verification failed.");
  EXPECT_TRUE(server.Probes().empty());
}

TEST_F(Connect, ErrorTextsThatCarryTheKeyAreHidden) {
  std::string key(kKey);
  std::string once = jsonQuoted("invalid key " + key);  // "…" with the key inside
  std::string twice = jsonQuoted(R"({"error":)" + once + "}");
  std::string deep = "harmless";
  for (int i = 0; i < 10; ++i) deep = jsonQuoted(deep);
  std::string spaced;
  for (char c : key) spaced += std::string(1, c) + " ";
  std::string escapedKey;
  for (char c : key) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    escapedKey += buf;
  }
  struct {
    std::string_view name;
    std::string text;
    bool want;
  } cases[] = {
      {"plain", "bad key " + key, true},
      {"half the key", "… " + key.substr(key.size() / 2) + " …", true},
      {"doubly escaped JSON", R"({"error":)" + jsonQuoted(twice) + "}", true},
      {"unicode escapes", escapedKey, true},
      {"white space between the characters", spaced, true},
      {"readings that never settle", deep, true},
      {"unrelated text", R"({"error":"Invalid API key, check your dashboard"})", false},
      {"a short run of the key", "prefix sk-live- only", false},
  };
  for (const auto& c : cases) EXPECT_EQ(echoes(c.text, kKey), c.want) << c.name;
  EXPECT_FALSE(echoes("anything", ""));

  server.Answer(401, R"({"error":)" + jsonQuoted(twice) + "}");
  base::Result<APISetup> r = relay("claude", server.Origin());
  ASSERT_FALSE(r);
  EXPECT_EQ(failure(r), "Incorrect key: " + server.HostPort() +
                            ": (The response contains your key and is hidden.)");
}

TEST(Readings, DecodeEscapesUntilSettled) {
  EXPECT_EQ(unescapeJSON(R"(a\"b\\c\/d\n\t\u00e9\ud83d\ude00\ud800x\q)"),
            "a\"b\\c/d\n\té😀\uFFFDx\\q");
  Readings r = readings(R"(\\\"x\\\")");
  EXPECT_TRUE(r.settled);
  EXPECT_EQ(r.texts, (std::vector<std::string>{R"(\\\"x\\\")", R"(\"x\")", R"("x")"}));
  std::string deep = "x";
  for (int i = 0; i < 9; ++i) deep = jsonQuoted(deep);
  EXPECT_TRUE(readings(deep).settled) << "eight decodings that end settled";
  EXPECT_EQ(readings(deep).texts.size(), 9u);
  EXPECT_FALSE(readings(jsonQuoted(deep)).settled);
  EXPECT_TRUE(says(Words::auth, jsonQuoted(jsonQuoted("bad tok\\u0065n"))));
  EXPECT_TRUE(says(Words::model, jsonQuoted(deep))) << "unsettled readings say anything";
  EXPECT_FALSE(says(Words::model, "modelling clay"));
}

TEST_F(Connect, RelayAddressesAreTriedWithAndWithoutV1) {
  using enum ProviderServer::Scheme;
  struct {
    Agent agent;
    std::string suffix;
    ProviderServer::Scheme scheme;
    std::vector<std::string> paths;
  } cases[] = {
      {"claude", "/v1", https, {"/v1/messages", "/v1/v1/messages"}},
      {"claude", "/v1", http, {"/v1/messages", "/v1/v1/messages"}},
      {"claude", "/api/", https, {"/api/v1/messages"}},
      {"codex", "", https, {"/responses", "/v1/responses"}},
      {"codex", "", http, {"/responses", "/v1/responses"}},
      {"codex", "/v1//", https, {"/v1/responses"}},
  };
  for (const auto& c : cases) {
    ProviderServer s(c.scheme);
    with.transport = s.Transport();
    s.Answer(404, "no route");
    base::Result<APISetup> r = relay(c.agent, "  " + s.Origin() + c.suffix + " \n");
    ASSERT_FALSE(r);
    std::vector<std::string> paths;
    for (const auto& p : s.Probes()) paths.push_back(p.path);
    EXPECT_EQ(paths, c.paths) << s.Origin() << c.suffix;
    std::string addresses;
    for (const std::string& p : c.paths) {
      std::string base = s.Origin() + p.substr(0, p.rfind('/'));
      if (base.ends_with("/v1") && c.agent == "claude") base.resize(base.size() - 3);
      addresses += (addresses.empty() ? "" : ", ") + base;
    }
    EXPECT_EQ(failure(r), "This address is incorrect: " + addresses + " has no API for " +
                              (c.agent == "codex" ? "Codex" : "Claude Code") +
                              ". Check the address your relay provided.");
  }
}

TEST_F(Connect, RelayRulesForModelsAndOfficialClients) {
  // A relay on the local network, reached over plain HTTP as the user typed
  // it, by the check's own client.
  ProviderServer lan(ProviderServer::Scheme::http);
  with = {};
  // The relay knows only its own models: a missing model without one typed is fine.
  lan.Answer(404, R"({"error":{"type":"not_found","message":"model claude-haiku-5-5 not found"}})");
  base::Result<APISetup> open = relay("claude", lan.Origin() + "/");
  ASSERT_TRUE(open) << failure(open);
  EXPECT_EQ(open->Base, lan.Origin());
  EXPECT_EQ(open->Key, kKey);
  base::Result<APISetup> typed = relay("claude", lan.Origin(), "opus-x");
  EXPECT_EQ(failure(typed), lan.HostPort() +
                                " accepts this key, but the model “opus-x” isn’t available: model "
                                "claude-haiku-5-5 not found");

  // A relay that refuses third-party clients for a typed model but takes the default one.
  lan.Answer([](const httplib::Request& req, httplib::Response& res) {
    if (nlohmann::json::parse(req.body)["model"] == "opus-x") {
      res.status = 403;
      res.set_content(R"({"error":"only Claude Code clients are allowed"})", "application/json");
    } else {
      res.set_content(R"({"content":[]})", "application/json");
    }
  });
  base::Result<APISetup> retried = relay("claude", lan.Origin(), "opus-x");
  ASSERT_TRUE(retried) << failure(retried);
  EXPECT_EQ(retried->Model, "opus-x");

  lan.Answer(503, "upstream busy");
  EXPECT_EQ(failure(relay("claude", lan.Origin())),
            "Can’t connect to " + lan.HostPort() +
                ": HTTP 503 upstream busy. If the relay only offers certain models, enter one in "
                "Model and try again.");
  EXPECT_EQ(failure(relay("claude", lan.Origin(), "m")),
            "Can’t connect to " + lan.HostPort() + ": HTTP 503 upstream busy");
  lan.Answer(429, "");
  EXPECT_EQ(failure(relay("codex", lan.Origin())),
            lan.HostPort() +
                " accepts this key, but the quota is used up or requests are too frequent: (No "
                "details)");
}

TEST_F(Connect, InputIsCheckedBeforeAnyRequest) {
  struct {
    std::string_view name;
    Agent agent;
    std::string provider, base, model, key;
    std::string want;  // a part of the error
  } cases[] = {
      {"empty key", "claude", "", "https://r.example", "", " \n", "The key is empty"},
      {"inner space", "claude", "", "https://r.example", "", "sk-a b", "The key is empty"},
      {"non-ASCII", "claude", "", "https://r.example", "", "sk-ключ", "The key is empty"},
      {"long key", "claude", "", "https://r.example", "", std::string(1001, 'k'), "The key"},
      {"model with space", "claude", "", "https://r.example", "a b", "sk-1", "can’t contain"},
      {"long model", "claude", "", "https://r.example", std::string(101, 'm'), "sk-1",
       "can’t contain"},
      {"provider for Codex", "codex", "kimi", "", "", "sk-1", "only works with Claude Code"},
      {"unknown provider", "claude", "acme", "", "", "sk-1", "only works with Claude Code"},
      {"ftp", "claude", "", "ftp://r.example", "", "sk-1", "https://"},
      {"user information", "claude", "", "https://u:p@r.example", "", "sk-1", "https://"},
      {"query", "claude", "", "https://r.example/?a=1", "", "sk-1", "https://"},
      {"no host", "claude", "", "https:///v1", "", "sk-1", "https://"},
      {"too long", "claude", "", "https://r.example/" + std::string(300, 'p'), "", "sk-1",
       "https://"},
  };
  for (const auto& c : cases) {
    base::Result<APISetup> r = ConnectAPI(base::Background(), c.agent, c.provider, c.base, c.model,
                                          c.key, [](std::string) {});
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(failure(r).find(c.want), std::string::npos) << c.name << ": " << failure(r);
  }
  EXPECT_TRUE(server.Probes().empty());

  base::Result<APISetup> pasted = relay("claude", server.Origin(), "", std::string(kKey) + "\n");
  ASSERT_TRUE(pasted) << failure(pasted);
  EXPECT_EQ(pasted->Key, kKey);
}

TEST_F(Connect, ProviderEndpointsAreTriedInOrder) {
  std::vector<Provider> table = Providers();
  Provider* kimi = nullptr;
  for (Provider& p : table)
    if (p.ID == "kimi") kimi = &p;
  ASSERT_NE(kimi, nullptr);
  ASSERT_EQ(kimi->Endpoints.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    kimi->Endpoints[i].BaseURL = server.Origin() + "/e" + std::to_string(i);
  with.providers = &table;

  server.Answer([](const httplib::Request& req, httplib::Response& res) {
    res.status = 401;
    res.set_content(R"({"error":{"message":"Invalid Authentication at )" + req.path + "\"}}",
                    "application/json");
  });
  std::vector<std::string> seen;
  base::Result<APISetup> r = ConnectAPI(
      base::Background(), "claude", "kimi", "ignored", "", kKey,
      [&](std::string l) { seen.push_back(l); }, with);
  EXPECT_EQ(failure(r),
            "Kimi didn’t accept this key at any of the 4 endpoints tried. Check that you copied "
            "the whole key and chose the right plan and region. Kimi Open Platform (China): "
            "Invalid Authentication at /e0/v1/messages");
  EXPECT_EQ(seen, (std::vector<std::string>{"Trying Kimi Open Platform (China)…",
                                            "Trying Kimi Kimi Code Membership (China)…",
                                            "Trying Kimi Open Platform (International)…",
                                            "Trying Kimi Kimi Code Membership (International)…"}));
  std::vector<testing::Probe> probes = server.Probes();
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(nlohmann::json::parse(probes[0].body)["model"], "kimi-k3");
  EXPECT_EQ(nlohmann::json::parse(probes[1].body)["model"], "k3.1-pro");

  // The third endpoint takes the key: its models become the setup.
  server.Answer([](const httplib::Request& req, httplib::Response& res) {
    res.status = req.path.starts_with("/e2") ? 200 : 401;
    res.set_content(R"({"content":[]})", "application/json");
  });
  base::Result<APISetup> ok = ConnectAPI(
      base::Background(), "claude", "kimi", "", "", kKey, [](std::string) {}, with);
  ASSERT_TRUE(ok) << failure(ok);
  EXPECT_EQ(ok->Base, server.Origin() + "/e2");
  EXPECT_EQ(ok->Model, "kimi-k3[1m]");
  EXPECT_EQ(ok->SmallModel, "kimi-k2.7-code");
  EXPECT_EQ(ok->Via, "Kimi Open Platform (International)");
}

TEST_F(Connect, TheTableShowsLabelsInTheCurrentLanguage) {
  ASSERT_EQ(Providers().size(), 5u);
  const Provider* qwen = ProviderByID(Providers(), "qwen");
  ASSERT_NE(qwen, nullptr);
  Provider shown = providerText(*qwen);
  EXPECT_EQ(shown.Endpoints.size(), 6u);
  EXPECT_EQ(shown.Endpoints[0].Name, "Coding Plan (China)");
  EXPECT_EQ(shown.Endpoints[5].Name, "Token Plan (International)");
  EXPECT_EQ(providerLabel("DeepSeek"), "DeepSeek");
  for (const Provider& p : Providers())
    for (const Endpoint& e : p.Endpoints) EXPECT_TRUE(e.BaseURL.starts_with("https://")) << p.ID;
  EXPECT_EQ(ProviderByID(Providers(), "nope"), nullptr);
}

TEST(GuideAPIForm, TheErrorBelongsToTheTriedValues) {
  guideAPIForm form{.agent = "claude", .provider = "", .base = "https://r", .key = "k"};
  form.tried = form.choice();
  EXPECT_TRUE(form.atTried());
  form.model = "m";
  EXPECT_FALSE(form.atTried());
  form.model = "";
  EXPECT_TRUE(form.atTried()) << "typing the old value back";
}

}  // namespace
}  // namespace kuvo::firstrun
