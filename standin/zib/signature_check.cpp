/*
 * Verifies ECDSA P-256 request signatures with OpenSSL. One helper turns a raw public point into a
 * key, and both the point test and the verification go through it, so they accept the same points.
 * The text to verify is built separately from the request's parts, and the caller hands it on. No
 * state is kept between calls.
 */
#include "standin/zib/signature_check.h"

#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/sha.h>

#include <cctype>
#include <memory>

namespace standin::zib {

namespace {

constexpr size_t kPointBytes = 65;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The public key of a P-256 point, or null when it is not one.
PkeyPtr publicKeyOf(std::string_view point) {
  // The size is tested first, so an empty view never reaches point[0]. A compressed point, 33
  // bytes long, is refused here.
  if (point.size() != kPointBytes || point[0] != 0x04) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                          OSSL_PARAM_BLD_free);
  if (!builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME,
                                      SN_X9_62_prime256v1, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                       point.size()) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
      OSSL_PARAM_BLD_to_param(builder.get()), OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    // A failed call leaves entries in this thread's OpenSSL error queue, where a later, unrelated
    // call could take them for its own.
    ERR_clear_error();
    return nullptr;
  }
  // Takes ownership before the curve check, so that the early return below frees the key.
  PkeyPtr owned(key);
  // fromdata does not check that the point lies on the curve.
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> check(
      EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
  if (!check || EVP_PKEY_public_check(check.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return owned;
}

std::string hex(const unsigned char* bytes, size_t size, const char* digits) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hex(digest, sizeof digest, "0123456789abcdef");
}

std::string FingerprintOf(std::string_view point) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(point.data()), point.size(), digest);
  // Ten of the 32 digest bytes give 20 digits, which fill the five groups of four exactly.
  const std::string digits = hex(digest, 10, "0123456789ABCDEF");
  return fmt::format("{}-{}-{}-{}-{}", digits.substr(0, 4), digits.substr(4, 4),
                     digits.substr(8, 4), digits.substr(12, 4), digits.substr(16, 4));
}

bool IsP256Point(std::string_view point) { return publicKeyOf(point) != nullptr; }

std::string SignedText(std::string_view method, std::string_view target, std::string_view timestamp,
                       std::string_view nonce, std::string_view body) {
  // Only the method is normalised, so "post" and "POST" give the same text; the other parts go in
  // byte for byte. An empty body still adds its 64-digit hash as the last line.
  std::string upper(method);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return fmt::format("zib-app-v1\n{}\n{}\n{}\n{}\n{}", upper, target, timestamp, nonce,
                     Sha256Hex(body));
}

bool VerifySignature(std::string_view point, std::string_view text, std::string_view signatureDer) {
  PkeyPtr key = publicKeyOf(point);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // EVP_DigestVerify hashes the text itself, so callers pass the plain text and not its digest. A
  // mismatch returns 0 and other errors may be negative, so nothing but 1 counts as verified.
  const bool verified =
      ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signatureDer.data()),
                       signatureDer.size(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) == 1;
  ERR_clear_error();
  return verified;
}

}  // namespace standin::zib
