#pragma once

// Credentials: everything this device needs to reach its engine again after a
// restart (the engine's origin, the device id, the device key, an optional
// access-gateway token, optional relay details and the chosen route), kept by
// a Store (store.h) as JSON.
//
//   base::Result<zibapi::Credentials> creds = zibapi::DecodeCredentials(bytes);
//   base::Result<std::shared_ptr<zibapi::Signer>> signer = creds->Signer();
//
// The three records have fixed text forms that leave every secret out
// ("Credentials(url=..., device=...)", "AccessToken(<redacted>)",
// "RelayInfo(url=..., host=...)"); fmt uses them, so formatting a record into
// a log line never shows a key, a secret or a token.
// Thread contract: plain values. The access token is shared (immutable) between
// the credentials and the signers made from them.

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/error.h"

namespace kuvo::relay {
class Transport;
}

namespace kuvo::zibapi {

struct Signer;

// A token for an access gateway in front of the engine, sent as the
// "Cf-Access-Client-Id" and "Cf-Access-Client-Secret" headers.
struct AccessToken {
  std::string ID;
  std::string Secret;

  // Both parts 1 to 512 bytes of printable ASCII other than space.
  bool usable() const;
  std::string String() const { return "AccessToken(<redacted>)"; }
};

// How to reach the engine through the relay service.
struct RelayInfo {
  std::string URL;      // the relay's WebSocket base ("wss://..."), no trailing "/"
  std::string Account;  // the relay account id, 22 characters of [A-Za-z0-9_-]
  std::string Host;     // the host id of Key
  std::string Key;      // standard base64 of the engine's X25519 public key (32 bytes)
  std::string Token;    // what the relay checks for this account, at least 32 bytes

  bool Valid() const;
  std::string String() const;
  // A relay transport (relay/transport.h) reaching the engine through these
  // details, with the key decoded; the details are expected to be Valid.
  std::shared_ptr<relay::Transport> Transport() const;
};

struct Credentials {
  std::string URL;                            // the engine's normalised http(s) origin
  std::string DeviceID;                       // empty while pairing
  std::string PrivateKey;                     // PKCS#8 DER bytes of the device key
  std::shared_ptr<const AccessToken> Access;  // null: none
  std::optional<RelayInfo> Relay;
  std::string Route;  // "relay", or empty for straight to URL

  // ParsePrivateKey of PrivateKey.
  [[nodiscard]] base::Result<DeviceKey> Key() const;
  // A new signer with the parsed key, DeviceID, the same Access token, the
  // system clock and the system's secure random source.
  [[nodiscard]] base::Result<std::shared_ptr<zibapi::Signer>> Signer() const;
  std::string String() const;
};

// The compact JSON form: "url", "deviceId", "privateKey" (standard base64),
// then "access", "relay" and "route" only when present.
[[nodiscard]] base::Result<std::string> EncodeCredentials(const Credentials& credentials);
// Reads the JSON form (member names in any letter case, unknown members
// ignored). Failures are the JSON reader's own ("json: ...").
[[nodiscard]] base::Result<Credentials> DecodeCredentials(std::string_view json);

namespace detail {
// The relay host id of a 32-byte X25519 public key: unpadded base64url of the
// first 16 bytes of its SHA-256 digest.
std::string RelayHostID(std::string_view key);
}  // namespace detail

}  // namespace kuvo::zibapi

template <>
struct fmt::formatter<kuvo::zibapi::AccessToken> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const kuvo::zibapi::AccessToken& token, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(token.String(), ctx);
  }
};

template <>
struct fmt::formatter<kuvo::zibapi::RelayInfo> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const kuvo::zibapi::RelayInfo& relay, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(relay.String(), ctx);
  }
};

template <>
struct fmt::formatter<kuvo::zibapi::Credentials> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const kuvo::zibapi::Credentials& credentials, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(credentials.String(), ctx);
  }
};
