#pragma once

// The Security framework's server trust as page challenges use it: a trust
// holds a DER certificate chain; its verdict is the test's, or OpenSSL's
// verification against the certificates a test declared trusted. Evaluation
// answers on the main dispatch queue, which drains on the main run loop.
//
// Thread contract: main thread.

#include <cstdint>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::webkit {

using Der = std::vector<std::uint8_t>;

// A trust of the chain, leaf first (+1).
darwin::Id NewTrust(std::vector<Der> chain);
// Fixes the verdict instead of verifying.
void SetTrustVerdict(darwin::Id trust, bool trusted);
// Certificates that verify as roots from now on.
void AddTrustedCertificate(Der certificate);

// Registers the functions and the main queue (from Install).
void InstallSecurity();

}  // namespace standin::webkit
