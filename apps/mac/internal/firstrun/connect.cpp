#include "apps/mac/internal/firstrun/connect.h"

#include <re2/re2.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "apps/mac/locales/catalog.h"
#include "apps/mac/locales/deferred.h"
#include "base/ascii.h"
#include "base/http.h"
#include "base/http_curl.h"
#include "base/url.h"
#include "base/utf8.h"
#include "orvo/i18n/catalog.h"

// Build settings: the providers' published API hosts.
#ifndef KUVO_FIRSTRUN_KIMI_PLATFORM_CN
#define KUVO_FIRSTRUN_KIMI_PLATFORM_CN "https://api.moonshot.cn"
#endif
#ifndef KUVO_FIRSTRUN_KIMI_CODE_CN
#define KUVO_FIRSTRUN_KIMI_CODE_CN "https://api.kimi.com"
#endif
#ifndef KUVO_FIRSTRUN_KIMI_PLATFORM_INTL
#define KUVO_FIRSTRUN_KIMI_PLATFORM_INTL "https://api.moonshot.ai"
#endif
#ifndef KUVO_FIRSTRUN_KIMI_CODE_INTL
#define KUVO_FIRSTRUN_KIMI_CODE_INTL "https://api.kimi.ai"
#endif
#ifndef KUVO_FIRSTRUN_GLM_CN
#define KUVO_FIRSTRUN_GLM_CN "https://open.bigmodel.cn"
#endif
#ifndef KUVO_FIRSTRUN_GLM_INTL
#define KUVO_FIRSTRUN_GLM_INTL "https://api.z.ai"
#endif
#ifndef KUVO_FIRSTRUN_DEEPSEEK
#define KUVO_FIRSTRUN_DEEPSEEK "https://api.deepseek.com"
#endif
#ifndef KUVO_FIRSTRUN_QWEN_CODING_CN
#define KUVO_FIRSTRUN_QWEN_CODING_CN "https://coding.dashscope.aliyuncs.com"
#endif
#ifndef KUVO_FIRSTRUN_QWEN_PAY_CN
#define KUVO_FIRSTRUN_QWEN_PAY_CN "https://dashscope.aliyuncs.com"
#endif
#ifndef KUVO_FIRSTRUN_QWEN_TOKEN_CN
#define KUVO_FIRSTRUN_QWEN_TOKEN_CN "https://token.dashscope.aliyuncs.com"
#endif
#ifndef KUVO_FIRSTRUN_QWEN_CODING_INTL
#define KUVO_FIRSTRUN_QWEN_CODING_INTL "https://coding-intl.dashscope.aliyuncs.com"
#endif
#ifndef KUVO_FIRSTRUN_QWEN_PAY_INTL
#define KUVO_FIRSTRUN_QWEN_PAY_INTL "https://dashscope-intl.aliyuncs.com"
#endif
#ifndef KUVO_FIRSTRUN_QWEN_TOKEN_INTL
#define KUVO_FIRSTRUN_QWEN_TOKEN_INTL "https://token-intl.dashscope.aliyuncs.com"
#endif
#ifndef KUVO_FIRSTRUN_MINIMAX_CN
#define KUVO_FIRSTRUN_MINIMAX_CN "https://api.minimaxi.com"
#endif
#ifndef KUVO_FIRSTRUN_MINIMAX_INTL
#define KUVO_FIRSTRUN_MINIMAX_INTL "https://api.minimax.io"
#endif

