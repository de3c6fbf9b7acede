/*
 * Runs the client side of the tunnel's key exchange and seals and opens its frames, on OpenSSL.
 * StartClient makes an ephemeral key pair and the hello; Finish combines that private key with the
 * host's static key and with the ephemeral key in the reply, and DeriveKeys turns both secrets
 * into one key per direction. The proof in the reply uses up counter 0 of the receiving direction,
 * so a new Session sends from 0 but receives from 1. Session owns the counters and the type byte,
 * while Aead takes the counter from its caller, who must not seal twice with one number under one
 * key.
 */
#include "apps/mac/internal/relay/handshake.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <limits>

#include "apps/mac/internal/relay/protocol.h"
#include "base/base64.h"
#include "base/random.h"

namespace kuvo::relay {

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kTagBytes = 16;
constexpr size_t kNonceBytes = 12;
constexpr size_t kHostIDBytes = 16;
// 1 + 32 + 16 = 49 bytes, the size of a reply whose sealed proof is empty. Finish checks it first,
// so cutting the reply at offsets 1 and 33 stays in range and leaves at least a whole tag.
constexpr size_t kMinReply = 1 + kKeyBytes + kTagBytes;

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytesOf(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Writes the counter from the last byte backwards: 258 (0x0102) puts 2 in byte 11 and 1 in byte
// 10. Both ends must build the same nonce, or the tag does not verify.
std::array<unsigned char, kNonceBytes> nonceOf(uint64_t counter) {
  std::array<unsigned char, kNonceBytes> nonce{};
  for (int i = 0; i < 8; ++i)
    nonce[kNonceBytes - 1 - i] = static_cast<unsigned char>(counter >> (8 * i));
  return nonce;
}

// Null for a key of the wrong length as well as for one OpenSSL refuses, so callers need a single
// test of the pointer.
PkeyPtr x25519Private(std::string_view key) {
  if (key.size() != kKeyBytes) return PkeyPtr(nullptr, EVP_PKEY_free);
  return PkeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytesOf(key), key.size()),
                 EVP_PKEY_free);
}

PkeyPtr x25519Public(std::string_view key) {
  if (key.size() != kKeyBytes) return PkeyPtr(nullptr, EVP_PKEY_free);
  return PkeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(key), key.size()),
                 EVP_PKEY_free);
}

}  // namespace

// 16 bytes are 128 bits; 21 characters of 6 bits would hold 126, hence 22 without padding.
std::string HostID(std::string_view hostKey) {
  return base::base64::Encode(detail::Sha256(hostKey).substr(0, kHostIDBytes),
                              base::base64::kRawURL);
}

// --- Primitives -------------------------------------------------------------

std::string detail::Sha256(std::string_view bytes) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(bytesOf(bytes), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

base::Result<std::string> detail::X25519(std::string_view privateKey, std::string_view peerPublic) {
  PkeyPtr own = x25519Private(privateKey);
  PkeyPtr peer = x25519Public(peerPublic);
  if (!own || !peer) return base::Fail(ErrHandshake());
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(own.get(), nullptr), EVP_PKEY_CTX_free);
  std::string shared(kKeyBytes, '\0');
  // Goes in as the room in the buffer and comes back as the bytes written, which is why it is
  // compared again after the derive.
  size_t length = shared.size();
  // OpenSSL refuses an all-zero shared value (a small-order peer key).
  const bool derived =
      ctx && EVP_PKEY_derive_init(ctx.get()) == 1 &&
      EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1 &&
      EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(shared.data()), &length) == 1;
  if (!derived || length != kKeyBytes) return base::Fail(ErrHandshake());
  return shared;
}

// OpenSSL computes the public half when it loads a raw private key, so reading it back is all that
// is needed here.
base::Result<std::string> detail::X25519Public(std::string_view privateKey) {
  PkeyPtr own = x25519Private(privateKey);
  std::string pub(kKeyBytes, '\0');
  size_t length = pub.size();
  if (!own ||
      EVP_PKEY_get_raw_public_key(own.get(), reinterpret_cast<unsigned char*>(pub.data()),
                                  &length) != 1 ||
      length != kKeyBytes) {
    return base::Fail(ErrHandshake());
  }
  return pub;
}

