// Output files of tasks (one of them streamed), highlights, the search over
// tasks and chat, the daily GitHub picks and the toolkit.

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/origin.h"
#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "apps/mac/internal/zibapi/records/records_toolkit.h"
#include "base/utf8.h"

namespace kuvo::zibapi {

namespace {

using detail::invalidRequest;

// Counted in runes, not bytes, so 200 three-byte UTF-8 characters (600 bytes) still pass.
constexpr size_t kMaxSearchRunes = 200;
// 1 GiB, or 1073741824 bytes. A file of exactly this size is still copied whole; one byte more
// fails.
constexpr int64_t kMaxOutputBytes = int64_t{1} << 30;
constexpr size_t kMaxErrorBody = 64 << 10;
constexpr size_t kCopyChunk = 32 << 10;

// Once the context is done, its own error wins over the cause. A caller who cancels therefore sees
// the cancellation and not the broken read or write that followed from it.
base::Error streamFailure(const base::Context& ctx, const base::Error& cause) {
  if (ctx.Done()) return ctx.Err();
  return NewTransportError(cause);
}

// Copies at most one byte more than the limit, so that a larger file shows.
base::Result<void> copyOutput(const base::Context& ctx, base::HttpBody& body,
                              const ChunkWriter& write) {
  std::string buffer(kCopyChunk, '\0');
  int64_t copied = 0;
  while (copied <= kMaxOutputBytes) {
    // The last reads shrink so that the total can pass the limit by one byte at most. With 10
    // bytes left under the limit, want is 11, and getting all 11 proves the file too large. The
    // loop condition keeps want at 1 or more, so a read of zero bytes means the end of the body
    // and not an empty buffer.
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(kCopyChunk, kMaxOutputBytes + 1 - copied));
    base::Result<size_t> got = body.Read(std::span<char>(buffer.data(), want));
    if (!got) return base::Fail(streamFailure(ctx, got.error()));
    if (*got == 0) return base::Ok();
    copied += static_cast<int64_t>(*got);
    // The chunk that crosses the limit is not handed on, but the chunks before it already were.
    // After an error the receiver may hold the first part of a file and must not take it for the
    // whole.
    if (copied > kMaxOutputBytes) break;
    // A failing writer stops the copy, and its error is wrapped like a failed read: as a transport
    // error, or as the context's error when the context is done.
    if (base::Error failed = write(std::string_view(buffer.data(), *got))) {
      return base::Fail(streamFailure(ctx, failed));
    }
  }
  return base::Fail(detail::malformedResponse("output too large"));
}

}  // namespace

base::Result<std::vector<Output>> Client::Outputs(const base::Context& ctx) const {
  base::Result<std::string> reply = detail::exchange(*this, ctx, "GET", "/api/outputs", nullptr);
  if (!reply) return base::Fail(reply.error());
  return detail::replyRecords<Output>(*reply, "outputs");
}

// Builds, signs and sends its own request instead of going through detail::exchange, because the
// body goes to the writer in chunks and is never held whole in memory. The writer is called only
// for a 200 reply, and not at all for an empty file.
base::Result<void> Client::OutputFile(const base::Context& ctx, std::string_view path,
                                      const ChunkWriter& write) const {
  if (!path.starts_with('/')) return base::Fail(ErrInvalidRequest());
  const std::string target = "/api/outputs/file?path=" + detail::queryEscape(path);
  // Stands before the signing and the request, so that a refused call neither makes signed headers
  // nor reaches the network. All three conditions must hold for the refusal.
  if (Signer->Access && usesNetworkTransport() && detail::isClearTextRemote(BaseURL)) {
    return base::Fail(base::WithDetail(ErrInsecureAccess(), BaseURL));
  }
  // The signature is made over the same escaped target that is appended to BaseURL below. If one
  // is changed without the other, the signed path and the requested path no longer agree.
  base::Result<base::HttpHeaders> signedHeaders = Signer->Headers("GET", target, "");
  if (!signedHeaders) return base::Fail(signedHeaders.error());
  base::HttpRequest request;
  request.method = "GET";
  request.url = BaseURL + target;
  detail::setUnsignedHeaders(request.headers, "");
  for (const auto& [name, value] : signedHeaders->entries()) request.headers.Add(name, value);

  base::Result<base::HttpResponse> reply = UploadHTTP.Do(ctx, std::move(request));
  if (!reply) return base::Fail(streamFailure(ctx, reply.error()));
  base::HttpBody& body = *reply->body;
  // The outcome is kept in a variable so that both branches reach the Close below. An early return
  // from either would skip it.
  base::Result<void> result = base::Ok();
  if (reply->status == 200) {
    result = copyOutput(ctx, body, write);
  } else {
    // At most 64 KiB of an error reply is read. If even that read fails, an empty text stands in,
    // and the error is still built from the status and headers.
    base::Result<std::string> hint = base::ReadUpTo(body, kMaxErrorBody);
    result = base::Fail(NewEngineError(
        detail::responseError(reply->status, hint ? *hint : std::string(), reply->headers)));
  }
  body.Close();
  return result;
}

base::Result<Highlights> Client::Highlights(const base::Context& ctx) const {
  return detail::getRecord<zibapi::Highlights>(*this, ctx, "/api/highlights");
}

base::Result<void> Client::DismissHighlight(const base::Context& ctx,
                                            const HighlightItem& item) const {
  base::Json request = base::Json::object();
  // Ref takes precedence and only one key is sent: an item with Ref "a" and EventID 7 sends just
  // the ref. EventID counts only when positive, and an item with neither is refused before any
  // request.
  if (!item.Ref.empty()) {
    request["ref"] = item.Ref;
  } else if (item.EventID > 0) {
    request["eventId"] = item.EventID;
  } else {
    return base::Fail(invalidRequest("invalid event"));
  }
  base::Result<std::string> body = detail::encodeBody(request);
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", "/api/highlights/dismiss", &*body,
                      {.acceptedStatuses = {detail::kNoContent}});
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<AppSearch> Client::Search(const base::Context& ctx, std::string_view query) const {
  // The limit applies to the query as typed, before escaping makes it longer.
  if (detail::isBlank(query) || base::RuneCount(query) > kMaxSearchRunes) {
    return base::Fail(invalidRequest("invalid search"));
  }
  return detail::getRecord<AppSearch>(*this, ctx, "/api/search?q=" + detail::queryEscape(query));
}

base::Result<std::vector<GitHubDay>> Client::GitHubDaily(const base::Context& ctx) const {
  base::Result<std::string> reply =
      detail::exchange(*this, ctx, "GET", "/api/github-daily", nullptr);
  if (!reply) return base::Fail(reply.error());
  return detail::replyRecords<GitHubDay>(*reply, "days");
}

base::Result<Toolkit> Client::Toolkit(const base::Context& ctx) const {
  // The qualifier is needed because inside a member function the plain name Toolkit finds this
  // method and not the record type. Highlights above does the same.
  return detail::getRecord<zibapi::Toolkit>(*this, ctx, "/api/toolkit");
}

}  // namespace kuvo::zibapi
