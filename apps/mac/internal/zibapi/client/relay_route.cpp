// The relay route of the engine client: the engine's own relay details, and
// the transport that reaches the engine through them.

#include "apps/mac/internal/relay/transport.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/identity/records_json.h"
#include "base/base64.h"
#include "base/json.h"

namespace kuvo::zibapi {

std::shared_ptr<relay::Transport> RelayInfo::Transport() const {
  // Key is base64 text, while the config takes the decoded bytes. This method has no way to return
  // an error, so a key that does not decode becomes an empty HostKey.
  base::Result<std::string> key = base::base64::Decode(Key, base::base64::kStd);
  return std::make_shared<relay::Transport>(relay::Config{.URL = URL,
                                                          .Account = Account,
                                                          .Token = Token,
                                                          .Host = Host,
                                                          .HostKey = key ? *key : std::string()});
}

// There are three outcomes: the details, an empty optional when the engine answers 404, or an
// error. Callers must check the result first and then the optional.
base::Result<std::optional<RelayInfo>> Client::Relay(const base::Context& ctx) const {
  base::Result<detail::Reply> reply = detail::perform(*this, ctx, "GET", "/api/relay", nullptr, {});
  if (!reply) {
    const Error* engine = base::As<Error>(reply.error());
    // An error that carries no engine Error gives null here, so the pointer is tested before
    // Status is read.
    if (engine != nullptr && engine->Status == 404) return std::optional<RelayInfo>();
    return base::Fail(reply.error());
  }
  // A body that is not JSON, one that does not fit the record and one that fails Valid() all end
  // in this same error.
  const base::Error malformed =
      base::WithDetail(ErrMalformedPairing(), "relay details are not in shape");
  base::Result<base::Json> doc = base::ParseJSON(reply->body);
  if (!doc) return base::Fail(malformed);
  RelayInfo info;
  if (!ReadValue(*doc, info, "") || !info.Valid()) return base::Fail(malformed);
  return std::optional<RelayInfo>(std::move(info));
}

}  // namespace kuvo::zibapi