// No mode is set, so OpenSSL runs extract and then expand. With SHA-256 the output is limited to
// 255 * 32 = 8160 bytes; a longer request fails.
base::Result<std::string> detail::HKDF(std::string_view ikm, std::string_view salt,
                                       std::string_view info, size_t length) {
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                        EVP_KDF_free);
  if (!kdf) return base::Fail(ErrHandshake());
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()),
                                                                EVP_KDF_CTX_free);
  char digest[] = "SHA256";
  // The parameters point at the caller's bytes instead of copying them, so ikm, salt and info must
  // live until the derive returns. The const_casts only fit the constructors' signatures; these
  // are inputs. Size 0 for the digest name means that its length is taken from the terminator.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(ikm.data()),
                                        ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()),
                                        salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                        info.size()),
      OSSL_PARAM_construct_end(),
  };
  std::string out(length, '\0');
  if (!ctx || EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), out.size(),
                             params) != 1) {
    return base::Fail(ErrHandshake());
  }
  return out;
}

base::Result<std::string> detail::DeriveKeys(std::string_view dh1, std::string_view dh2,
                                             std::string_view hostStatic,
                                             std::string_view clientEphemeral,
                                             std::string_view hostEphemeral) {
  // Hashing all three public keys into the salt ties the keys to this one exchange: if the two
  // ends saw different keys, they derive different output. The order here, and dh1 before dh2
  // below, is part of the protocol and must match the host's.
  std::string saltInput(kSaltLabel);
  saltInput.append(hostStatic).append(clientEphemeral).append(hostEphemeral);
  std::string ikm(dh1);
  ikm.append(dh2);
  base::Result<std::string> keys = HKDF(ikm, Sha256(saltInput), kKeyLabel, 2 * kKeyBytes);
  // Runs whether or not HKDF succeeded. OPENSSL_cleanse is not optimized away, as a memset of a
  // buffer about to die can be.
  OPENSSL_cleanse(ikm.data(), ikm.size());
  return keys;
}

// --- AES-256-GCM ------------------------------------------------------------

struct Aead::Ciphers {
  std::string key;
  // Sealing and opening have separate contexts, so setting a nonce for one does not disturb the
  // other. Each keeps its expanded key from frame to frame.
  CipherCtxPtr seal{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
  CipherCtxPtr open{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
  ~Ciphers() { OPENSSL_cleanse(key.data(), key.size()); }
};

// Sets cipher and key once and leaves the nonce null; Seal and Open later pass the nonce alone,
// which keeps the key schedule. A wrong length is a programming error here, not bad input, so it
// stops the program.
Aead::Aead(std::string_view key) : ciphers_(std::make_unique<Ciphers>()) {
  if (key.size() != kKeyBytes) base::Fatal("relay: an AES-256-GCM key has 32 bytes");
  ciphers_->key = std::string(key);
  if (!ciphers_->seal || !ciphers_->open ||
      EVP_EncryptInit_ex(ciphers_->seal.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), nullptr) !=
          1 ||
      EVP_DecryptInit_ex(ciphers_->open.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), nullptr) !=
          1) {
    base::Fatal("relay: AES-256-GCM is not available");
  }
}

// Defaulted here because Ciphers is incomplete in the header and unique_ptr needs the whole type
// to delete it. A moved-from Aead has no contexts and must not seal or open.
Aead::~Aead() = default;
Aead::Aead(Aead&&) noexcept = default;
Aead& Aead::operator=(Aead&&) noexcept = default;

// Appending lets the caller put a type byte in `out` first: with 1 byte there and 9 to seal, `out`
// grows to 26 and the tag starts at offset 10. `plain` must not point into `out`, since the resize
// can move it.
void Aead::Seal(uint64_t counter, std::string_view plain, std::string& out) {
  EVP_CIPHER_CTX* ctx = ciphers_->seal.get();
  const auto nonce = nonceOf(counter);
  const size_t start = out.size();
  out.resize(start + plain.size() + kTagBytes);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  int written = 0;
  int final = 0;
  // The tag exists only after the final step, so it is fetched last. GCM does not pad, so the
  // ciphertext is as long as `plain` and the tag follows directly.
  const bool sealed =
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
      EVP_EncryptUpdate(ctx, dst, &written, bytesOf(plain), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, dst + written, &final) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, dst + plain.size()) == 1;
  if (!sealed) base::Fatal("relay: AES-256-GCM failed to seal");
}

