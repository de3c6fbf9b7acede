/*
 * Wraps OpenSSL for SHA-256 hashing and Ed25519 verification, and parses the public key. A
 * download is hashed through Sha256, and its digest goes to Verify as the message, together with
 * the key from ParsePublicKey. Verify gives the same ErrNotSigned for every failure, so callers
 * cannot tell a malformed signature from a wrong one.
 */
#include "orvo/internal/update/signature.h"

#include <openssl/evp.h>

#include "base/ascii.h"
#include "base/base64.h"

namespace orvo::update {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
    base::Fatal("update: SHA-256 is not available");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::Update(std::string_view bytes) {
  EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::Finish() {
  std::string digest(32, '\0');
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, reinterpret_cast<unsigned char*>(digest.data()), &length);
  return digest;
}

std::string Sha256Of(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.Finish();
}

base::Result<std::string> ParsePublicKey(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n\v\f");
  size_t end = text.find_last_not_of(" \t\r\n\v\f");
  // Text of nothing but white space becomes empty here and is refused below.
  std::string_view inner =
      begin == std::string_view::npos ? std::string_view() : text.substr(begin, end - begin + 1);
  base::Result<std::string> key = base::base64::Decode(inner, base::base64::kStd);
  if (!key || key->size() != 32) return base::Fail(ErrInvalidPublicKey());
  return key;
}

base::Result<void> Verify(std::string_view public_key, std::string_view message,
                          std::string_view signature) {
  base::Result<std::string> sig = base::base64::Decode(signature, base::base64::kStd);
  if (!sig || sig->size() != 64 || public_key.size() != 32) return base::Fail(ErrNotSigned());
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()), 32);
  if (key == nullptr) return base::Fail(ErrNotSigned());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 takes no separate digest, hence the null type. OpenSSL can return negative values on
  // error, so only a result of exactly 1 counts. The chain ends in one flag so that both objects
  // are freed on every outcome.
  bool ok =
      ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
      EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  if (!ok) return base::Fail(ErrNotSigned());
  return base::Ok();
}

}  // namespace orvo::update
