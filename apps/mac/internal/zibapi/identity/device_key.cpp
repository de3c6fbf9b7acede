/*
 * Creates, stores and restores P-256 device keys through OpenSSL and derives their public forms.
 * PublicKeyX963 is the common source: the base64 text and the fingerprint are both computed from
 * the point it returns. Marshalling, parsing and point extraction each pass through
 * detail::IsP256, because a DeviceKey can be absent or hold another kind of key. OpenSSL's error
 * queue is shared by all calls on a thread, so the failure paths here that read or reset it leave
 * it empty.
 */
#include "apps/mac/internal/zibapi/identity/device_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cctype>

#include "apps/mac/internal/zibapi/errors.h"
#include "base/base64.h"

namespace kuvo::zibapi {

namespace {

constexpr size_t kCoordinateBytes = 32;
// Ten bytes give 20 hex digits, and the four dashes between groups bring the text to 24
// characters.
constexpr size_t kFingerprintBytes = 10;

struct BignumFree {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
using BignumPtr = std::unique_ptr<BIGNUM, BignumFree>;

struct Pkcs8Free {
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free>;

base::Error invalidKeyBecause(std::string_view cause) {
  return base::WithDetail(ErrInvalidDeviceKey(), cause);
}

}  // namespace

namespace detail {

// The key type is tested before the curve name, so an RSA key is refused without a group lookup.
// "prime256v1" is OpenSSL's short name for P-256.
bool IsP256(const DeviceKey& key) {
  if (key.IsAbsent() || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) return false;
  char group[64] = {};
  size_t length = 0;
  if (EVP_PKEY_get_group_name(key.get(), group, sizeof group, &length) != 1) return false;
  return std::string_view(group, length) == SN_X9_62_prime256v1;
}

std::string OpenSSLError(std::string_view fallback) {
  unsigned long code = ERR_get_error();
  // ERR_get_error removes just the oldest entry. The rest are dropped so that a later failure does
  // not report a cause left over from this one.
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace detail

DeviceKey DeviceKey::Adopt(evp_pkey_st* key) {
  DeviceKey adopted;
  // The deleter runs when the last copy goes away, so the caller must not free the key after
  // handing it over. Null yields the absent key.
  if (key != nullptr) adopted.key_ = std::shared_ptr<evp_pkey_st>(key, EVP_PKEY_free);
  return adopted;
}

base::Result<DeviceKey> GenerateKey() {
  EVP_PKEY* key = EVP_EC_gen(SN_X9_62_prime256v1);
  if (key == nullptr) {
    return base::Fail(base::Errorf("zibapi: generate device key: {}",
                                   detail::OpenSSLError("key generation failed")));
  }
  return DeviceKey::Adopt(key);
}

base::Result<std::string> MarshalPrivateKey(const DeviceKey& key) {
  if (!detail::IsP256(key)) return base::Fail(ErrInvalidDeviceKey());
  Pkcs8Ptr info(EVP_PKEY2PKCS8(key.get()));
  if (!info) return base::Fail(invalidKeyBecause(detail::OpenSSLError("no private key")));
  // A null pointer asks OpenSSL to allocate the output buffer, which this function then has to
  // free.
  unsigned char* der = nullptr;
  const int length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der);
  if (length <= 0) return base::Fail(invalidKeyBecause(detail::OpenSSLError("encoding failed")));
  std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
  // The buffer holds the private key, so it is wiped as well as freed once copied.
  OPENSSL_clear_free(der, static_cast<size_t>(length));
  return bytes;
}

base::Result<DeviceKey> ParsePrivateKey(std::string_view der) {
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* const end = cursor + der.size();
  Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size())));
  DeviceKey key;
  // d2i moves the cursor past what it read. Requiring it to reach the end refuses a valid key
  // followed by extra bytes, even a single one.
  if (info && cursor == end) key = DeviceKey::Adopt(EVP_PKCS82PKEY(info.get()));
  // Refusals below use fixed texts, so whatever OpenSSL queued while parsing is discarded instead
  // of surfacing in a later error.
  ERR_clear_error();
  if (key.IsAbsent()) return base::Fail(invalidKeyBecause("not a PKCS#8 private key"));
  if (!detail::IsP256(key)) return base::Fail(invalidKeyBecause("not a P-256 key"));
  return key;
}

base::Result<std::string> PublicKeyX963(const DeviceKey& key) {
  if (!detail::IsP256(key)) return base::Fail(ErrInvalidDeviceKey());
  BIGNUM* x = nullptr;
  BIGNUM* y = nullptr;
  const bool got = EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
                   EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1;
  // Ownership is taken before the result is checked: if X was fetched and Y failed, X is still
  // freed.
  BignumPtr ownedX(x);
  BignumPtr ownedY(y);
  if (!got) return base::Fail(invalidKeyBecause(detail::OpenSSLError("no public point")));
  std::string point(1 + 2 * kCoordinateBytes, '\0');
  point[0] = 0x04;
  auto* out = reinterpret_cast<unsigned char*>(point.data());
  // BN_bn2binpad pads with leading zeros, so a coordinate whose top byte is zero still fills its
  // 32 bytes and Y stays at offset 33. It returns -1 when the number does not fit.
  if (BN_bn2binpad(x, out + 1, kCoordinateBytes) < 0 ||
      BN_bn2binpad(y, out + 1 + kCoordinateBytes, kCoordinateBytes) < 0) {
    return base::Fail(invalidKeyBecause("public point out of range"));
  }
  return point;
}

base::Result<std::string> PublicKeyBase64(const DeviceKey& key) {
  base::Result<std::string> point = PublicKeyX963(key);
  if (!point) return point;
  return base::base64::Encode(*point, base::base64::kStd);
}

base::Result<std::string> Fingerprint(const DeviceKey& key) {
  base::Result<std::string> point = PublicKeyX963(key);
  if (!point) return point;
  return FingerprintBytes(*point);
}

std::string FingerprintBytes(std::string_view x963) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(x963.data()), x963.size(), digest);
  std::string text;
  for (size_t i = 0; i < kFingerprintBytes; ++i) {
    // A dash goes before bytes 2, 4, 6 and 8, so digest bytes BA 78 16 BF begin the text as
    // "BA78-16BF".
    if (i > 0 && i % 2 == 0) text += '-';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace kuvo::zibapi
