#pragma once

// The device key: the ECDSA P-256 key pair that is this device's identity
// with the engine, and its forms: PKCS#8 DER for storage, the 65-byte
// uncompressed public point (X9.63) and its base64 form for the engine, and
// the 24-character fingerprint that the user and the engine compare.
//
//   base::Result<zibapi::DeviceKey> key = zibapi::GenerateKey();
//   base::Result<std::string> der = zibapi::MarshalPrivateKey(*key);
//   base::Result<std::string> shown = zibapi::Fingerprint(*key);  // "1A2B-..."
//
// Every operation that takes a key refuses an absent key or one on another
// curve with ErrInvalidDeviceKey. The key is never written into a message.
// Thread contract: a DeviceKey is an immutable shared handle; copies and
// concurrent use (signing from several tasks) are safe.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

struct evp_pkey_st;  // OpenSSL's EVP_PKEY

namespace kuvo::zibapi {

class DeviceKey {
 public:
  // The absent key.
  DeviceKey() = default;
  // Takes ownership of an OpenSSL key of any kind (a key that is not an EC
  // private key on P-256 is kept and refused where it is used).
  static DeviceKey Adopt(evp_pkey_st* key);

  bool IsAbsent() const { return key_ == nullptr; }
  // Borrowed; valid while any copy of this DeviceKey lives. Null when absent.
  evp_pkey_st* get() const { return key_.get(); }

 private:
  std::shared_ptr<evp_pkey_st> key_;
};

// A new P-256 key from the system's secure random source; failures are
// "zibapi: generate device key: <cause>".
[[nodiscard]] base::Result<DeviceKey> GenerateKey();
// The PKCS#8 DER form.
[[nodiscard]] base::Result<std::string> MarshalPrivateKey(const DeviceKey& key);
// A P-256 key from PKCS#8 DER; refusals wrap ErrInvalidDeviceKey as ": not a
// PKCS#8 private key" or ": not a P-256 key".
[[nodiscard]] base::Result<DeviceKey> ParsePrivateKey(std::string_view der);
// 0x04, X and Y, 32 bytes each, big-endian.
[[nodiscard]] base::Result<std::string> PublicKeyX963(const DeviceKey& key);
// Standard padded base64 of PublicKeyX963 (88 characters).
[[nodiscard]] base::Result<std::string> PublicKeyBase64(const DeviceKey& key);
// The fingerprint of the key's public half.
[[nodiscard]] base::Result<std::string> Fingerprint(const DeviceKey& key);
// The first 10 bytes of SHA-256(x963) in upper-case hex, in five groups of four
// joined by "-".
std::string FingerprintBytes(std::string_view x963);

namespace detail {
// True when key is an EC key on P-256 (the private half is not checked).
bool IsP256(const DeviceKey& key);
// The text of OpenSSL's oldest queued error (the queue is then cleared), or
// `fallback` when the queue is empty.
std::string OpenSSLError(std::string_view fallback);
}  // namespace detail

}  // namespace kuvo::zibapi