namespace kuvo::firstrun {

namespace {

constexpr size_t kBodyLimit = 65536;

std::string noDetailIfEmpty(std::string s) {
  return s.empty() ? locales::Text(locales::Message("firstrunNoDetail")) : s;
}

std::string collapseSpace(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (base::IsSpace(c)) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

std::string withoutSpace(std::string_view s) {
  std::string out;
  for (char c : s)
    if (!base::IsSpace(c)) out.push_back(c);
  return out;
}

int hexValue(std::string_view s) {
  int v = 0;
  for (char c : s) {
    int d = base::HexValue(c);
    if (d < 0) return -1;
    v = v << 4 | d;
  }
  return v;
}

// The "\uXXXX" at `i`, or -1.
int unicodeEscapeAt(std::string_view s, size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  return hexValue(s.substr(i + 2, 4));
}

const base::HttpClient& sharedCheckClient() {
  static const base::HttpClient client(base::NewCurlTransport(),
                                       {.timeout = std::chrono::seconds(30)});
  return client;
}

bool apiErrorShape(const nlohmann::json& j) {
  if (!j.is_object()) return false;
  if (j.contains("error") && j["error"].is_object()) return true;
  return j.contains("type") && j["type"].is_string() && j.contains("message") &&
         j["message"].is_string();
}

}  // namespace

const std::vector<Provider>& Providers() {
  static const std::vector<Provider> table = {
      {"kimi",
       "Kimi",
       {{"@firstrunPlatformChina", KUVO_FIRSTRUN_KIMI_PLATFORM_CN "/anthropic", "kimi-k3[1m]",
         "kimi-k2.7-code"},
        {"@firstrunKimiChina", KUVO_FIRSTRUN_KIMI_CODE_CN "/coding", "k3.1-pro", "k3.1-pro"},
        {"@firstrunPlatformInternational", KUVO_FIRSTRUN_KIMI_PLATFORM_INTL "/anthropic",
         "kimi-k3[1m]", "kimi-k2.7-code"},
        {"@firstrunKimiInternational", KUVO_FIRSTRUN_KIMI_CODE_INTL "/coding", "k3.1-pro",
         "k3.1-pro"}}},
      {"glm",
       "智谱 GLM",
       {{"@firstrunChina", KUVO_FIRSTRUN_GLM_CN "/api/anthropic", "glm-5.3[1m]",
         "glm-5.3-flash[1m]"},
        {"@firstrunZai", KUVO_FIRSTRUN_GLM_INTL "/api/anthropic", "glm-5.3[1m]",
         "glm-5.3-flash[1m]"}}},
      {"deepseek",
       "DeepSeek",
       {{"", KUVO_FIRSTRUN_DEEPSEEK "/anthropic", "deepseek-flash[1m]", "deepseek-flash"}}},
      {"qwen",
       "通义千问",
       {{"@firstrunCodingChina", KUVO_FIRSTRUN_QWEN_CODING_CN "/apps/anthropic", "qwen3.7-plus",
         "qwen3.7-plus"},
        {"@firstrunPayChina", KUVO_FIRSTRUN_QWEN_PAY_CN "/apps/anthropic", "qwen3.7-max",
         "qwen3.6-flash"},
        {"@firstrunTokenChina", KUVO_FIRSTRUN_QWEN_TOKEN_CN "/apps/anthropic", "auto",
         "qwen3.6-flash"},
        {"@firstrunCodingInternational", KUVO_FIRSTRUN_QWEN_CODING_INTL "/apps/anthropic",
         "qwen3.7-plus", "qwen3.7-plus"},
        {"@firstrunPayInternational", KUVO_FIRSTRUN_QWEN_PAY_INTL "/apps/anthropic", "qwen3.7-max",
         "qwen3.6-flash"},
        {"@firstrunTokenInternational", KUVO_FIRSTRUN_QWEN_TOKEN_INTL "/apps/anthropic", "auto",
         "qwen3.6-flash"}}},
      {"minimax",
       "MiniMax",
       {{"@firstrunChina", KUVO_FIRSTRUN_MINIMAX_CN "/anthropic", "MiniMax-M3.1-Flash[1m]",
         "MiniMax-M3.1-Flash[1m]"},
        {"@firstrunInternational", KUVO_FIRSTRUN_MINIMAX_INTL "/anthropic",
         "MiniMax-M3.1-Flash[1m]", "MiniMax-M3.1-Flash[1m]"}}},
  };
  return table;
}

const Provider* ProviderByID(const std::vector<Provider>& table, std::string_view id) {
  for (const Provider& p : table)
    if (p.ID == id) return &p;
  return nullptr;
}

std::string providerLabel(std::string_view text) {
  if (!text.starts_with("@")) return std::string(text);
  return locales::AppCatalog()->Format(orvo::i18n::Locale(), text.substr(1));
}

Provider providerText(const Provider& p) {
  Provider out = p;
  for (Endpoint& e : out.Endpoints) e.Name = providerLabel(e.Name);
  return out;
}

std::string unescapeJSON(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i++]);
      continue;
    }
    char c = s[i + 1];
    const char* simple = nullptr;
    switch (c) {
      case '"':
        simple = "\"";
        break;
      case '\\':
        simple = "\\";
        break;
      case '/':
        simple = "/";
        break;
      case 'b':
        simple = "\b";
        break;
      case 'f':
        simple = "\f";
        break;
      case 'n':
        simple = "\n";
        break;
      case 'r':
        simple = "\r";
        break;
      case 't':
        simple = "\t";
        break;
      default:
        break;
    }
    if (simple) {
      out += simple;
      i += 2;
      continue;
    }
    int u = unicodeEscapeAt(s, i);
    if (u < 0) {
      out.push_back(s[i++]);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      int low = unicodeEscapeAt(s, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        base::AppendRune(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
        i += 12;
        continue;
      }
      base::AppendRune(out, 0xFFFD);
      i += 6;
      continue;
    }
    base::AppendRune(out, u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : char32_t(u));
    i += 6;
  }
  return out;
}

