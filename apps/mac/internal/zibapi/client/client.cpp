/*
 * Builds the engine client and carries out its identity calls, pairing and the check of client
 * ids. NewClient validates the address and signer before the private constructor runs, so the
 * methods here use Signer without a null test. Me and Pair hand their requests to the core and
 * decode the reply body, returning the first failure unchanged. Pair doesn't store the device id
 * it receives; the caller passes it to SetDeviceID.
 */
#include "apps/mac/internal/zibapi/client/client.h"

#include <chrono>

#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/origin.h"
#include "base/http_curl.h"
#include "base/json.h"
#include "base/uuid.h"

namespace kuvo::zibapi {

namespace {

using namespace std::chrono_literals;

constexpr base::Duration kRequestTimeout = 30s;
constexpr base::Duration kSlowTimeout = 300s;
// Set on the transport, not as a total timeout, so a long upload isn't cut off while its body is
// still being sent. This is why UploadHTTP has its own transport while the other three share one.
constexpr base::Duration kUploadReplyHeaderTimeout = 60s;

}  // namespace

// The time limits are wall time even when a caller's context runs on another
// clock: they bound how long the engine may take, not a schedule of ours.
Client::Client(std::string baseURL, std::shared_ptr<zibapi::Signer> signer)
    : BaseURL(std::move(baseURL)),
      Signer(std::move(signer)),
      HTTP(base::NewCurlTransport(), {.timeout = kRequestTimeout, .clock = &base::RealClock()}),
      StreamHTTP(HTTP.transport()),
      UploadHTTP(base::NewCurlTransport({.replyHeaderTimeout = kUploadReplyHeaderTimeout})),
      SlowHTTP(HTTP.transport(), {.timeout = kSlowTimeout, .clock = &base::RealClock()}) {}

base::Result<std::unique_ptr<Client>> NewClient(std::string_view baseURL,
                                                std::shared_ptr<zibapi::Signer> signer) {
  std::optional<std::string> origin = detail::pairingOrigin(baseURL);
  if (!origin) return base::Fail(ErrBaseURL());
  // The null test must come first, since the key is read through the pointer.
  if (!signer || signer->Key.IsAbsent()) return base::Fail(ErrInvalidDeviceKey());
  return std::unique_ptr<Client>(new Client(std::move(*origin), std::move(signer)));
}

// Writes through the shared pointer, so every other holder of this signer sees the new id as well.
void Client::SetDeviceID(std::string deviceID) { Signer->DeviceID = std::move(deviceID); }

void Client::UseTransport(std::shared_ptr<base::HttpTransport> transport) {
  HTTP.SetTransport(transport);
  StreamHTTP.SetTransport(transport);
  UploadHTTP.SetTransport(transport);
  // Only the last use may move the pointer; moving it earlier would leave the clients after it
  // with null.
  SlowHTTP.SetTransport(std::move(transport));
  networkTransport_ = false;
}

base::Result<MeResponse> Client::Me(const base::Context& ctx) const {
  base::Result<detail::Reply> reply = detail::perform(*this, ctx, "GET", "/api/me", nullptr, {});
  if (!reply) return base::Fail(reply.error());
  return detail::decode<MeResponse>(reply->body);
}

base::Result<PairResponse> Client::Pair(const base::Context& ctx, std::string_view code,
                                        std::string_view name) const {
  base::Result<std::string> publicKey = PublicKeyBase64(Signer->Key);
  if (!publicKey) return base::Fail(publicKey.error());
  base::Json request = base::Json::object();
  request["code"] = code;
  request["name"] = name;
  request["publicKey"] = *publicKey;
  base::Result<std::string> body = base::EncodeJSON(request);
  if (!body) return base::Fail(body.error());

  // Clearing the id on a copy leaves the shared signer as it was for other requests.
  zibapi::Signer anonymous = *Signer;
  anonymous.DeviceID.clear();
  base::Result<detail::Reply> reply =
      detail::performAs(*this, ctx, anonymous, "POST", "/api/pair", &*body, {});
  if (!reply) return base::Fail(reply.error());
  base::Result<PairResponse> paired = detail::decode<PairResponse>(reply->body);
  if (!paired) return paired;
  if (paired->DeviceID.empty() || paired->Fingerprint.empty()) {
    return base::Fail(base::WithDetail(ErrMalformedResponse(), "pair reply has no device"));
  }
  return paired;
}

base::Result<std::string> NewClientID() {
  base::Result<std::string> id = base::NewUUIDv4();
  if (!id) return base::Fail(base::Wrap(id.error(), "zibapi: make client id"));
  return id;
}

bool detail::validClientID(std::string_view id) {
  constexpr size_t kLength = 36;
  // Keeps every index below in range, including 14 and 19, the version and variant digits: '4' and
  // '8' in "00000000-0000-4000-8000-000000000000".
  if (id.size() != kLength) return false;
  for (size_t i = 0; i < kLength; ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
      continue;
    }
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return id[14] == '4' && (id[19] == '8' || id[19] == '9' || id[19] == 'a' || id[19] == 'b');
}

}  // namespace kuvo::zibapi
