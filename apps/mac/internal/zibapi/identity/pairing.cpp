/*
 * Turns a pairing line into a Pairing, checking it from the outside in. ParsePairing strips white
 * space, checks prefix and version, decodes the payload and passes the JSON text to readPayload,
 * which keeps the expiry as raw text for parseExpiry. Code, expiry form, address and access token
 * are then checked in that order, and the comparison with `now` comes last, so a string with
 * several faults reports the first in this sequence. The raw expiry is a view into the decoded
 * JSON, so that text must outlive the Payload.
 */
#include "apps/mac/internal/zibapi/identity/pairing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/records_json.h"
#include "apps/mac/internal/zibapi/origin.h"
#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/json_raw.h"
#include "base/json_read.h"
#include "base/unicode_space.h"

namespace kuvo::zibapi {

namespace {

constexpr std::string_view kPrefix = "zibapp:";
// The largest expiry read from a fraction or exponent form: about the year 287,000.
constexpr double kMaxExpiryMillis = 9e15;

// The detail only extends the message: base::Is still matches the result against
// ErrMalformedPairing.
base::Error malformed(std::string_view detail) {
  return base::WithDetail(ErrMalformedPairing(), detail);
}

bool validPairingCode(std::string_view code) {
  if (code.empty()) return false;
  for (char c : code) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The payload's members as the pairing string defines them.
struct Payload {
  std::string url;
  std::string code;
  std::optional<std::string_view> exp;  // the raw JSON text of "exp"
  std::optional<AccessToken> access;
  std::optional<RelayInfo> relay;
};

// Its errors name the exact JSON fault, but ParsePairing replaces them with one general detail.
base::Result<Payload> readPayload(std::string_view text) {
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc) return base::Fail(doc.error());
  Payload payload;
  // A bare `null` yields an empty payload, which ParsePairing then refuses for its missing code.
  if (doc->is_null()) return payload;
  if (!doc->is_object()) {
    return base::Fail(base::detail::TypeError(*doc, "", "zibapi.pairingPayload"));
  }
  // The positions here are the indexes into `members` below, so both must change together.
  static constexpr std::array<std::string_view, 4> kNames{"url", "code", "access", "relay"};
  const std::vector<const base::Json*> members = base::MatchFields(*doc, kNames);
  base::Result<void> read = base::Ok();
  if (members[0] != nullptr) read = base::ReadValue(*members[0], payload.url, kNames[0]);
  if (read && members[1] != nullptr) read = base::ReadValue(*members[1], payload.code, kNames[1]);
  if (read && members[2] != nullptr) read = base::ReadValue(*members[2], payload.access, kNames[2]);
  if (read && members[3] != nullptr) read = base::ReadValue(*members[3], payload.relay, kNames[3]);
  if (!read) return base::Fail(read.error());
  // A second pass over the same text, because parseExpiry needs the spelling of the number:
  // 1767225700000 and 1.7672257e12 take different paths there.
  base::Result<std::vector<base::RawMember>> raw = base::RawMembers(text);
  if (!raw) return base::Fail(raw.error());
  if (const base::RawMember* exp = base::FindRawMember(*raw, "exp")) {
    // The view points into `text`, which the caller keeps.
    payload.exp = exp->value;
  }
  return payload;
}

// Milliseconds past this instant do not fit the program's time points; an
// expiry beyond it is as good as never.
int64_t maxRepresentableMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             base::TimePoint::max().time_since_epoch())
      .count();
}