Readings readings(std::string_view text) {
  Readings r;
  r.texts.emplace_back(text);
  for (int appended = 0;; ++appended) {
    std::string next = unescapeJSON(r.texts.back());
    if (next == r.texts.back()) return r;
    if (appended == 8) {
      r.settled = false;
      return r;
    }
    r.texts.push_back(std::move(next));
  }
}

bool says(Words words, std::string_view text) {
  static const re2::RE2 model(R"((?i)\bmodels?\b|模型)");
  static const re2::RE2 auth(
      R"((?i)api[ _-]?key|\btoken\b|\bauth|unauthori[sz]ed|forbidden|密钥|令牌|鉴权|认证|身份)");
  static const re2::RE2 official(
      R"((?i)\bonly\s+allows?\s+(the\s+)?(official\s+)?(claude[ _-]?code|codex)\b|\bonly\s+(the\s+)?(official\s+)?(claude[ _-]?code|codex)\s+(cli\s+)?clients?\s+(are\s+)?(allowed|permitted|supported)\b|\b(claude[ _-]?code|codex)\s+(cli\s+)?clients?\s+only\s*([^\sA-Za-z0-9]|$)|(仅|只)(允许|支持|限)[^。；;.,，]{0,8}(claude[ _-]?code|codex))");
  const re2::RE2& re = words == Words::model ? model : words == Words::auth ? auth : official;
  Readings r = readings(text);
  if (!r.settled) return true;
  for (const std::string& t : r.texts)
    if (re2::RE2::PartialMatch(t, re)) return true;
  return false;
}

bool echoes(std::string_view text, std::string_view key) {
  if (key.empty()) return false;
  size_t window = std::max(std::min<size_t>(key.size(), 8), (key.size() + 1) / 2);
  Readings r = readings(text);
  for (const std::string& t : r.texts) {
    for (const std::string& form : {t, withoutSpace(t)}) {
      for (size_t i = 0; i + window <= key.size(); ++i)
        if (form.find(key.substr(i, window)) != std::string::npos) return true;
    }
  }
  return !r.settled;
}

std::string saying(std::string_view body) {
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  std::string text;
  if (!j.is_object()) {
    if (body.find('<') == std::string_view::npos)
      text = std::string(body.substr(0, body.find('\n')));
  } else if (j.contains("error") && j["error"].is_object() && j["error"].contains("message") &&
             j["error"]["message"].is_string()) {
    text = j["error"]["message"].get<std::string>();
  } else {
    for (const char* name : {"error", "message", "msg", "detail"}) {
      if (j.contains(name) && j[name].is_string()) {
        text = j[name].get<std::string>();
        break;
      }
    }
  }
  return collapseSpace(text);
}

