#pragma once

// Package-private: what the engine operations (endpoints_*.cpp) share: the
// argument checks, the escaping of path segments and query values, and the
// readers of small reply objects ("an object with "status"").
//
// Thread contract: pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "base/error.h"

namespace kuvo::zibapi::detail {

// The HTTP statuses the operations tell apart from plain success and failure.
inline constexpr int kAccepted = 202;
inline constexpr int kNoContent = 204;
inline constexpr int kNotModified = 304;
inline constexpr int kBadRequest = 400;
inline constexpr int kNotFound = 404;
inline constexpr int kConflict = 409;
inline constexpr int kUnavailable = 503;

// ErrInvalidRequest and ErrMalformedResponse with a detail.
base::Error invalidRequest(std::string_view detail);
base::Error malformedResponse(std::string_view detail);

// Exactly `length` characters, each a digit or a lower-case letter a to f.
bool isLowerHex(std::string_view text, size_t length);
// At most 20 ids of 32 lower-case hex digits, none twice.
bool validAttachments(std::span<const std::string> ids);
// Empty once the surrounding white space is removed.
bool isBlank(std::string_view text);
// `text` without its surrounding white space.
std::string_view trimmed(std::string_view text);

// `text` as one path segment: everything but letters, digits and "-_.~$&+:=@"
// as %XX, so "/" and "?" cannot leave the segment.
std::string pathEscape(std::string_view text);
// `text` as a query value: letters, digits and "-_.~" as they are, a blank as
// "+", everything else as %XX.
std::string queryEscape(std::string_view text);

// The reply's member `name` as its exact JSON text ("null" when the reply has
// none); ErrMalformedResponse when the reply is not an object (or null).
[[nodiscard]] base::Result<std::string_view> replyMember(std::string_view body,
                                                         std::string_view name);
// Typed members of a reply object; absent and null read as the zero value.
[[nodiscard]] base::Result<std::string> replyText(std::string_view body, std::string_view name);
[[nodiscard]] base::Result<int64_t> replyNumber(std::string_view body, std::string_view name);
[[nodiscard]] base::Result<bool> replyFlag(std::string_view body, std::string_view name);
[[nodiscard]] base::Result<std::optional<bool>> replyOptionalFlag(std::string_view body,
                                                                  std::string_view name);

// A GET whose reply is the record T.
template <class T>
[[nodiscard]] base::Result<T> getRecord(const Client& client, const base::Context& ctx,
                                        const std::string& path) {
  base::Result<Reply> reply = perform(client, ctx, "GET", path, nullptr, {});
  if (!reply) return base::Fail(reply.error());
  return decode<T>(reply->body);
}

// A member holding one record.
template <class T>
[[nodiscard]] base::Result<T> replyRecord(std::string_view body, std::string_view name) {
  base::Result<std::string_view> raw = replyMember(body, name);
  if (!raw) return base::Fail(raw.error());
  base::Result<T> record = DecodeRecord<T>(*raw);
  if (!record) {
    return base::Fail(base::WithDetail(ErrMalformedResponse(), record.error().Message()));
  }
  return record;
}

// The elements of a member holding a list, as JSON texts; null or absent is
// no elements.
[[nodiscard]] base::Result<std::vector<std::string_view>> replyElements(std::string_view body,
                                                                        std::string_view name);

// A member holding a list of records; null or absent is an empty list.
template <class T>
[[nodiscard]] base::Result<std::vector<T>> replyRecords(std::string_view body,
                                                        std::string_view name) {
  base::Result<std::vector<std::string_view>> elements = replyElements(body, name);
  if (!elements) return base::Fail(elements.error());
  std::vector<T> records;
  for (std::string_view element : *elements) {
    base::Result<T> record = DecodeRecord<T>(element);
    if (!record) {
      return base::Fail(base::WithDetail(ErrMalformedResponse(), record.error().Message()));
    }
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace kuvo::zibapi::detail
