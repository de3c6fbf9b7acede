#pragma once

// The signature of the account service's signed requests, and the proofs a
// signing-in device makes with its key.
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/error.h"

namespace kuvo::cloud {

// What a request signature covers: "kuvo-cloud-v1", the node id, the method
// as given, the path as sent (with its query, if any), the timestamp (Unix milliseconds), the nonce
// and the lower-case hex SHA-256 of the body, one per line, with no final newline.
std::string SignedString(std::string_view node, std::string_view method, std::string_view path,
                         std::string_view timestamp, std::string_view nonce, std::string_view body);

// The ASN.1 DER ECDSA P-256 signature of SHA-256(message), randomised.
[[nodiscard]] base::Result<std::string> SignMessage(const zibapi::DeviceKey& key,
                                                    std::string_view message);

// "kuvo-cloud-v1 join\n", the flow id, "\n", the standard base64 of the key.
std::string JoinMessage(std::string_view flow, std::string_view publicKey);
// "kuvo-cloud-v1 ", kind, "\n", text, "\n", base64(first), "\n", base64(second).
std::string HostMessage(std::string_view kind, std::string_view text, std::string_view first,
                        std::string_view second);

}  // namespace kuvo::cloud
