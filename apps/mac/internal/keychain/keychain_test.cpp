// The keychain stores over the framework's secrets module and the test
// backend's keychain.

#include <gtest/gtest.h>

#include <string>

#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/keychain/item.h"
#include "apps/mac/internal/keychain/store.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/filepath.h"
#include "base/files.h"
#include "orvo/app_test_support.h"

namespace kuvo::keychain {
namespace {

using orvo::testing::FrameworkApp;

// Each call makes a new private key, so a test keeps the value it saved in order to compare
// against it.
zibapi::Credentials sampleCredentials() {
  zibapi::Credentials creds;
  creds.URL = "http://127.0.0.1:7070";
  creds.DeviceID = "dev-1";
  creds.PrivateKey = *zibapi::MarshalPrivateKey(*zibapi::GenerateKey());
  return creds;
}

class KeychainStores : public ::testing::Test {
 protected:
  // Each call builds a new module over the same app. The tests also build a new Store or Item for
  // each step, so what they find again must have been kept by the backend and not by the object.
  orvo::SecretsModule secrets() { return orvo::SecretsModule(t.app()); }
  // A reference to the backend's own keychain, through which tests look at items, count calls and
  // set a failure.
  orvo::platform::testbackend::TestSecrets& kept() { return t.backend().secrets(); }

  FrameworkApp t;
};

TEST_F(KeychainStores, EmptyStoresAnswerNothingStoredAndDeleteNothing) {
  // The two types report absence differently: Store with an error, Item with an empty success.
  base::Result<zibapi::Credentials> creds = Store(secrets()).Load();
  ASSERT_FALSE(creds.has_value());
  EXPECT_TRUE(base::Is(creds.error(), zibapi::ErrNoCredentials()));
  EXPECT_EQ(creds.error().Message(), "zibapi: no stored credentials");
  base::Result<std::string> session = Item(secrets(), "cloud").Load();
  ASSERT_TRUE(session.has_value());
  EXPECT_TRUE(session->empty());
  EXPECT_TRUE(Store(secrets()).Delete().has_value());
  EXPECT_TRUE(Item(secrets(), "cloud").Delete().has_value());
}

TEST_F(KeychainStores, CredentialsAreTheCompactJsonUnderTheApplicationsIdentifier) {
  zibapi::Credentials creds = sampleCredentials();
  ASSERT_TRUE(Store(secrets()).Save(creds).has_value());
  base::Result<zibapi::Credentials> loaded = Store(secrets()).Load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  // Compares the encoded forms, which covers each field the encoding writes.
  EXPECT_EQ(zibapi::EncodeCredentials(*loaded).value(), zibapi::EncodeCredentials(creds).value());
  std::string json = zibapi::EncodeCredentials(creds).value();
  // Pins the identifier, the key and the exact bytes; a change to one of them would leave
  // credentials saved earlier out of reach.
  EXPECT_EQ(kept().items.at({t.app().appID(), "credentials"}),
            orvo::SecretBytes(json.begin(), json.end()));

  // An opening brace and an x do not parse as JSON, so decoding fails and Load gives its fixed
  // message.
  kept().items[{t.app().appID(), "credentials"}] = {'{', 'x'};
  EXPECT_EQ(Store(secrets()).Load().error().Message(),
            "keychain: stored credentials are unreadable");
  // Delete does not decode the item, so unreadable credentials can still be removed.
  ASSERT_TRUE(Store(secrets()).Delete().has_value());
  EXPECT_TRUE(kept().items.empty());
}

TEST_F(KeychainStores, ASessionLongerThanTheKeychainKeepsIsRefusedBeforeItIsAsked) {
  // The two sizes sit on either side of the limit: 2560 bytes are kept, 2561 refused.
  const std::string full(orvo::MaxSecretSize, 's');
  const std::string over(orvo::MaxSecretSize + 1, 's');
  base::Result<void> refused = Item(secrets(), "cloud").Save(over);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Message(),
            "keychain: cloud is 2561 bytes, more than the keychain keeps (2560)");
  // No call has reached the keychain yet, so the refusal came from the size check alone.
  EXPECT_EQ(kept().calls, 0);
  ASSERT_TRUE(Item(secrets(), "cloud").Save(full).has_value());
  EXPECT_EQ(Item(secrets(), "cloud").Load().value(), full);

  // The file store takes the same 2561 bytes, so the limit belongs to the keychain item only.
  std::string dir = base::MkdirTemp("", "keychain-session-*").value();
  credfile::Blob file(base::filepath::Join({dir, "cloud.json"}));
  EXPECT_TRUE(file.Save(over).has_value());
  EXPECT_EQ(file.Load().value(), over);
  (void)base::RemoveAll(dir);
}

TEST_F(KeychainStores, KeychainFailuresNameWhatWasDone) {
  // The failure stays set for all the calls below. Its text says "read" even for saves and
  // deletes, so the operation and item named at the front of each expected message come from Store
  // and Item.
  kept().failure = base::Error::New("keychain: read: locked (OSStatus -25308)");
  const std::string cause = "orvo: secrets: keychain: read: locked (OSStatus -25308)";
  EXPECT_EQ(Store(secrets()).Load().error().Message(), "keychain: read credentials: " + cause);
  EXPECT_EQ(Store(secrets()).Save(sampleCredentials()).error().Message(),
            "keychain: save credentials: " + cause);
  EXPECT_EQ(Store(secrets()).Delete().error().Message(), "keychain: delete credentials: " + cause);
  EXPECT_EQ(Item(secrets(), "cloud").Load().error().Message(), "keychain: read cloud: " + cause);
  EXPECT_EQ(Item(secrets(), "cloud").Save("x").error().Message(), "keychain: save cloud: " + cause);
  EXPECT_EQ(Item(secrets(), "cloud").Delete().error().Message(),
            "keychain: delete cloud: " + cause);
}

}  // namespace
}  // namespace kuvo::keychain
