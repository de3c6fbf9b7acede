#pragma once

// How the engine checks a signed request, written from the engine's side:
// the signing string is rebuilt from what arrived, and the DER ECDSA
// signature over its SHA-256 is verified with the device's public point.
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace standin::zib {

// SHA-256 of bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);
// The engine's fingerprint of an X9.63 public point.
std::string FingerprintOf(std::string_view point);
// True when point is an uncompressed P-256 point (65 bytes, on the curve).
bool IsP256Point(std::string_view point);
// The signed text of a request, as the engine builds it.
std::string SignedText(std::string_view method, std::string_view target, std::string_view timestamp,
                       std::string_view nonce, std::string_view body);
// True when signatureDer is a valid ECDSA P-256 signature of SHA-256(text) by
// the key whose public point is `point`.
bool VerifySignature(std::string_view point, std::string_view text, std::string_view signatureDer);

}  // namespace standin::zib
