/*
 * Exercises the device key with fresh P-256 keys, a fixed digest example, and keys that must be
 * refused. Generated keys differ on every run, so those tests compare forms with each other or
 * check their shape instead of expecting fixed text. Refusals are checked by message, by
 * ErrInvalidDeviceKey, or by both.
 */
#include "apps/mac/internal/zibapi/identity/device_key.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <regex>

#include "apps/mac/internal/zibapi/errors.h"
#include "base/random.h"

namespace kuvo::zibapi {
namespace {

DeviceKey keyOnCurve(const char* curve) { return DeviceKey::Adopt(EVP_EC_gen(curve)); }

// Encodes any kind of key, which MarshalPrivateKey cannot do because it refuses everything but
// P-256. The key stays the caller's to free.
std::string pkcs8Of(EVP_PKEY* key) {
  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
  unsigned char* der = nullptr;
  const int length = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
  std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  PKCS8_PRIV_KEY_INFO_free(info);
  return bytes;
}

TEST(DeviceKey, MarshalThenParseGivesTheSameKey) {
  base::Result<DeviceKey> key = GenerateKey();
  ASSERT_TRUE(key);
  base::Result<std::string> der = MarshalPrivateKey(*key);
  ASSERT_TRUE(der);
  base::Result<DeviceKey> back = ParsePrivateKey(*der);
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(*PublicKeyX963(*back), *PublicKeyX963(*key));
  EXPECT_EQ(*Fingerprint(*back), *Fingerprint(*key));
  // Encoding the parsed key again must reproduce the stored bytes exactly.
  EXPECT_EQ(*MarshalPrivateKey(*back), *der);
}

TEST(DeviceKey, PublicFormsHaveTheirShapes) {
  base::Result<DeviceKey> key = GenerateKey();
  ASSERT_TRUE(key);
  const std::string point = *PublicKeyX963(*key);
  ASSERT_EQ(point.size(), 65u);
  EXPECT_EQ(point[0], '\x04');
  // 65 bytes make 22 groups of three, the last one padded, and 22 times 4 is 88 characters.
  EXPECT_EQ(PublicKeyBase64(*key)->size(), 88u);
  const std::string fingerprint = *Fingerprint(*key);
  EXPECT_TRUE(std::regex_match(fingerprint, std::regex("[0-9A-F]{4}(-[0-9A-F]{4}){4}")))
      << fingerprint;
  EXPECT_EQ(FingerprintBytes(point), fingerprint);
}

TEST(DeviceKey, FingerprintOfKnownBytes) {
  // SHA-256("abc") begins ba7816bf8f01cfea414140de5dae2223.
  EXPECT_EQ(FingerprintBytes("abc"), "BA78-16BF-8F01-CFEA-4141");
}

TEST(DeviceKey, OtherCurvesAndAbsentKeysAreRefused) {
  const DeviceKey p384 = keyOnCurve("P-384");
  // Without this check, a failed key generation would give an absent key, and the loop would test
  // absence twice and the curve never.
  ASSERT_FALSE(p384.IsAbsent());
  for (const DeviceKey& key : {p384, DeviceKey()}) {
    base::Result<std::string> der = MarshalPrivateKey(key);
    ASSERT_FALSE(der);
    // No cause follows the message, because the curve check refuses the key before any encoding is
    // tried.
    EXPECT_EQ(der.error().Message(), "zibapi: invalid device key");
    EXPECT_TRUE(base::Is(PublicKeyX963(key).error(), ErrInvalidDeviceKey()));
    EXPECT_TRUE(base::Is(Fingerprint(key).error(), ErrInvalidDeviceKey()));
  }
}

TEST(DeviceKey, ParseRefusesOtherKeysAndNoise) {
  EVP_PKEY* rsa = EVP_RSA_gen(1024);
  ASSERT_NE(rsa, nullptr);
  const std::string rsaDer = pkcs8Of(rsa);
  EVP_PKEY_free(rsa);
  EVP_PKEY* p384 = EVP_EC_gen("P-384");
  const std::string p384Der = pkcs8Of(p384);
  EVP_PKEY_free(p384);

  // The RSA and P-384 inputs are well-formed PKCS#8, so they pass the decoding step and are
  // refused for their kind. The random and empty inputs fail at decoding, which gives the other
  // message.
  struct Case {
    std::string der;
    std::string text;
  } cases[] = {
      {rsaDer, "zibapi: invalid device key: not a P-256 key"},
      {p384Der, "zibapi: invalid device key: not a P-256 key"},
      {*base::RandomBytes(121), "zibapi: invalid device key: not a PKCS#8 private key"},
      {"", "zibapi: invalid device key: not a PKCS#8 private key"},
  };
  for (const Case& c : cases) {
    base::Result<DeviceKey> key = ParsePrivateKey(c.der);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().Message(), c.text);
    // The added detail must not hide the base error from callers that test for it.
    EXPECT_TRUE(base::Is(key.error(), ErrInvalidDeviceKey()));
  }
}

}  // namespace
}  // namespace kuvo::zibapi
