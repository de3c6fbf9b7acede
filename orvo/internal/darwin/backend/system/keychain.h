#pragma once

// The macOS backend's secrets service: small byte strings kept in the user's
// keychain as generic-password items, keyed by a service name (also the
// item's label, set when it is first added) and an account (the key). The
// Security framework's functions and constants are bound at run time on
// first use; when the framework does not open, every operation answers
// "cannot load the Security framework: <cause>".
//
// Other keychain refusals are "keychain: <operation>: <system message>
// (OSStatus <code>)"; a missing item is platform::ErrSecretNotFound on read
// and success on delete.
//
// Thread contract: any thread, several calls at a time (the framework calls
// it off the main thread, as a keychain prompt may wait for the user).

#include <string>

#include "orvo/internal/platform/services.h"

namespace orvo::darwin::backend {

class secrets final : public platform::Secrets {
 public:
  base::Result<void> DeleteSecret(const std::string& service, const std::string& name) override;
  base::Result<platform::Bytes> Secret(const std::string& service,
                                       const std::string& name) override;
  base::Result<void> SetSecret(const std::string& service, const std::string& name,
                               const platform::Bytes& value) override;
};

}  // namespace orvo::darwin::backend
