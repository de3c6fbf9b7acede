#pragma once

// Request signing: every engine request carries a signature by the device key
// over a six-line signing string (a version tag, the method, the path with its
// query, the time in milliseconds, a fresh nonce and the body's SHA-256), so
// the engine can tell that it comes from a paired device and was neither
// altered nor replayed.
//
//   std::shared_ptr<zibapi::Signer> signer = zibapi::NewSigner(key);
//   base::Result<base::HttpHeaders> signed_ = signer->Headers("GET", "/api/me", "");
//
// The signature binds only method, path, time, nonce and body; the host, the
// device id, the access headers and the unsigned headers are outside it.
// Thread contract: a Signer is read by many requests at once; set its fields
// (SetDeviceID of Client included) before it is shared.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/http_headers.h"

namespace base {
class HttpBodySource;
}

namespace kuvo::zibapi {

// Reads random bytes into the buffer and returns how many (0 means the source
// is exhausted), as a byte stream does.
using RandomSource = std::function<base::Result<size_t>(std::span<char> buffer)>;

struct Signer {
  DeviceKey Key;
  std::string DeviceID;                       // empty: no "X-Zib-Device" header (pairing)
  std::shared_ptr<const AccessToken> Access;  // null: no access headers
  std::function<base::TimePoint()> Now;       // empty: the system clock
  RandomSource Rand;  // empty: the system's secure random source (for nonces)

  // HeadersFor with the digest of body.
  [[nodiscard]] base::Result<base::HttpHeaders> Headers(std::string_view method,
                                                        std::string_view path,
                                                        std::string_view body) const;
  // The signed headers for a request whose body digest is already known: the
  // timestamp, nonce and signature, "X-Zib-Device" when DeviceID is set, and
  // the two access headers when Access is set. Fails with ErrInvalidDeviceKey
  // without a usable key, with "zibapi: make nonce: ..." when Rand runs dry,
  // and with "zibapi: sign request: ..." when signing fails.
  [[nodiscard]] base::Result<base::HttpHeaders> HeadersFor(std::string_view method,
                                                           std::string_view path,
                                                           std::string_view bodyDigest) const;

  // "Signer(device=<id>, key=<redacted>)".
  std::string String() const;
};

// A signer with this key, no device id, the system clock and secure random.
std::shared_ptr<Signer> NewSigner(DeviceKey key);
// "Signer(<nil>)" for null, else signer->String().
std::string SignerText(const Signer* signer);

// The six lines joined by "\n": "zib-app-v1", method, path, timestamp, nonce,
// digest. The method is used as given (HeadersFor upper-cases it).
std::string SigningString(std::string_view method, std::string_view path,
                          std::string_view timestamp, std::string_view nonce,
                          std::string_view bodyDigest);
// SHA-256 of body as 64 lower-case hex digits.
std::string BodySHA256(std::string_view body);
// The same of everything source gives, read in pieces, and how many bytes
// that was.
[[nodiscard]] base::Result<std::pair<std::string, int64_t>> SourceSHA256(
    base::HttpBodySource& source);
// 24 bytes of `rand` (empty: the system's secure source) as unpadded
// base64url, 32 characters; "zibapi: make nonce: <cause>" when fewer arrive.
[[nodiscard]] base::Result<std::string> NewNonce(const RandomSource& rand);

// The process-wide language source: the tag that every ordinary engine
// request carries in "X-Zib-Lang", read at each request. Set once at start;
// an empty function (the default) or an empty tag sends no header.
void SetLanguageSource(std::function<std::string()> source);

namespace detail {
// The unsigned headers of an ordinary request: "Accept" when `accept` is not
// empty, "X-Zib-Lang" when the language source gives a tag.
void setUnsignedHeaders(base::HttpHeaders& headers, std::string_view accept);
}  // namespace detail

}  // namespace kuvo::zibapi

template <>
struct fmt::formatter<kuvo::zibapi::Signer> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const kuvo::zibapi::Signer& signer, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(signer.String(), ctx);
  }
};