std::string hostOf(std::string_view address) {
  base::Result<base::URL> u = base::ParseURL(address);
  if (!u || u->Host.empty()) return std::string(address);
  return u->Host;
}

base::Result<std::string> relayBase(std::string_view address) {
  std::string_view s = base::TrimASCIISpace(address);
  while (s.ends_with('/')) s.remove_suffix(1);
  auto invalid = [] { return base::Fail(locales::NewError("firstrunAddressInvalid")); };
  if (s.size() > 300 || s.find_first_of("?# \t") != std::string_view::npos) return invalid();
  base::Result<base::URL> u = base::ParseURL(s);
  if (!u || (u->Scheme != "https" && u->Scheme != "http") || u->Host.empty() || u->HasUser)
    return invalid();
  return std::string(s);
}

std::string netWords(const base::Error& err) {
  const base::TransportError* t = base::As<base::TransportError>(err);
  if (t && t->kind == base::TransportErrorKind::kDns)
    return locales::Text(locales::Message("firstrunDNSFailed"));
  if ((t && t->kind == base::TransportErrorKind::kTimeout) ||
      base::Is(err, base::ErrHttpTimeout()) || base::Is(err, base::ErrHttpHeaderTimeout()))
    return locales::Text(locales::Message("firstrunResponseTimeout"));
  std::string text = err.Message();
  std::string lower = base::ToLowerASCII(text);
  if (lower.find("connection refused") != std::string::npos)
    return locales::Text(locales::Message("firstrunConnectionRefused"));
  if (lower.find("certificate") != std::string::npos)
    return locales::Text(locales::Message("firstrunCertificateFailed"));
  return text;
}

