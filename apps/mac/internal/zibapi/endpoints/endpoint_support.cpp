/*
 * Turns the operations' arguments into request text and small reply objects into typed values. On
 * the way out, exchange encodes a JSON tree, hands it to perform and returns the reply's bytes,
 * while the check and escape helpers vet or rewrite ids and text. On the way back, replyMember
 * cuts one member out of the reply, memberValue parses it and typedMember converts it;
 * replyElements splits a list member instead. No state is kept between calls, so views cut from a
 * reply are valid only while the caller keeps that body. Encoding failures become
 * ErrInvalidRequest, reading failures ErrMalformedResponse, and errors from perform pass through
 * unchanged.
 */
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"

#include <algorithm>
#include <set>

#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/uploads.h"
#include "base/json.h"
#include "base/json_raw.h"
#include "base/json_read.h"
#include "base/unicode_space.h"

namespace kuvo::zibapi::detail {

namespace {

constexpr size_t kMaxAttachments = 20;
constexpr char kHex[] = "0123456789ABCDEF";

// Compares ASCII ranges directly, so the locale plays no part and the bytes of a multi-byte UTF-8
// character fail the test and get escaped.
bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

void appendEscaped(std::string& out, char c) {
  // Where char is signed, a byte such as 0xC3 is negative and would index before kHex. As unsigned
  // it splits into 12 and 3 and gives "%C3".
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// A member's value parsed as a small JSON value.
base::Result<base::Json> memberValue(std::string_view body, std::string_view name) {
  base::Result<std::string_view> raw = replyMember(body, name);
  if (!raw) return base::Fail(raw.error());
  base::Result<base::Json> value = base::ParseJSON(*raw);
  if (!value) return base::Fail(base::WithDetail(ErrMalformedResponse(), value.error().Message()));
  return value;
}

template <class T>
base::Result<T> typedMember(std::string_view body, std::string_view name) {
  base::Result<base::Json> value = memberValue(body, name);
  if (!value) return base::Fail(value.error());
  T out{};
  // replyMember reports an absent member as "null", so this one test covers a missing member, an
  // explicit null and a reply that is itself null.
  if (value->is_null()) return out;
  if (base::Result<void> read = base::ReadValue(*value, out, name); !read) {
    return base::Fail(base::WithDetail(ErrMalformedResponse(), read.error().Message()));
  }
  return out;
}

}  // namespace

base::Result<std::string> encodeBody(const base::Json& body) {
  base::Result<std::string> text = base::EncodeJSON(body);
  if (!text) return base::Fail(base::WithDetail(ErrInvalidRequest(), text.error().Message()));
  return text;
}

base::Result<std::string> exchange(const Client& client, const base::Context& ctx,
                                   std::string_view method, const std::string& path,
                                   const base::Json* request, const RequestOptions& options) {
  std::string body;
  if (request != nullptr) {
    base::Result<std::string> encoded = encodeBody(*request);
    if (!encoded) return base::Fail(encoded.error());
    body = std::move(*encoded);
  }
  // The pointer, not the text, tells perform whether there is a body. The string is declared
  // outside the if so that it outlives the call.
  base::Result<Reply> reply =
      perform(client, ctx, method, path, request != nullptr ? &body : nullptr, options);
  if (!reply) return base::Fail(reply.error());
  return std::move(reply->body);
}

base::Error invalidRequest(std::string_view detail) {
  return base::WithDetail(ErrInvalidRequest(), detail);
}

base::Error malformedResponse(std::string_view detail) {
  return base::WithDetail(ErrMalformedResponse(), detail);
}

bool isLowerHex(std::string_view text, size_t length) {
  return text.size() == length && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool validAttachments(std::span<const std::string> ids) {
  if (ids.size() > kMaxAttachments) return false;
  // The set holds views into ids rather than copies, which is sound because ids outlives it. A
  // duplicate shows up as insert returning false in second.
  std::set<std::string_view> seen;
  for (const std::string& id : ids) {
    if (!isLowerHex(id, kAttachmentIDLength) || !seen.insert(id).second) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) { return base::TrimSpace(text); }

bool isBlank(std::string_view text) { return base::TrimSpace(text).empty(); }

std::string pathEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    // "%" is not in the kept set, so text that is already escaped is escaped again: "a/b" gives
    // "a%2Fb", and "a%2Fb" gives "a%252Fb".
    const bool kept =
        isUnreserved(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
    if (kept) {
      out += c;
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string queryEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (isUnreserved(c)) {
      out += c;
    } else if (c == ' ') {
      // A literal plus sign goes through appendEscaped, so "+" in the result can only mean a
      // blank: "a+b c" becomes "a%2Bb+c".
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

base::Result<std::string_view> replyMember(std::string_view body, std::string_view name) {
  // A reply of null counts as an object without members. The literal has static storage, so this
  // view is valid although it does not point into body.
  if (base::TrimSpace(body) == "null") return std::string_view("null");
  base::Result<std::vector<base::RawMember>> members = base::RawMembers(body);
  if (!members) {
    return base::Fail(base::WithDetail(ErrMalformedResponse(), members.error().Message()));
  }
  const base::RawMember* member = base::FindRawMember(*members, name);
  if (member == nullptr) return std::string_view("null");
  return member->value;  // a view into body itself
}

base::Result<std::vector<std::string_view>> replyElements(std::string_view body,
                                                          std::string_view name) {
  base::Result<std::string_view> raw = replyMember(body, name);
  if (!raw) return base::Fail(raw.error());
  if (*raw == "null") return std::vector<std::string_view>();
  base::Result<std::vector<std::string_view>> elements = base::RawElements(*raw);
  if (!elements) {
    return base::Fail(base::WithDetail(ErrMalformedResponse(), elements.error().Message()));
  }
  return elements;
}

base::Result<std::string> replyText(std::string_view body, std::string_view name) {
  return typedMember<std::string>(body, name);
}

base::Result<int64_t> replyNumber(std::string_view body, std::string_view name) {
  return typedMember<int64_t>(body, name);
}

base::Result<bool> replyFlag(std::string_view body, std::string_view name) {
  return typedMember<bool>(body, name);
}

base::Result<std::optional<bool>> replyOptionalFlag(std::string_view body, std::string_view name) {
  // typedMember<bool> would fold null into false, so the null test is made here: a null or absent
  // member gives an empty optional, while false gives an optional holding false.
  base::Result<base::Json> value = memberValue(body, name);
  if (!value) return base::Fail(value.error());
  if (value->is_null()) return std::optional<bool>();
  bool flag = false;
  if (base::Result<void> read = base::ReadValue(*value, flag, name); !read) {
    return base::Fail(base::WithDetail(ErrMalformedResponse(), read.error().Message()));
  }
  return std::optional<bool>(flag);
}

}  // namespace kuvo::zibapi::detail
