/*
 * Checks Verify against published Ed25519 vectors and then with a generated key pair, and
 * ParsePublicKey against a table of texts. Each vector must verify as given and fail once the
 * signature or the message is changed, which shows that the result depends on both.
 */
#include "orvo/internal/update/signature.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "orvo/internal/update/archive_test_support.h"

namespace orvo::update {
namespace {

// Two digits make one byte, so af82 gives 2 bytes; empty text gives an empty string, which the
// first vector needs for its message.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string b64(std::string_view bytes) { return base::base64::Encode(bytes, base::base64::kStd); }

TEST(Signature, VerifiesTheStandardTestVectors) {
  struct Vector {
    const char* publicKey;
    const char* message;
    const char* signature;
  };
  // RFC 8032, section 7.1, tests 1 to 3.
  const Vector vectors[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf"
       "9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f"
       "11d8c387b2eaeb4302aeeb00d291612bb0c00"},
      {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984"
       "dc6594a7c15e9716ed28dc027beceea1ec40a"},
  };
  for (const Vector& v : vectors) {
    std::string key = unhex(v.publicKey);
    std::string message = unhex(v.message);
    std::string signature = unhex(v.signature);
    EXPECT_TRUE(Verify(key, message, b64(signature))) << v.publicKey;
    std::string flipped = signature;
    // One flipped bit keeps the length at 64 and the base64 valid, so the refusal has to come from
    // the Ed25519 check itself.
    flipped[5] ^= 1;
    base::Result<void> bad = Verify(key, message, b64(flipped));
    ASSERT_FALSE(bad);
    EXPECT_TRUE(base::Is(bad.error(), ErrNotSigned()));
    EXPECT_FALSE(Verify(key, message + "x", b64(signature)));
  }
  // Text that does not decode ends in the same error as a wrong signature.
  base::Result<void> garbled = Verify(unhex(vectors[0].publicKey), "", "not base64!");
  ASSERT_FALSE(garbled);
  EXPECT_EQ(garbled.error().Message(), "the update is not signed with the app's key");
}

TEST(Signature, IsOverTheDigestNotTheFile) {
  testing::KeyPair key = testing::NewKeyPair();
  std::string file = "the archive's bytes";
  EXPECT_TRUE(Verify(key.publicKey, Sha256Of(file), testing::SignFile(key, file)));
  // A signature over the file's own bytes, instead of their digest, must not pass.
  EXPECT_FALSE(Verify(key.publicKey, Sha256Of(file), testing::Sign(key, file)));
}

TEST(Signature, ParsesPublicKeyText) {
  std::string key(32, '\x07');
  struct Case {
    std::string text;
    bool ok;
  };
  // In padded base64, 31, 32 and 33 bytes all take 44 characters, so the length has to be checked
  // after decoding. The case with * has a character outside the alphabet.
  const Case cases[] = {
      {b64(key), true},
      {"  " + b64(key) + " \n", true},
      {b64(key) + "\n", true},
      {b64(std::string(31, 'k')), false},
      {b64(std::string(33, 'k')), false},
      {"*" + b64(key).substr(1), false},
      {"", false},
  };
  for (const Case& c : cases) {
    base::Result<std::string> parsed = ParsePublicKey(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    if (parsed) {
      EXPECT_EQ(*parsed, key);
    } else {
      EXPECT_EQ(parsed.error().Message(), "invalid update public key");
    }
  }
}

}  // namespace
}  // namespace orvo::update