Checked check(const base::Context& ctx, const APICheck& with, const Agent& agent,
              std::string_view base, std::string_view model, std::string_view key) {
  base::HttpRequest req;
  req.method = "POST";
  req.headers.Set("Content-Type", "application/json");
  req.headers.Set("Authorization", "Bearer " + std::string(key));
  nlohmann::json body;
  if (agent == "codex") {
    req.url = std::string(base) + "/responses";
    body["model"] = model.empty() ? std::string("gpt-6.1-sol") : std::string(model);
    body["input"] = "Reply OK";
    body["max_output_tokens"] = 16;
    req.headers.Set("User-Agent", "codex_cli_rs/0.167.0");
    req.headers.Set("Originator", "codex_cli_rs");
  } else {
    req.url = std::string(base) + "/v1/messages";
    std::string m(model);
    if (m.ends_with("[1m]")) m.resize(m.size() - 4);
    body["model"] = model.empty() ? std::string("claude-haiku-5-5") : m;
    body["max_tokens"] = model.empty() ? 1 : 16;
    body["messages"] = nlohmann::json::array({{{"role", "user"}, {"content", "Reply OK"}}});
    req.headers.Set("X-Api-Key", std::string(key));
    req.headers.Set("Anthropic-Version", "2023-06-01");
    req.headers.Set("User-Agent", "claude-cli/2.1.318 (external, cli)");
  }
  req.body = base::NewBytesBody(body.dump());

  if (!base::ParseURL(req.url))
    return {Outcome::unreachable, locales::Text(locales::Message("firstrunBadAddress"))};
  base::Result<base::HttpResponse> reply =
      with.transport ? base::HttpClient(with.transport, {.timeout = std::chrono::seconds(30)})
                           .Do(ctx, std::move(req))
                     : sharedCheckClient().Do(ctx, std::move(req));
  if (!reply) {
    if (base::Is(reply.error(), base::ErrHttpInvalidRequest()))
      return {Outcome::unreachable, locales::Text(locales::Message("firstrunBadAddress"))};
    std::string words = netWords(reply.error());
    if (echoes(words, key)) words = locales::Text(locales::Message("firstrunErrorSecretHidden"));
    return {Outcome::unreachable, words};
  }
  base::HttpResponse& r = *reply;
  base::Result<std::string> got = base::ReadUpTo(*r.body, kBodyLimit);
  std::string bytes = got ? *got : std::string();
  r.body.reset();
  bool tooLong = bytes.size() >= kBodyLimit;
  nlohmann::json j;
  std::string text;
  if (!tooLong) {
    j = nlohmann::json::parse(bytes, nullptr, false);
    if (!j.is_object()) j = nlohmann::json();
    text = saying(bytes);
    if (base::RuneCount(text) > 160) text = text.substr(0, base::ByteOffsetOfRune(text, 160)) + "…";
    if (echoes(bytes, key)) text = locales::Text(locales::Message("firstrunResponseSecretHidden"));
  }
  const int status = r.status;
  auto msg = [](std::string_view k) { return locales::Text(locales::Message(k)); };

  if (status >= 200 && status <= 299) {
    if (!j.is_object())
      return {Outcome::other, msg(tooLong ? "firstrunResponseTooLong" : "firstrunResponseWebpage")};
    bool failed =
        (j.contains("success") && j["success"].is_boolean() && !j["success"].get<bool>()) ||
        (j.contains("error") && !j["error"].is_null()) ||
        (j.contains("type") && j["type"] == "error");
    if (failed) return {says(Words::auth, text) ? Outcome::keyRefused : Outcome::other, text};
    if (agent == "codex") {
      if (!j.contains("output") || !j["output"].is_array())
        return {Outcome::other, msg("firstrunCodexResponseInvalid")};
    } else if (!j.contains("content") || !j["content"].is_array()) {
      return {Outcome::other, msg("firstrunClaudeResponseInvalid")};
    }
    return {Outcome::accepted, ""};
  }
  if (status >= 300 && status <= 399) {
    base::Result<base::URL> to = base::ParseURL(r.headers.Get("Location"));
    if (to && (to->Scheme == "https" || to->Scheme == "http") && !to->Host.empty()) {
      std::string where = to->Scheme + "://" + to->Host;
      if (!echoes(where, key))
        return {Outcome::other, locales::Text(locales::Message("firstrunRedirect", where))};
    }
    return {Outcome::other, msg("firstrunRedirectElsewhere")};
  }
  if (status == 401) return {Outcome::keyRefused, text};
  if (status == 429) return {Outcome::quotaLimited, text};
  bool auth = says(Words::auth, text);
  bool models = says(Words::model, text);
  if (says(Words::officialOnly, text) && !auth) return {Outcome::officialOnly, text};
  if (status == 403 && (auth || !models)) return {Outcome::keyRefused, text};
  if (models && !auth && apiErrorShape(j)) return {Outcome::modelUnavailable, text};
  if (status == 404 || status == 405) return {Outcome::endpointMissing, text};
  if (status == 400 || status == 422) {
    if (auth) return {Outcome::keyRefused, text};
    if (apiErrorShape(j)) return {Outcome::accepted, text};
  }
  std::string detail(base::TrimASCIISpace("HTTP " + std::to_string(status) + " " + text));
  return {status >= 500 ? Outcome::serverError : Outcome::other, detail};
}

