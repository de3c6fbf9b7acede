#pragma once

// The secrets module keeps small secrets (credentials, tokens, keys) in the
// platform's secure store, the macOS keychain, under a service name and a
// key. It checks names and sizes before the store is touched, defaults the
// service to the application's identifier, and runs the store's calls off
// the main thread, so that a keychain prompt or a slow keychain never
// freezes the interface: called on the main thread of a running
// application, the call runs on a background task while the main thread
// keeps handling native events.
//
//   orvo::SecretsModule store = orvo::Secrets().Service("ai.kuvo");
//   base::Result<void> saved = store.Set("credentials", bytes);
//   base::Result<orvo::SecretBytes> read = store.Get("credentials");
//   if (!read && base::Is(read.error(), orvo::ErrSecretNotFound())) ...  // nothing stored
//
// Failures of the store other than ErrSecretNotFound arrive as
// "orvo: secrets: <cause>"; ErrSecretNotFound comes back unwrapped so that
// callers can compare it by identity.
//
// Thread contract: a small value, copied freely; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/services.h"

namespace orvo {

using platform::ErrSecretNotFound;
using SecretBytes = std::vector<std::uint8_t>;

// The largest value the store keeps; an empty value is allowed.
inline constexpr std::size_t MaxSecretSize = 2560;
// The longest key or service name, in bytes.
inline constexpr std::size_t kMaxSecretNameSize = 256;

class SecretsModule {
 public:
  // The module of app; an empty service stands for the application's identifier.
  explicit SecretsModule(Application& app, std::string service = {})
      : app_(&app), service_(std::move(service)) {}

  // The same module with another service name, checked only when used; an
  // empty name means the application's identifier.
  SecretsModule Service(std::string name) const { return SecretsModule(*app_, std::move(name)); }

  // Stores value under (service, key), replacing an earlier one.
  [[nodiscard]] base::Result<void> Set(std::string_view key, const SecretBytes& value) const;
  // ErrSecretNotFound when nothing is stored.
  [[nodiscard]] base::Result<SecretBytes> Get(std::string_view key) const;
  // Removing a secret that is not there succeeds.
  [[nodiscard]] base::Result<void> Delete(std::string_view key) const;

 private:
  // The service the key lives under, after checking both names; the key's
  // error wins over the service's.
  base::Result<std::string> check(std::string_view key) const;

  Application* app_;
  std::string service_;
};

// The module of the process-wide application, with the default service.
SecretsModule Secrets();

}  // namespace orvo
