/*
 * Exercises request signing from the outside: a signer with a pinned clock produces headers, the
 * tests rebuild the signed text from those headers, and the signature is checked against that text
 * with the key's public half. The check runs both in process and through a separate openssl
 * process. Other tests cover which optional headers appear, how failures of the random source or
 * the key are reported, and that the printed form leaves out secrets. The language source is state
 * shared across the process, so the test that sets it must also clear it.
 */
#include "apps/mac/internal/zibapi/identity/signer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>

#include "apps/mac/internal/zibapi/errors.h"
#include "base/base64.h"
#include "base/context.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/process.h"

namespace kuvo::zibapi {
namespace {

// SHA-256 of zero bytes in lowercase hex. A request without a body signs this digest, not an empty
// field.
constexpr std::string_view kEmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Each call makes a new key, so a signature checks only against the signer that made it. The fixed
// clock makes the timestamp header predictable, while the random source keeps its default and
// nonces still vary.
std::shared_ptr<Signer> newSigner() {
  std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
  signer->Now = [] { return base::TimePoint(std::chrono::milliseconds(1767225600123)); };
  return signer;
}

// True when der is a valid signature of text by key's public half.
bool verifies(const DeviceKey& key, std::string_view text, std::string_view der) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // OpenSSL returns 1 only for success; a mismatch gives 0 and other errors may be negative, so a
  // plain truth test would accept some failures. If the init fails, && skips the verify, and the
  // context is still freed below.
  const bool ok =
      EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
      EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                       reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

// Takes timestamp and nonce from the headers, as a receiver would, because the caller cannot
// predict the nonce. Method, path and digest come from the test, so a mismatch in one of them
// shows up as a failed verification.
std::string signedText(const base::HttpHeaders& headers, std::string_view method,
                       std::string_view path, std::string_view digest) {
  return SigningString(method, path, headers.Get("X-Zib-Timestamp"), headers.Get("X-Zib-Nonce"),
                       digest);
}

TEST(Signer, SigningStringOfAGetWithoutBody) {
  EXPECT_EQ(BodySHA256(""), kEmptyDigest);
  std::shared_ptr<Signer> signer = newSigner();
  // The method is passed in lowercase, but the expected text below has GET, so the signature
  // verifies only if the signer upper-cases it first.
  base::Result<base::HttpHeaders> headers = signer->Headers("get", "/api/me", "");
  ASSERT_TRUE(headers);
  const std::string nonce(headers->Get("X-Zib-Nonce"));
  EXPECT_EQ(headers->Get("X-Zib-Timestamp"), "1767225600123");
  EXPECT_EQ(nonce.size(), 32u);
  EXPECT_EQ(nonce.find_first_of("+/="), std::string::npos);
  // Six fields joined by single newlines, with none after the digest. An extra trailing newline
  // would change the signed bytes and break verification.
  const std::string expected =
      "zib-app-v1\nGET\n/api/me\n1767225600123\n" + nonce + "\n" + std::string(kEmptyDigest);
  EXPECT_EQ(signedText(*headers, "GET", "/api/me", kEmptyDigest), expected);
  base::Result<std::string> der =
      base::base64::Decode(headers->Get("X-Zib-Signature"), base::base64::kStd);
  ASSERT_TRUE(der);
  EXPECT_TRUE(verifies(signer->Key, expected, *der));
}

TEST(Signer, PathWithQueryAndBodyAreSigned) {
  std::shared_ptr<Signer> signer = newSigner();
  const std::string body = R"({"a":1})";
  base::Result<base::HttpHeaders> headers =
      signer->Headers("POST", "/api/tasks?limit=5&x=a%20b", body);
  ASSERT_TRUE(headers);
  const std::string text =
      signedText(*headers, "POST", "/api/tasks?limit=5&x=a%20b", BodySHA256(body));
  EXPECT_NE(text.find("\n/api/tasks?limit=5&x=a%20b\n"), std::string::npos);
  const std::string der =
      *base::base64::Decode(headers->Get("X-Zib-Signature"), base::base64::kStd);
  EXPECT_TRUE(verifies(signer->Key, text, der));
  // The same signature must fail once the query is cut from the path, which shows that the query
  // is covered by the signature.
  EXPECT_FALSE(
      verifies(signer->Key, signedText(*headers, "POST", "/api/tasks", BodySHA256(body)), der));
}

TEST(Signer, DeviceAndAccessHeadersOnlyWhenSet) {
  std::shared_ptr<Signer> signer = newSigner();
  base::HttpHeaders bare = *signer->Headers("GET", "/api/me", "");
  EXPECT_FALSE(bare.Has("X-Zib-Device"));
  EXPECT_FALSE(bare.Has("Cf-Access-Client-Id"));
  EXPECT_FALSE(bare.Has("Cf-Access-Client-Secret"));

  signer->DeviceID = "dev-7";
  signer->Access = std::make_shared<const AccessToken>(AccessToken{"the-id", "the-secret"});
  base::HttpHeaders full = *signer->Headers("GET", "/api/me", "");
  EXPECT_EQ(full.Get("X-Zib-Device"), "dev-7");
  std::vector<std::string> names;
  for (const auto& [name, value] : full.entries()) names.push_back(name);
  // Comparing the whole list pins the order of the headers and also rules out extra ones, which
  // separate lookups would not do.
  EXPECT_EQ(names, (std::vector<std::string>{"X-Zib-Timestamp", "X-Zib-Nonce", "X-Zib-Signature",
                                             "X-Zib-Device", "Cf-Access-Client-Id",
                                             "Cf-Access-Client-Secret"}));
  EXPECT_EQ(full.Get("Cf-Access-Client-Secret"), "the-secret");
}

TEST(Signer, EverySignatureHasAFreshNonce) {
  std::shared_ptr<Signer> signer = newSigner();
  base::HttpHeaders first = *signer->Headers("GET", "/api/me", "");
  base::HttpHeaders second = *signer->Headers("GET", "/api/me", "");
  // Clock, method, path and body are the same for both calls, so the nonce is the only part of the
  // signed text that can differ.
  EXPECT_NE(first.Get("X-Zib-Nonce"), second.Get("X-Zib-Nonce"));
  EXPECT_NE(first.Get("X-Zib-Signature"), second.Get("X-Zib-Signature"));
  for (const base::HttpHeaders* headers : {&first, &second}) {
    const std::string der =
        *base::base64::Decode(headers->Get("X-Zib-Signature"), base::base64::kStd);
    EXPECT_TRUE(verifies(signer->Key, signedText(*headers, "GET", "/api/me", kEmptyDigest), der));
  }
}

TEST(Signer, ShortRandomSourceFailsBeforeSigning) {
  std::shared_ptr<Signer> signer = newSigner();
  size_t given = 0;
  signer->Rand = [&given](std::span<char> buffer) -> base::Result<size_t> {
    // Hands out 10 bytes in total and then reports success with 0. A first request for 16 bytes,
    // say, would get 10 and the next one 0, which the signer must report as an unexpected end, not
    // sign with a partly filled nonce.
    const size_t n = std::min<size_t>(buffer.size(), 10 - std::min<size_t>(given, 10));
    std::memset(buffer.data(), 'r', n);
    given += n;
    return n;
  };
  base::Result<base::HttpHeaders> headers = signer->Headers("GET", "/api/me", "");
  ASSERT_FALSE(headers);
  EXPECT_EQ(headers.error().Message(), "zibapi: make nonce: unexpected EOF");

  // A source that fails outright keeps its own message behind the same prefix.
  signer->Rand = [](std::span<char>) -> base::Result<size_t> {
    return base::Fail(base::Error::New("entropy gone"));
  };
  EXPECT_EQ(signer->Headers("GET", "/", "").error().Message(), "zibapi: make nonce: entropy gone");
}

TEST(Signer, AbsentOrForeignKeyIsRefused) {
  Signer signer;
  EXPECT_TRUE(base::Is(signer.Headers("GET", "/", "").error(), ErrInvalidDeviceKey()));
  // A well-formed key on another curve gets the same error as no key, so having a key is not
  // enough.
  signer.Key = DeviceKey::Adopt(EVP_EC_gen("P-384"));
  EXPECT_TRUE(base::Is(signer.Headers("GET", "/", "").error(), ErrInvalidDeviceKey()));
}

TEST(Signer, TextFormHidesTheKey) {
  std::shared_ptr<Signer> signer = newSigner();
  signer->DeviceID = "dev-3";
  signer->Access = std::make_shared<const AccessToken>(AccessToken{"id", "TOPSECRET"});
  EXPECT_EQ(fmt::format("{}", *signer), "Signer(device=dev-3, key=<redacted>)");
  EXPECT_EQ(SignerText(nullptr), "Signer(<nil>)");
}

TEST(Signer, LanguageHeaderFollowsTheSource) {
  base::HttpHeaders headers;
  detail::setUnsignedHeaders(headers, "");
  EXPECT_TRUE(headers.IsEmpty());
  // A source that returns empty text acts like no source: no language header is set.
  SetLanguageSource([] { return std::string(); });
  detail::setUnsignedHeaders(headers, "");
  EXPECT_TRUE(headers.IsEmpty());
  SetLanguageSource([] { return std::string("zh-Hans"); });
  detail::setUnsignedHeaders(headers, "text/event-stream");
  EXPECT_EQ(headers.Get("X-Zib-Lang"), "zh-Hans");
  EXPECT_EQ(headers.Get("Accept"), "text/event-stream");
  // Clears the process-wide source so that tests running later do not inherit zh-Hans.
  SetLanguageSource(nullptr);
}

// The signature checked by an independent implementation: the openssl command
// line, given the public key as PEM, the signing string and the DER signature.
TEST(Signer, OpensslCommandLineVerifiesTheSignature) {
  base::Result<std::string> openssl = base::LookPath("openssl");
  ASSERT_TRUE(openssl) << "the openssl command line is a test dependency";
  std::shared_ptr<Signer> signer = newSigner();
  const std::string body = R"({"text":"hi"})";
  base::HttpHeaders headers = *signer->Headers("POST", "/api/chat?x=1", body);
  const std::string text = signedText(headers, "POST", "/api/chat?x=1", BodySHA256(body));

  base::Result<std::string> dir = base::MkdirTemp("", "zibapi-verify-*");
  ASSERT_TRUE(dir);
  BIO* pem = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_write_bio_PUBKEY(pem, signer->Key.get()), 1);
  char* pemData = nullptr;
  // pemData points into memory owned by the BIO, so the key file must be written before BIO_free.
  const long pemSize = BIO_get_mem_data(pem, &pemData);
  const std::string keyPath = base::filepath::Join({*dir, "device.pem"});
  const std::string textPath = base::filepath::Join({*dir, "signed.txt"});
  const std::string sigPath = base::filepath::Join({*dir, "signature.der"});
  ASSERT_TRUE(
      base::WriteFile(keyPath, std::string_view(pemData, static_cast<size_t>(pemSize)), 0600));
  BIO_free(pem);
  ASSERT_TRUE(base::WriteFile(textPath, text, 0600));
  // The header carries base64, but openssl expects the raw DER bytes, so the signature is decoded
  // before it is written.
  ASSERT_TRUE(base::WriteFile(
      sigPath, *base::base64::Decode(headers.Get("X-Zib-Signature"), base::base64::kStd), 0600));

  // Reads the files afresh on each call, so the second run sees the altered text.
  auto verify = [&] {
    base::Command command{
        .Path = *openssl,
        .Args = {"dgst", "-sha256", "-verify", keyPath, "-signature", sigPath, textPath}};
    command.Stdout = base::Output::Capture();
    // With both streams merged, the exact match on the output below also requires that openssl
    // printed no warnings.
    command.Stderr = base::Output::SameAsStdout();
    return base::Run(base::Background(), std::move(command));
  };
  base::Result<base::ProcessResult> good = verify();
  ASSERT_TRUE(good);
  EXPECT_TRUE(good->Status.Success()) << good->Stdout;
  EXPECT_EQ(good->Stdout, "Verified OK\n");

  ASSERT_TRUE(base::WriteFile(textPath, text + "x", 0600));
  base::Result<base::ProcessResult> bad = verify();
  // A rejected signature is still a completed run: the result holds a value, and the refusal shows
  // only in the exit status.
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->Status.Success());
  ASSERT_TRUE(base::RemoveAll(*dir));
}

}  // namespace
}  // namespace kuvo::zibapi
