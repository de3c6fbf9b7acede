#pragma once

// Cryptographically secure random values from the system's secure source
// (OpenSSL's RAND_bytes), for identifiers, temporary names and nonces.
//
//   base::Result<std::string> nonce = base::RandomBytes(12);
//   base::Result<std::string> id = base::RandomText();  // 26 base32 characters
//
// Thread contract: thread-safe.

#include <cstddef>
#include <string>

#include "base/error.h"

namespace base {

// n random bytes; fails only when the secure source does.
[[nodiscard]] Result<std::string> RandomBytes(size_t n);
// n random characters of the standard base32 alphabet (A-Z, 2-7).
[[nodiscard]] Result<std::string> RandomBase32(size_t n);
// 26 random base32 characters (at least 128 bits), as Go's rand.Text.
[[nodiscard]] Result<std::string> RandomText();

}  // namespace base
