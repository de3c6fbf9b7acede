/*
 * Builds the signed headers of engine requests and the hashes and nonces they need. Headers hashes
 * the body and passes the digest to HeadersFor; for a streamed body, SourceSHA256 gives the digest
 * to pass there directly. HeadersFor checks the key, takes the time and a new nonce, signs the
 * SigningString text and sends the same time and nonce as headers. Separate from the signer, a
 * mutex-guarded language source shared by the process feeds setUnsignedHeaders.
 */
#include "apps/mac/internal/zibapi/identity/signer.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

#include "apps/mac/internal/zibapi/errors.h"
#include "base/ascii.h"
#include "base/base64.h"
#include "base/http_body.h"
#include "base/random.h"

namespace kuvo::zibapi {

namespace {

// A multiple of three, so the base64url text has no partial group at its end.
constexpr size_t kNonceBytes = 24;

BASE_DEFINE_ERROR(ErrEOF, "EOF");
BASE_DEFINE_ERROR(ErrUnexpectedEOF, "unexpected EOF");

struct MdContextFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The bytes must be unsigned: a negative char shifted right would index before the table. 0xAF
// becomes "af", high half first.
std::string lowerHex(const unsigned char* bytes, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

// Fills buffer completely from rand, as a full read of a byte stream does: a
// source that ends before any byte is EOF, one that ends midway unexpected EOF.
base::Result<void> readFull(const RandomSource& rand, std::span<char> buffer) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    // Only the unfilled tail is offered, so short reads add up: 10 bytes and then 14 fill a
    // 24-byte buffer.
    base::Result<size_t> got = rand(buffer.subspan(filled));
    if (!got) return base::Fail(got.error());
    if (*got == 0) return base::Fail(filled == 0 ? ErrEOF() : ErrUnexpectedEOF());
    // Capped so that a source reporting more than it was offered cannot push `filled` past the
    // end.
    filled += std::min(*got, buffer.size() - filled);
  }
  return base::Ok();
}

// The DER ECDSA signature of SHA-256(message).
base::Result<std::string> signDigestOf(const DeviceKey& key, std::string_view message) {
  std::unique_ptr<EVP_MD_CTX, MdContextFree> ctx(EVP_MD_CTX_new());
  size_t length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  // The call with a null output only asks for the largest possible signature size; the signature
  // is made by the second call.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, data, message.size()) != 1) {
    return base::Fail(base::Error::New(detail::OpenSSLError("signing failed")));
  }
  std::string signature(length, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                     message.size()) != 1) {
    return base::Fail(base::Error::New(detail::OpenSSLError("signing failed")));
  }
  // DER lengths vary with the numbers inside: a P-256 signature takes at most 72 bytes and is
  // often 70 or 71. Without the cut, trailing zero bytes would be encoded into the header.
  signature.resize(length);
  return signature;
}

struct LanguageSource {
  std::mutex mu;
  std::function<std::string()> source;  // guarded by mu
};

LanguageSource& languageSource() {
  // Created on first use and never deleted, so it stays valid for calls made while the program is
  // shutting down.
  static LanguageSource* shared = new LanguageSource();
  return *shared;
}

}  // namespace

std::string SigningString(std::string_view method, std::string_view path,
                          std::string_view timestamp, std::string_view nonce,
                          std::string_view bodyDigest) {
  // No newline follows the digest. Any change to the text or the order here changes what is
  // signed, so the verifying side must build the identical string.
  return fmt::format("zib-app-v1\n{}\n{}\n{}\n{}\n{}", method, path, timestamp, nonce, bodyDigest);
}

std::string BodySHA256(std::string_view body) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
  return lowerHex(digest, SHA256_DIGEST_LENGTH);
}

base::Result<std::pair<std::string, int64_t>> SourceSHA256(base::HttpBodySource& source) {
  std::unique_ptr<EVP_MD_CTX, MdContextFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return base::Fail(base::Errorf("zibapi: hash upload: digest unavailable"));
  }
  // One buffer is reused for the whole source, so memory use does not grow with the size of the
  // upload.
  std::string buffer(64 * 1024, '\0');
  int64_t total = 0;
  while (true) {
    base::Result<size_t> got = source.Read(std::span<char>(buffer.data(), buffer.size()));
    if (!got) return base::Fail(got.error());
    // Zero bytes mean the end, and an empty source gives the digest of no data and a total of 0.
    // The source is left at its end, not rewound.
    if (*got == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), *got) != 1) {
      return base::Fail(base::Errorf("zibapi: hash upload: digest failed"));
    }
    total += static_cast<int64_t>(*got);
  }
  unsigned char digest[SHA256_DIGEST_LENGTH];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    return base::Fail(base::Errorf("zibapi: hash upload: digest failed"));
  }
  return std::pair{lowerHex(digest, length), total};
}

