#pragma once

// Package-private: the core request of Client that every engine operation is
// built on, for the package's own .cpp files.
//
//   base::Result<Reply> reply = perform(client, ctx, "POST", "/api/tasks", &body,
//                                       {.acceptedStatuses = {201}, .busyRetry = true});
//   if (!reply) return base::Fail(reply.error());
//   return decode<Task>(reply->body);
//
// Thread contract: as Client.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "base/http_body.h"
#include "base/http_headers.h"

namespace kuvo::zibapi::detail {

// The largest reply body the core reads: 16 MiB.
inline constexpr size_t kMaxReplyBytes = 16 << 20;

// A body opened, hashed and sized beforehand and opened afresh for every
// attempt; the request then goes through UploadHTTP with "Content-Type"
// "application/octet-stream" and without the unsigned headers.
struct StreamedBody {
  std::string digest;  // BodySHA256 of the whole body
  int64_t size = 0;
  std::function<base::Result<std::unique_ptr<base::HttpBodySource>>()> open;
};

// What an operation asks of the core besides method, path and body. All
// optional.
struct RequestOptions {
  std::string accept;       // the "Accept" media type
  std::string contentType;  // replaces the request's "Content-Type"
  std::shared_ptr<const StreamedBody> streamed;
  std::vector<int> acceptedStatuses;                              // successes besides 200
  bool busyRetry = false;                                         // a 503 "busy" may be retried
  std::vector<std::pair<std::string, std::string>> extraHeaders;  // set, replacing
  base::HttpHeaders* replyHeaders = nullptr;  // receives a successful reply's headers
  bool slow = false;                          // through SlowHTTP
};

struct Reply {
  int status = 0;
  std::string body;
};

// One request with retries, signed by `signer`. `body` null: no body; else
// sent as JSON. Failures: ErrInvalidRequest, signing failures, ErrInsecureAccess,
// the context's own error, a TransportError, ErrMalformedResponse ("response
// too large"), or the engine Error after the retries.
[[nodiscard]] base::Result<Reply> performAs(const Client& client, const base::Context& ctx,
                                            const Signer& signer, std::string_view method,
                                            std::string_view path, const std::string* body,
                                            const RequestOptions& options);
// performAs with the client's own signer.
[[nodiscard]] base::Result<Reply> perform(const Client& client, const base::Context& ctx,
                                          std::string_view method, std::string_view path,
                                          const std::string* body, const RequestOptions& options);

// The request of one attempt, built and signed afresh, not yet sent: the
// streamed or ordinary request with the options' content type and extra
// headers. Fails as performAs does before sending.
[[nodiscard]] base::Result<base::HttpRequest> buildRequest(
    const Client& client, const Signer& signer, std::string_view method, std::string_view path,
    const std::string* body, const RequestOptions& options);
// A failure while exchanging: the context's own error when it has ended,
// else a TransportError with the cause.
base::Error exchangeFailure(const base::Context& ctx, const base::Error& cause);

// The engine error of a refused reply.
Error responseError(int status, std::string_view body, const base::HttpHeaders& headers);
// The engine's "found" hint made fit to show: trimmed, control characters as
// spaces, at most 200 characters and then "…".
std::string foundHint(std::string_view found);

int startingRetries(const Client& client);
int busyRetries(const Client& client);
base::Duration maxRetryWait(const Client& client);
// Waits d (nothing for d <= 0) through Sleep, else on the context's clock.
base::Error sleep(const Client& client, const base::Context& ctx, base::Duration d);

// Reads a reply into a record; ErrMalformedResponse detailed with the cause.
template <class T>
[[nodiscard]] base::Result<T> decode(std::string_view bytes) {
  base::Result<T> record = DecodeRecord<T>(bytes);
  if (!record)
    return base::Fail(base::WithDetail(ErrMalformedResponse(), record.error().Message()));
  return record;
}

}  // namespace kuvo::zibapi::detail
