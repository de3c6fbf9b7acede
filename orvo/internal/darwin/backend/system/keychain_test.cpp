// The keychain secrets service over the stand-in's Security framework.

#include "orvo/internal/darwin/backend/system/keychain.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "standin/darwin/security.h"

namespace orvo::darwin::backend {
namespace {

using standin::darwin::KeychainOperation;

class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::darwin::ResetKeychain(); }
  void TearDown() override { standin::darwin::ResetKeychain(); }
  platform::Secrets& keychain() { return *testing::theBackend().Secrets(); }
};

TEST_F(KeychainTest, ItemsAreWrittenReadAndDeletedByServiceAndKey) {
  ASSERT_TRUE(keychain().SetSecret("ai.kuvo", "credentials", {1, 2}).has_value());
  // The first write found nothing to update and added the item; this one takes the update path and
  // must not create a second item.
  ASSERT_TRUE(keychain().SetSecret("ai.kuvo", "credentials", {3}).has_value());
  ASSERT_TRUE(keychain().SetSecret("ai.kuvo", "cloud", {}).has_value());
  // The value {3} has replaced {1, 2}, the label still equals the service name, and the empty
  // secret exists as an item of its own.
  EXPECT_EQ(standin::darwin::KeychainItems(),
            (std::vector<standin::darwin::KeychainItem>{{"ai.kuvo", "credentials", "ai.kuvo", {3}},
                                                        {"ai.kuvo", "cloud", "ai.kuvo", {}}}));
  EXPECT_EQ(keychain().Secret("ai.kuvo", "credentials").value(), platform::Bytes{3});
  base::Result<platform::Bytes> empty = keychain().Secret("ai.kuvo", "cloud");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  EXPECT_TRUE(keychain().DeleteSecret("ai.kuvo", "credentials").has_value());
  // The second delete meets a missing item, which still counts as success, while the read below
  // reports it.
  EXPECT_TRUE(keychain().DeleteSecret("ai.kuvo", "credentials").has_value());
  base::Result<platform::Bytes> gone = keychain().Secret("ai.kuvo", "credentials");
  ASSERT_FALSE(gone.has_value());
  EXPECT_TRUE(gone.error().SameAs(platform::ErrSecretNotFound()));
}

TEST_F(KeychainTest, RefusalsNameTheOperationTheSystemsMessageAndTheStatus) {
  struct Case {
    KeychainOperation refused;
    int status;
    std::string message;
  };
  // The -1 row has no system message and falls back to "unknown error". The Add row relies on an
  // empty keychain: the update answers "not found", which sends SetSecret on to the add. In the
  // Update row, -128 is not "not found", so no add follows.
  const Case cases[] = {
      {KeychainOperation::CopyMatching, -25308,
       "keychain: read: User interaction is not allowed. (OSStatus -25308)"},
      {KeychainOperation::CopyMatching, -1, "keychain: read: unknown error (OSStatus -1)"},
      {KeychainOperation::Update, -128,
       "keychain: update: User canceled the operation. (OSStatus -128)"},
      {KeychainOperation::Add, -25308,
       "keychain: add: User interaction is not allowed. (OSStatus -25308)"},
      {KeychainOperation::Delete, -25293,
       "keychain: delete: The user name or passphrase you entered is not correct. (OSStatus "
       "-25293)"},
  };
  for (const Case& c : cases) {
    standin::darwin::ResetKeychain();
    standin::darwin::SetKeychainStatus(c.refused, c.status);
    base::Error err;
    switch (c.refused) {
      case KeychainOperation::CopyMatching:
        err = keychain().Secret("svc", "k").error();
        break;
      case KeychainOperation::Update:
      case KeychainOperation::Add:
        err = keychain().SetSecret("svc", "k", {1}).error();
        break;
      case KeychainOperation::Delete:
        err = keychain().DeleteSecret("svc", "k").error();
        break;
    }
    EXPECT_EQ(err.Message(), c.message);
    // A refused write must leave no item behind.
    EXPECT_TRUE(standin::darwin::KeychainItems().empty()) << c.message;
  }
}

}  // namespace
}  // namespace orvo::darwin::backend