bool Aead::Open(uint64_t counter, std::string_view sealed, std::string& plain) {
  if (sealed.size() < kTagBytes) return false;
  EVP_CIPHER_CTX* ctx = ciphers_->open.get();
  const auto nonce = nonceOf(counter);
  const size_t length = sealed.size() - kTagBytes;
  // Decryption writes bytes before the tag has been checked. They go to a local buffer, and
  // `plain` is left untouched unless the final step accepts the tag.
  std::string out(length, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  std::array<unsigned char, kTagBytes> tag{};
  std::copy_n(bytesOf(sealed) + length, kTagBytes, tag.begin());
  int written = 0;
  int final = 0;
  // The expected tag has to be set before the final step, which is the one that compares it.
  const bool opened =
      EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
      EVP_DecryptUpdate(ctx, dst, &written, bytesOf(sealed), static_cast<int>(length)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx, dst + written, &final) == 1;
  if (!opened) return false;
  plain = std::move(out);
  return true;
}

// --- Session ----------------------------------------------------------------

Session::Session(std::string_view sendKey, std::string_view recvKey)
    : send_(sendKey), recv_(recvKey) {}

std::string Session::Seal(std::string_view inner) {
  // Wrapping to 0 would reuse a nonce under the same key, which breaks both the secrecy and the
  // authentication of GCM.
  if (sendN == std::numeric_limits<uint64_t>::max()) base::Fatal("relay: send counter exhausted");
  std::string frame(1, static_cast<char>(kDataFrame));
  frame.reserve(1 + inner.size() + kTagBytes);
  send_.Seal(sendN, inner, frame);
  ++sendN;
  return frame;
}

base::Result<std::string> Session::Open(std::string_view frame) {
  if (frame.empty() || static_cast<uint8_t>(frame[0]) != kDataFrame ||
      recvN == std::numeric_limits<uint64_t>::max()) {
    return base::Fail(ErrBadFrame());
  }
  std::string inner;
  // The number does not travel in the frame. A repeated frame is therefore tried under the next
  // counter, and its tag fails.
  if (!recv_.Open(recvN, frame.substr(1), inner)) return base::Fail(ErrBadFrame());
  // Moves on only after a frame has opened, so a refused one does not put the two ends out of
  // step.
  ++recvN;
  return inner;
}

// --- Client handshake -------------------------------------------------------

base::Result<ClientHandshake> StartClient(std::string_view hostKey) {
  if (hostKey.size() != kKeyBytes) return base::Fail(ErrHandshake());
  base::Result<std::string> e = base::RandomBytes(kKeyBytes);
  if (!e) return base::Fail(e.error());
  base::Result<std::string> pub = detail::X25519Public(*e);
  if (!pub) return base::Fail(pub.error());
  ClientHandshake hs{.hostPub = std::string(hostKey), .e = std::move(*e)};
  // Finish takes the ephemeral public key back out of Hello for the salt, so Hello must stay as it
  // was sent.
  hs.Hello = std::string(1, static_cast<char>(kClientHello)) + *pub;
  return hs;
}

// Changes nothing in the handshake, so a refused reply can be followed by another attempt with the
// same ephemeral key.
base::Result<Session> ClientHandshake::Finish(std::string_view reply) const {
  if (reply.size() < kMinReply || static_cast<uint8_t>(reply[0]) != kHostReply) {
    return base::Fail(ErrHandshake());
  }
  const std::string_view hostEphemeral = reply.substr(1, kKeyBytes);
  // dh1 needs the host's static private key on the other side, which is what the proof shows; dh2
  // mixes in the host's ephemeral key for this exchange.
  base::Result<std::string> dh1 = detail::X25519(e, hostPub);
  base::Result<std::string> dh2 = detail::X25519(e, hostEphemeral);
  if (!dh1 || !dh2) return base::Fail(ErrHandshake());
  base::Result<std::string> keys =
      detail::DeriveKeys(*dh1, *dh2, hostPub, std::string_view(Hello).substr(1), hostEphemeral);
  OPENSSL_cleanse(dh1->data(), dh1->size());
  OPENSSL_cleanse(dh2->data(), dh2->size());
  if (!keys) return base::Fail(ErrHandshake());
  const std::string_view sendKey = std::string_view(*keys).substr(0, kKeyBytes);
  const std::string_view recvKey = std::string_view(*keys).substr(kKeyBytes);

  Session session(sendKey, recvKey);
  std::string proof;
  // Goes to the Aead directly because Session::Open would demand a data frame and use counter 1.
  const bool opened = session.recv_.Open(0, reply.substr(1 + kKeyBytes), proof);
  // sendKey and recvKey are views into these bytes, so the wipe has to wait until the session has
  // been built from them.
  OPENSSL_cleanse(keys->data(), keys->size());
  // The length is compared first because CRYPTO_memcmp reads kHostProof.size() bytes from both
  // sides; its running time does not depend on where they differ.
  if (!opened || proof.size() != kHostProof.size() ||
      CRYPTO_memcmp(proof.data(), kHostProof.data(), kHostProof.size()) != 0) {
    return base::Fail(ErrHandshake());
  }
  return session;
}

}  // namespace kuvo::relay