base::Result<APISetup> connectAPI(const base::Context& ctx, const APICheck& with,
                                  const Agent& agent, std::string_view providerID,
                                  std::string_view baseURL, std::string_view modelText,
                                  std::string_view keyText,
                                  const std::function<void(std::string)>& progress) {
  std::string key(base::TrimASCIISpace(keyText));
  bool keyOK = !key.empty() && key.size() <= 1000 &&
               std::all_of(key.begin(), key.end(), [](char c) { return c >= '!' && c <= '~'; });
  if (!keyOK) return base::Fail(locales::NewError("firstrunKeyInvalid"));
  std::string model(base::TrimASCIISpace(modelText));
  if (model.size() > 100 || model.find_first_of(" \t\r\n") != std::string::npos)
    return base::Fail(locales::NewError("firstrunModelWhitespace"));

  struct attempt {
    std::string via, base, model, small;
  };
  std::vector<attempt> tries;
  const bool relay = providerID.empty();
  std::string providerName;
  if (!relay) {
    const Provider* p = ProviderByID(with.providers ? *with.providers : Providers(), providerID);
    if (!p || agent != "claude") return base::Fail(locales::NewError("firstrunClaudeOnly"));
    providerName = p->Label;
    for (const Endpoint& e : p->Endpoints) {
      std::string via(base::TrimASCIISpace(providerLabel(p->Label) + " " + providerLabel(e.Name)));
      tries.push_back({via, e.BaseURL, model.empty() ? e.Model : model, e.SmallModel});
    }
  } else {
    base::Result<std::string> b = relayBase(baseURL);
    if (!b) return base::Fail(b.error());
    std::vector<std::string> bases;
    bool v1 = b->ends_with("/v1");
    if (agent == "codex") {
      bases = {*b};
      if (!v1) bases.push_back(*b + "/v1");
    } else {
      if (v1) bases.push_back(b->substr(0, b->size() - 3));
      bases.push_back(*b);
    }
    for (const std::string& a : bases) tries.push_back({hostOf(a), a, model, ""});
  }

  std::vector<std::string> refused, down, missing;
  bool serverError = false;
  for (const attempt& t : tries) {
    progress(locales::Message("firstrunTrying", t.via));
    Checked c = check(ctx, with, agent, t.base, t.model, key);
    if (c.outcome == Outcome::officialOnly && agent == "claude" && relay && !model.empty()) {
      if (check(ctx, with, agent, t.base, "", key).outcome == Outcome::accepted)
        c.outcome = Outcome::accepted;
    }
    if (ctx.Done()) return base::Fail(ctx.Err());
    std::string detail = noDetailIfEmpty(c.detail);
    auto entry = [&] {
      return locales::Text(locales::Message("firstrunEndpointDetail", t.via, detail));
    };
    switch (c.outcome) {
      case Outcome::accepted:
        return APISetup{t.base, t.model, t.small, key, t.via};
      case Outcome::modelUnavailable:
        if (relay && model.empty()) return APISetup{t.base, t.model, t.small, key, t.via};
        return base::Fail(locales::NewError("firstrunModelUnavailable", t.via, t.model, detail));
      case Outcome::quotaLimited:
        return base::Fail(locales::NewError("firstrunQuotaLimited", t.via, detail));
      case Outcome::keyRefused:
        refused.push_back(entry());
        break;
      case Outcome::endpointMissing:
        missing.push_back(t.base);
        break;
      default:
        down.push_back(entry());
        if (c.outcome == Outcome::serverError) serverError = true;
        break;
    }
  }
  if (!refused.empty()) {
    if (!relay)
      return base::Fail(locales::NewError("firstrunProviderKeyRefused", providerLabel(providerName),
                                          int64_t(tries.size()), refused.front()));
    return base::Fail(locales::NewError("firstrunKeyRefused", refused.front()));
  }
  if (!down.empty()) {
    if (serverError && relay && model.empty())
      return base::Fail(locales::NewError("firstrunRelayDown", down.front()));
    return base::Fail(locales::NewError("firstrunEndpointDown", down.front()));
  }
  std::string joined;
  std::string sep = locales::Text(locales::Message("firstrunListSeparator"));
  for (size_t i = 0; i < missing.size(); ++i) joined += (i ? sep : "") + missing[i];
  return base::Fail(
      locales::NewError("firstrunEndpointMissing", joined, std::string(ToolOf(agent).Label)));
}

base::Result<APISetup> ConnectAPI(const base::Context& ctx, const Agent& agent,
                                  std::string_view provider, std::string_view baseURL,
                                  std::string_view model, std::string_view key,
                                  const std::function<void(std::string)>& progress,
                                  const APICheck& with) {
  return connectAPI(ctx, with, agent, provider, baseURL, model, key,
                    [&](std::string m) { progress(locales::Text(m)); });
}

base::Result<APISetup> Guide::connect(const base::Context& ctx, const APIChoice& c) {
  return connectAPI(ctx, APICheck{.transport = o.APITransport}, c.agent, c.Provider, c.BaseURL,
                    c.Model, c.Key, [this](std::string m) { line(m); });
}

}  // namespace kuvo::firstrun
