// Tests of the secrets module over the test backend's keychain.

#include "orvo/system/secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

// Every case breaks exactly one limit, except the fourth, which breaks two to show which error is
// reported.
TEST(Secrets, BadNamesAndSizesFailBeforeTheStoreIsTouched) {
  // One byte past kMaxSecretNameSize (256), so the shortest key that is too long.
  const std::string longKey(257, 'k');
  struct Case {
    std::string service;
    std::string key;
    std::size_t size;
    std::string message;
  };
  // The fourth case pairs a 300-byte service with an empty key and expects the key's message,
  // which fixes the order of the checks. The third needs the explicit length 3, or the string
  // would end at its NUL and be the valid name "a".
  const Case cases[] = {
      {"svc", "", 1, "orvo: empty secret key"},
      {"svc", longKey, 1, "orvo: secret key has 257 bytes, more than 256"},
      {std::string("a\0b", 3), "k", 1, "orvo: secret service \"a\\x00b\" contains NUL"},
      {std::string(300, 's'), "", 1, "orvo: empty secret key"},
      {"svc", "k", 2561, "orvo: secret \"k\" has 2561 bytes, more than MaxSecretSize (2560)"},
  };
  FrameworkApp t;
  t.runWith([&] {
    for (const Case& c : cases) {
      base::Result<void> set =
          SecretsModule(t.app()).Service(c.service).Set(c.key, SecretBytes(c.size, 1));
      ASSERT_FALSE(set.has_value()) << c.message;
      EXPECT_EQ(set.error().Message(), c.message);
    }
    base::Result<SecretBytes> got = SecretsModule(t.app(), "svc").Get(longKey);
    EXPECT_EQ(got.error().Message(), "orvo: secret key has 257 bytes, more than 256");
    EXPECT_FALSE(SecretsModule(t.app(), "svc").Delete("").has_value());
  });
  // Covers the refused Set, Get and Delete calls together.
  EXPECT_EQ(t.backend().secrets().calls, 0);
}

TEST(Secrets, StoresOffTheMainThreadUnderTheApplicationsIdentifier) {
  FrameworkApp t;
  base::Result<void> full;
  base::Result<SecretBytes> missing;
  base::Result<void> deleteMissing;
  base::Result<SecretBytes> back;
  t.runWith([&] {
    // The empty name replaces "other" and stands for the application's identifier, under which the
    // item is looked up below.
    SecretsModule store = SecretsModule(t.app(), "other").Service("");
    // Exactly 2560 bytes must still fit; the test above refuses 2561.
    full = store.Set("credentials", SecretBytes(MaxSecretSize, 7));
    back = store.Get("credentials");
    missing = store.Get("never");
    deleteMissing = store.Delete("never");
  });
  EXPECT_TRUE(full.has_value());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, SecretBytes(MaxSecretSize, 7));
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().SameAs(ErrSecretNotFound()));
  EXPECT_TRUE(deleteMissing.has_value());
  platform::testbackend::TestSecrets& secrets = t.backend().secrets();
  EXPECT_EQ(secrets.items.count({t.app().appID(), "credentials"}), 1U);
  // One Set, two Gets and one Delete: the calls for a missing key reach the store as well.
  EXPECT_EQ(secrets.calls, 4);
  EXPECT_EQ(secrets.callsOnMain, 0);
}

TEST(Secrets, OtherStoreFailuresAreWrappedAndNotFoundIsNot) {
  FrameworkApp t;
  const base::Error locked = base::Error::New("keychain: read: locked (OSStatus -25308)");
  t.backend().secrets().failure = locked;
  base::Result<SecretBytes> got = SecretsModule(t.app(), "svc").Get("k");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(), "orvo: secrets: keychain: read: locked (OSStatus -25308)");
  // Is finds the cause inside the wrapping error, while SameAs below accepts only the error
  // itself.
  EXPECT_TRUE(base::Is(got.error(), locked));
  // Delete hands on ErrSecretNotFound when the store reports it, so the success for a missing key
  // in the test above is the store's own answer, not a translation by the module.
  t.backend().secrets().failure = ErrSecretNotFound();
  EXPECT_TRUE(SecretsModule(t.app(), "svc").Delete("k").error().SameAs(ErrSecretNotFound()));
}

}  // namespace
}  // namespace orvo
