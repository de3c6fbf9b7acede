/*
 * Builds the exact texts that devices sign and signs them with the device's key through OpenSSL.
 * The text builders put a versioned prefix first and one field per line, so field order and line
 * breaks are part of the format: a verifier must rebuild the same bytes.
 */
#include "apps/mac/internal/cloud/signing.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

#include "base/base64.h"

namespace kuvo::cloud {

namespace {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string hex;
  // Two digits per byte, zero-padded: 0x0a gives "0a", so the text is always 64 characters long.
  for (unsigned char c : digest) hex += fmt::format("{:02x}", c);
  return hex;
}

}  // namespace

std::string SignedString(std::string_view node, std::string_view method, std::string_view path,
                         std::string_view timestamp, std::string_view nonce,
                         std::string_view body) {
  return fmt::format("kuvo-cloud-v1\n{}\n{}\n{}\n{}\n{}\n{}", node, method, path, timestamp, nonce,
                     sha256Hex(body));
}

base::Result<std::string> SignMessage(const zibapi::DeviceKey& key, std::string_view message) {
  if (key.IsAbsent()) return base::Fail(base::Error::New("cloud: no key"));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  size_t length = 0;
  // With no output buffer, the first EVP_DigestSign just reports the largest size a signature can
  // have.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, data, message.size()) != 1) {
    return base::Fail(
        base::Error::New("cloud: sign: " + zibapi::detail::OpenSSLError("no signature")));
  }
  std::string signature(length, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                     message.size()) != 1) {
    return base::Fail(
        base::Error::New("cloud: sign: " + zibapi::detail::OpenSSLError("no signature")));
  }
  // An ECDSA signature in DER varies in length and is often shorter than that maximum; the unused
  // tail must go.
  signature.resize(length);
  return signature;
}

std::string JoinMessage(std::string_view flow, std::string_view publicKey) {
  return fmt::format("kuvo-cloud-v1 join\n{}\n{}", flow,
                     base::base64::Encode(publicKey, base::base64::kStd));
}

std::string HostMessage(std::string_view kind, std::string_view text, std::string_view first,
                        std::string_view second) {
  // Base64 keeps raw bytes from adding line breaks, and an empty argument still leaves its empty
  // line.
  return fmt::format("kuvo-cloud-v1 {}\n{}\n{}\n{}", kind, text,
                     base::base64::Encode(first, base::base64::kStd),
                     base::base64::Encode(second, base::base64::kStd));
}

}  // namespace kuvo::cloud
