// Agent sessions the engine watches in terminals, and the seats with their
// roles, models and dispatch.

#include <fmt/format.h>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"

namespace kuvo::zibapi {

namespace {

using detail::invalidRequest;
using detail::malformedResponse;

constexpr size_t kSessionIDLength = 16;
// 2^53 - 1, or 9007199254740991. Every whole number up to it is exact in a double, so the value
// survives a JSON reader that keeps numbers as doubles.
constexpr int64_t kMaxSince = (int64_t{1} << 53) - 1;
// The highest index, not a count: 0 to 3 gives four images.
constexpr int kMaxImageIndex = 3;

// Lower-case hex in the groups 8-4-4-4-12.
bool validImageID(std::string_view id) {
  // The groups add up to 32 digits, and with the four hyphens between them a valid id has 36
  // characters.
  constexpr size_t kGroups[] = {8, 4, 4, 4, 12};
  size_t at = 0;
  for (size_t i = 0; i < std::size(kGroups); ++i) {
    if (i > 0) {
      // The bounds test must come first, because id[at] may not be read past the end. It also
      // keeps the start of the substr below within the id; substr would throw for a start beyond
      // the end.
      if (at >= id.size() || id[at] != '-') return false;
      ++at;
    }
    // For an id that ends early, substr gives a shorter piece. The group's full length is passed
    // along so that such a piece can be told from a complete group.
    if (!detail::isLowerHex(id.substr(at, kGroups[i]), kGroups[i])) return false;
    at += kGroups[i];
  }
  // Five good groups are not enough: anything left over, such as a 37th character, makes the id
  // invalid.
  return at == id.size();
}

// T appears only in the return type, so callers must name it. A body that cannot be encoded fails
// before any request is made.
template <class T>
base::Result<T> putRecord(const Client& client, const base::Context& ctx, const std::string& path,
                          const base::Json& request) {
  base::Result<std::string> body = detail::encodeBody(request);
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply = detail::perform(client, ctx, "PUT", path, &*body, {});
  if (!reply) return base::Fail(reply.error());
  return detail::decode<T>(reply->body);
}

}  // namespace

base::Result<SessionsResponse> Client::Sessions(const base::Context& ctx) const {
  return detail::getRecord<SessionsResponse>(*this, ctx, "/api/sessions");
}

base::Result<OwnerSession> Client::Session(const base::Context& ctx,
                                           std::string_view session) const {
  // The id goes into the path unescaped, here and in the other session calls, so each of them
  // first makes sure that it is lower-case hex of the expected length.
  if (!detail::isLowerHex(session, kSessionIDLength)) {
    return base::Fail(invalidRequest("invalid session id"));
  }
  return detail::getRecord<OwnerSession>(*this, ctx, "/api/sessions/" + std::string(session));
}

base::Result<void> Client::MarkSessionSeen(const base::Context& ctx, std::string_view session,
                                           int64_t since) const {
  // Zero is a valid since; only negative values and those above kMaxSince are refused.
  if (!detail::isLowerHex(session, kSessionIDLength) || since < 0 || since > kMaxSince) {
    return base::Fail(invalidRequest("invalid session seen"));
  }
  base::Result<std::string> body = detail::encodeBody({{"since", since}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", fmt::format("/api/sessions/{}/seen", session), &*body,
                      {.acceptedStatuses = {detail::kNoContent}});
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

// Fetches the messages with an optional condition. Pass the ETag of an earlier result to learn
// cheaply that nothing changed, or an empty one to get the messages in full.
base::Result<SessionMessages> Client::SessionMessages(const base::Context& ctx,
                                                      std::string_view session,
                                                      std::string_view etag) const {
  if (!detail::isLowerHex(session, kSessionIDLength)) {
    return base::Fail(invalidRequest("invalid session id"));
  }
  // The options keep a pointer to this object, so it has to stay alive until perform has returned
  // and the ETag has been read below.
  base::HttpHeaders headers;
  detail::RequestOptions options{.acceptedStatuses = {detail::kNotModified},
                                 .replyHeaders = &headers};
  if (!etag.empty()) options.extraHeaders.emplace_back("If-None-Match", std::string(etag));
  base::Result<detail::Reply> reply = detail::perform(
      *this, ctx, "GET", fmt::format("/api/sessions/{}/messages", session), nullptr, options);
  if (!reply) return base::Fail(reply.error());
  if (reply->status == detail::kNotModified) {
    // A 304 answers a condition. If no ETag was sent, the caller has no earlier copy to fall back
    // on, so the reply cannot be used.
    if (etag.empty()) return base::Fail(malformedResponse("304 without If-None-Match"));
    // Carries no messages, only the caller's own ETag. The caller must check NotModified and keep
    // what it has, or it would replace its messages with an empty result.
    return zibapi::SessionMessages{.ETag = std::string(etag), .NotModified = true};
  }
  base::Result<zibapi::SessionMessages> messages =
      detail::decode<zibapi::SessionMessages>(reply->body);
  if (!messages) return messages;
  // The tag comes from the reply's header and not from its JSON, so it has to be set after
  // decoding, which produces a fresh record.
  messages->ETag = headers.Get("ETag");
  messages->NotModified = false;
  return messages;
}

base::Result<std::string> Client::SessionImage(const base::Context& ctx, std::string_view session,
                                               std::string_view image, int index) const {
  if (!detail::isLowerHex(session, kSessionIDLength) || !validImageID(image) || index < 0 ||
      index > kMaxImageIndex) {
    return base::Fail(invalidRequest("invalid session image"));
  }
  base::Result<detail::Reply> reply = detail::perform(
      *this, ctx, "GET", fmt::format("/api/sessions/{}/images/{}/{}", session, image, index),
      nullptr, {.accept = "image/*"});
  if (!reply) return base::Fail(reply.error());
  // The body is handed over as it came, without decoding. The string holds image bytes, not text,
  // and may contain zero bytes, so its length must come from size().
  return std::move(reply->body);
}

base::Result<SeatsResponse> Client::Seats(const base::Context& ctx) const {
  return detail::getRecord<SeatsResponse>(*this, ctx, "/api/seats");
}

base::Result<SeatStatusResponse> Client::SeatStatus(const base::Context& ctx) const {
  return detail::getRecord<SeatStatusResponse>(*this, ctx, "/api/seats/status");
}

base::Result<void> Client::SetSeatRoles(const base::Context& ctx, const SeatRoles& roles) const {
  base::Result<std::string> encoded = EncodeRecord(roles);
  // A record that cannot be encoded is reported as an invalid request with the encoder's message,
  // and nothing is sent.
  if (!encoded) return base::Fail(invalidRequest(encoded.error().Message()));
  // The roles are JSON text already. Wrapping them as raw JSON puts them in as a value; as an
  // ordinary string they would be quoted and escaped a second time.
  base::Result<std::string> body = detail::encodeBody({{"roles", base::MakeRawJSON(*encoded)}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "PUT", "/api/seats/roles", &*body, {});
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

// All three keys are always sent, so an empty model or effort goes out as an empty string.
// SwitchTaskSeat differs: it leaves empty ones out.
base::Result<SeatModelResponse> Client::SetSeatModel(const base::Context& ctx,
                                                     std::string_view seat, std::string_view model,
                                                     std::string_view effort) const {
  return putRecord<SeatModelResponse>(*this, ctx, "/api/seats/model",
                                      {{"name", seat}, {"model", model}, {"effort", effort}});
}

base::Result<DispatchState> Client::SetDispatch(const base::Context& ctx, bool off,
                                                std::string_view until) const {
  base::Json request = {{"off", off}};
  // The time limit is sent under "for", and only when switching off. With off false and until "2h"
  // the request is just {"off":false}.
  if (off && !until.empty()) request["for"] = until;
  return putRecord<DispatchState>(*this, ctx, "/api/dispatch", request);
}

}  // namespace kuvo::zibapi
