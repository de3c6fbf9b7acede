#pragma once

// The API-key connection check: before the engine is set up with an API key,
// the key is tried against the chosen provider's endpoints (or the relay
// address the user typed) with one small real request each, so that a wrong
// key, address or model is reported in words the user can act on before
// anything is written.
//
//   base::Result<firstrun::APISetup> s = firstrun::ConnectAPI(
//       ctx, "claude", "kimi", "", "", key, [](std::string line) { show(line); });
//
// The key is never shown: every text taken from a response or an error is
// replaced by a fixed note when it holds a sizeable piece of the key, also
// after JSON escapes are undone.
//
// Thread contract: the functions run on the caller's background task; the
// requests of one check go one after another.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/firstrun/guide.h"
#include "base/context.h"
#include "base/error.h"

namespace base {
class HttpTransport;
}

namespace kuvo::firstrun {

// One address of a provider that speaks Claude Code's protocol. Name is a
// label, or "@" and a catalog key.
struct Endpoint {
  std::string Name;
  std::string BaseURL;
  std::string Model;  // used when the user gives none
  std::string SmallModel;
};

struct Provider {
  std::string ID;
  std::string Label;
  std::vector<Endpoint> Endpoints;
};

// The built-in provider table, in the order the form lists it.
const std::vector<Provider>& Providers();
const Provider* ProviderByID(const std::vector<Provider>& table, std::string_view id);

// The text itself, or the catalog message named after a leading "@".
std::string providerLabel(std::string_view text);
// The provider with every endpoint label in the current language.
Provider providerText(const Provider& p);

// The API-key form of the guide's card and of the account pages.
struct guideAPIForm {
  bool open = false;
  Agent agent;
  std::string provider;  // a provider id; empty: a relay reached by `base`
  std::string base;
  std::string model;
  std::string key;
  APIChoice tried;  // the values of the last check

  APIChoice choice() const { return {agent, provider, base, model, key}; }
  // The last check's error belongs to the form only while nothing was edited.
  bool atTried() const {
    return agent == tried.agent && provider == tried.Provider && base == tried.BaseURL &&
           model == tried.Model && key == tried.Key;
  }
};

// What a check talks through; the defaults serve the application.
struct APICheck {
  const std::vector<Provider>* providers = nullptr;  // null: Providers()
  std::shared_ptr<base::HttpTransport> transport;    // null: the check's own HTTPS client
};

// The progress callback gets each message in the current language.
base::Result<APISetup> ConnectAPI(const base::Context& ctx, const Agent& agent,
                                  std::string_view provider, std::string_view baseURL,
                                  std::string_view model, std::string_view key,
                                  const std::function<void(std::string)>& progress,
                                  const APICheck& with = {});

// The common body: progress messages arrive as deferred messages.
base::Result<APISetup> connectAPI(const base::Context& ctx, const APICheck& with,
                                  const Agent& agent, std::string_view provider,
                                  std::string_view baseURL, std::string_view model,
                                  std::string_view key,
                                  const std::function<void(std::string)>& progress);

enum class Outcome {
  accepted,
  keyRefused,
  modelUnavailable,
  endpointMissing,
  quotaLimited,
  unreachable,
  serverError,
  officialOnly,
  other,
};

struct Checked {
  Outcome outcome = Outcome::other;
  std::string detail;
};

// One probe request.
Checked check(const base::Context& ctx, const APICheck& with, const Agent& agent,
              std::string_view base, std::string_view model, std::string_view key);

// The relay address made canonical, or firstrunAddressInvalid.
base::Result<std::string> relayBase(std::string_view address);
std::string hostOf(std::string_view address);
// The error text of a response body.
std::string saying(std::string_view body);

// A text and its JSON-unescaped forms; `settled` is false when decoding
// still changed the text after the last reading.
struct Readings {
  std::vector<std::string> texts;
  bool settled = true;
};
Readings readings(std::string_view text);
std::string unescapeJSON(std::string_view text);
// Whether the text holds a sizeable run of the key in any reading.
bool echoes(std::string_view text, std::string_view key);

enum class Words { model, auth, officialOnly };
bool says(Words words, std::string_view text);

// The user's words for a transport failure.
std::string netWords(const base::Error& err);

}  // namespace kuvo::firstrun