base::Result<std::string> NewNonce(const RandomSource& rand) {
  std::string bytes(kNonceBytes, '\0');
  // A given source is used alone: if it fails or runs short, the nonce fails, with no fallback to
  // the system's random bytes.
  if (rand) {
    base::Result<void> read = readFull(rand, bytes);
    if (!read) return base::Fail(base::Wrap(read.error(), "zibapi: make nonce"));
  } else {
    base::Result<std::string> secure = base::RandomBytes(kNonceBytes);
    if (!secure) return base::Fail(base::Wrap(secure.error(), "zibapi: make nonce"));
    bytes = std::move(*secure);
  }
  return base::base64::Encode(bytes, base::base64::kRawURL);
}

std::shared_ptr<Signer> NewSigner(DeviceKey key) {
  auto signer = std::make_shared<Signer>();
  signer->Key = std::move(key);
  return signer;
}

base::Result<base::HttpHeaders> Signer::Headers(std::string_view method, std::string_view path,
                                                std::string_view body) const {
  return HeadersFor(method, path, BodySHA256(body));
}

// Each call takes a new time and nonce, so signing the same request twice gives different headers.
base::Result<base::HttpHeaders> Signer::HeadersFor(std::string_view method, std::string_view path,
                                                   std::string_view bodyDigest) const {
  // Checked first, so a missing or unsuitable key fails before any randomness is used.
  if (!detail::IsP256(Key)) return base::Fail(ErrInvalidDeviceKey());
  const base::TimePoint now = Now ? Now() : base::RealClock().Now();
  const int64_t millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::string timestamp = std::to_string(millis);
  base::Result<std::string> nonce = NewNonce(Rand);
  if (!nonce) return base::Fail(nonce.error());
  // Only the method is normalised. The path is signed exactly as given, so the caller must pass
  // the same text, query included, that goes on the wire.
  const std::string message =
      SigningString(base::ToUpperASCII(method), path, timestamp, *nonce, bodyDigest);
  base::Result<std::string> signature = signDigestOf(Key, message);
  if (!signature) return base::Fail(base::Wrap(signature.error(), "zibapi: sign request"));

  base::HttpHeaders headers;
  headers.Add("X-Zib-Timestamp", timestamp);
  headers.Add("X-Zib-Nonce", *nonce);
  headers.Add("X-Zib-Signature", base::base64::Encode(*signature, base::base64::kStd));
  // These last headers are added after signing and are not covered by the signature, so changing
  // them does not invalidate it.
  if (!DeviceID.empty()) headers.Add("X-Zib-Device", DeviceID);
  if (Access) {
    headers.Add("Cf-Access-Client-Id", Access->ID);
    headers.Add("Cf-Access-Client-Secret", Access->Secret);
  }
  return headers;
}

std::string Signer::String() const {
  // The key is never read here, so formatting or logging a signer shows the device id but no key
  // material.
  return fmt::format("Signer(device={}, key=<redacted>)", DeviceID);
}

std::string SignerText(const Signer* signer) {
  return signer == nullptr ? std::string("Signer(<nil>)") : signer->String();
}

void SetLanguageSource(std::function<std::string()> source) {
  LanguageSource& shared = languageSource();
  std::lock_guard lock(shared.mu);
  shared.source = std::move(source);
}

void detail::setUnsignedHeaders(base::HttpHeaders& headers, std::string_view accept) {
  if (!accept.empty()) headers.Set("Accept", std::string(accept));
  std::function<std::string()> source;
  {
    LanguageSource& shared = languageSource();
    std::lock_guard lock(shared.mu);
    // Copied under the lock and called after its release. A slow source then holds up nobody else,
    // and one that calls SetLanguageSource itself does not deadlock. A source that has just been
    // replaced may still be running in another thread.
    source = shared.source;
  }
  if (!source) return;
  std::string tag = source();
  if (!tag.empty()) headers.Set("X-Zib-Lang", std::move(tag));
}

}  // namespace kuvo::zibapi
