#pragma once

// The account session of a signed-in Mac: the account id, this device's id in
// the account and its P-256 key, kept as JSON in a Blob (the private file
// "cloud.json" or a keychain item). Only complete sessions (account, device
// and key) are loaded.
//
//   base::Result<std::optional<cloud::Session>> s = cloud::LoadSession(blob);
//   base::Result<cloud::Signer> signer = s->value().Signer();
//
// A session's text form is "Session(account=..., device=...)": the key, name,
// who and region never appear in text.
//
// Thread contract: plain values and functions that keep no state; a Blob is
// used by one task at a time (its owner serialises).

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "apps/mac/internal/cloud/client.h"
#include "base/error.h"

namespace kuvo::cloud {

// The byte store of the session.
class Blob {
 public:
  virtual ~Blob() = default;
  [[nodiscard]] virtual base::Result<void> Delete() = 0;
  // The stored bytes; empty, without failure, when nothing is stored.
  [[nodiscard]] virtual base::Result<std::string> Load() = 0;
  [[nodiscard]] virtual base::Result<void> Save(std::string_view bytes) = 0;
};

struct Session {
  std::string Account;    // "account"
  std::string Device;     // "device": this device's id in the account
  std::string Key;        // "key": PKCS#8 DER of the P-256 key (standard base64 in JSON)
  std::string Name;       // "name": the device name given at sign-in
  std::string Who;        // "who": how the user signed in, as shown
  std::string Region;     // "region": "cn" or "intl"
  bool Joined = false;    // "joined", left out when false
  std::string ZibDevice;  // "zibDevice", left out when empty

  // The signer of the session's device; ParseKey's failures.
  [[nodiscard]] base::Result<cloud::Signer> Signer() const;
  std::string String() const;
};

// None (and no failure) when the blob holds nothing; "cloud: the stored
// session is unreadable" for bytes that are not a complete session; the
// blob's own failure unchanged.
[[nodiscard]] base::Result<std::optional<Session>> LoadSession(Blob& blob);
[[nodiscard]] base::Result<void> SaveSession(Blob& blob, const Session& session);

// "cloud: the stored key is unreadable" for bytes that are not PKCS#8, "cloud:
// the stored key is not P-256" for another kind of key.
[[nodiscard]] base::Result<zibapi::DeviceKey> ParseKey(std::string_view der);

// The display form of an e-mail address: its first character, "***@" and the
// domain ("b***@example.com"); anything without a local part unchanged.
std::string Mask(std::string_view address);

}  // namespace kuvo::cloud

template <>
struct fmt::formatter<kuvo::cloud::Session> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const kuvo::cloud::Session& session, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(session.String(), ctx);
  }
};