// Accepts a positive whole number in either integer or fraction/exponent form. A JSON null or a
// quoted number is present but not a number, so it fails differently from an absent member.
base::Result<int64_t> parseExpiry(std::optional<std::string_view> raw) {
  if (!raw) return base::Fail(malformed("exp is missing"));
  const std::string_view text = *raw;
  const bool isNumber = !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
  if (isNumber && base::IsJSONIntegerText(text)) {
    int64_t millis = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), millis);
    // An integer too large for int64_t, such as 9300000000000000000, falls through to the double
    // path and is refused there by kMaxExpiryMillis.
    if (ec == std::errc() && end == text.data() + text.size()) {
      if (millis <= 0) return base::Fail(malformed("exp is not a positive timestamp"));
      return millis;
    }
  }
  double value = 0;
  if (isNumber) {
    const std::string number(text);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Zero marks a failed conversion, for example 1e400, and the range check below refuses it.
    if (ec != std::errc() || end != number.data() + number.size()) value = 0;
  }
  // The limit lies below 2^53, where a double holds whole numbers exactly, so the cast below loses
  // nothing. 1.7672257e12 gives 1767225700000; 1.5 fails the floor test and 1e16 the limit.
  if (!isNumber || !std::isfinite(value) || value <= 0 || value > kMaxExpiryMillis ||
      std::floor(value) != value) {
    return base::Fail(malformed("exp is not a millisecond timestamp"));
  }
  return static_cast<int64_t>(value);
}

}  // namespace

base::Result<Pairing> ParsePairing(std::string_view text, base::TimePoint now) {
  // `rest`, `version` and `encoded` are views into this string, so it has to stay alive and
  // unchanged while they are used.
  const std::string compact = base::RemoveSpace(text);
  std::string_view rest = compact;
  if (!rest.starts_with(kPrefix)) return base::Fail(ErrMalformedPairing());
  rest.remove_prefix(kPrefix.size());
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return base::Fail(ErrMalformedPairing());
  const std::string_view version = rest.substr(0, colon);
  std::string_view encoded = rest.substr(colon + 1);
  // A version made of digits but other than "1" is unsupported; anything else is malformed. So "2"
  // and "01" give ErrPairingVersion, "x" and an empty version ErrMalformedPairing. The payload is
  // not looked at before this is settled.
  if (version.empty() || !std::ranges::all_of(version, base::IsDigit))
    return base::Fail(ErrMalformedPairing());
  if (version != "1") return base::Fail(ErrPairingVersion());

  while (encoded.ends_with('=')) encoded.remove_suffix(1);
  base::Result<std::string> json = base::base64::Decode(encoded, base::base64::kRawURL);
  // The test for emptiness makes "zibapp:1:" fail here as bad base64url, not later as bad JSON.
  if (encoded.empty() || !json) return base::Fail(malformed("payload is not base64url"));
  base::Result<Payload> payload = readPayload(*json);
  if (!payload) return base::Fail(malformed("payload is not the expected JSON"));
  if (!validPairingCode(payload->code)) return base::Fail(malformed("code is missing or invalid"));
  base::Result<int64_t> expiry = parseExpiry(payload->exp);
  if (!expiry) return base::Fail(expiry.error());
  std::optional<std::string> origin = detail::pairingOrigin(payload->url);
  if (!origin) return base::Fail(ErrPairingAddress());
  if (payload->access && !payload->access->usable()) {
    return base::Fail(malformed("access token is missing or invalid"));
  }
  // Clamped before the conversion, since a larger count could overflow the time point and make a
  // far expiry look past.
  const int64_t millis = std::min(*expiry, maxRepresentableMillis());
  const base::TimePoint expires{std::chrono::milliseconds(millis)};
  if (expires <= now) return base::Fail(ErrPairingExpired());

  Pairing pairing;
  pairing.Origin = std::move(*origin);
  pairing.Code = std::move(payload->code);
  pairing.Expiry = expires;
  if (payload->access) {
    pairing.Access = std::make_shared<const AccessToken>(std::move(*payload->access));
  }
  // Unlike a bad access token, bad relay details do not fail the pairing; they are left out.
  if (payload->relay && payload->relay->Valid()) pairing.Relay = std::move(payload->relay);
  return pairing;
}

}  // namespace kuvo::zibapi
