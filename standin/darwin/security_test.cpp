/*
 * Drives the keychain calls with real query dictionaries and checks their statuses, the file
 * behind them and the undoing of changes that cannot be saved. The keychain is one object for the
 * whole process, so the fixture resets it around each test. Helpers hand the objects they make to
 * the autorelease pool, so a test opens a ScopedPool before building its first query; what a call
 * returns at +1 the test releases itself.
 */
#include "standin/darwin/security.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "base/filepath.h"
#include "base/files.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/object.h"
#include "standin/darwin/test_support.h"

namespace standin::darwin {
namespace {

using testing::ScopedPool;

// The object, owned by the current pool.
Id pooled(Id object) {
  Autorelease(object);
  return object;
}

class SecurityTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetKeychain(); }
  void TearDown() override { ResetKeychain(); }

  // A generic-password query, with the extra entries given.
  static Id query(std::string_view account, std::vector<std::pair<Id, Id>> extra = {}) {
    std::vector<std::pair<Id, Id>> entries = {
        {ConstantString("kSecClass"), ConstantString("kSecClassGenericPassword")},
        {ConstantString("kSecAttrService"), pooled(NewString("ai.kuvo"))},
        {ConstantString("kSecAttrAccount"), pooled(NewString(account))}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return pooled(NewDictionary(entries));
  }
  // The length comes from the view, so a zero byte inside the data is kept.
  static std::pair<Id, Id> value(std::string_view bytes) {
    return {ConstantString("kSecValueData"),
            pooled(NewData({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))};
  }
};

TEST_F(SecurityTest, ItemsAnswerTheSystemsStatuses) {
  ScopedPool pool;
  EXPECT_EQ(abi::SecItemAdd(query("a", {value("one")}), nullptr), 0);
  EXPECT_EQ(abi::SecItemAdd(query("a", {value("two")}), nullptr), -25299);
  EXPECT_EQ(abi::SecItemUpdate(query("missing"), pooled(NewDictionary(std::vector{value("x")}))),
            -25300);
  EXPECT_EQ(abi::SecItemDelete(query("missing")), -25300);
  // Data alone names no class, service or account, so the query is malformed rather than
  // unmatched.
  EXPECT_EQ(abi::SecItemAdd(pooled(NewDictionary(std::vector{value("x")})), nullptr), -50);
  Id data = 0;
  std::pair<Id, Id> returnData = {ConstantString("kSecReturnData"), pooled(NewBool(true))};
  ASSERT_EQ(abi::SecItemCopyMatching(query("a", {returnData}), &data), 0);
  EXPECT_EQ(ObjectAs<DataObject>(data).Bytes(), (std::vector<std::uint8_t>{'o', 'n', 'e'}));
  Release(data);

  SetKeychainStatus(KeychainOperation::CopyMatching, -25308);
  // data still holds the released object's address here; the call must clear it even when a chosen
  // status answers.
  EXPECT_EQ(abi::SecItemCopyMatching(query("a", {returnData}), &data), -25308);
  EXPECT_EQ(data, 0U);
  Id message = abi::SecCopyErrorMessageString(-25308, nullptr);
  EXPECT_EQ(TextOf(message), "User interaction is not allowed.");
  Release(message);
  EXPECT_EQ(abi::SecCopyErrorMessageString(-1, nullptr), 0U);
}

TEST_F(SecurityTest, AFileKeepsItemsPrivatelyAcrossARestart) {
  ScopedPool pool;
  std::string dir = base::MkdirTemp("", "keychain-*").value();
  std::string path = base::filepath::Join({dir, "keychain"});
  ASSERT_TRUE(UseKeychainFile(path).has_value());
  // The account holds both separators of the file format, and the data a zero byte and 0xff; the
  // explicit length of 2 keeps std::string from stopping at the zero.
  ASSERT_EQ(
      abi::SecItemAdd(query("a b\n", {value(std::string("\0\xff", 2)),
                                      {ConstantString("kSecAttrLabel"), pooled(NewString("L"))}}),
                      nullptr),
      0);
  std::vector<KeychainItem> before = KeychainItems();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);

  // Stands for the restart: memory is emptied while the file stays, so the items seen next can
  // only come from the file.
  ResetKeychain();
  EXPECT_TRUE(KeychainItems().empty());
  ASSERT_TRUE(UseKeychainFile(path).has_value());
  EXPECT_EQ(KeychainItems(), before);
  EXPECT_EQ(KeychainItems().at(0).account, "a b\n");

  // This line has two fields where four are needed, so loading fails.
  ASSERT_TRUE(base::WriteFile(path, "not hex\n", 0600).has_value());
  EXPECT_FALSE(UseKeychainFile(path).has_value());
  (void)base::RemoveAll(dir);
}

TEST_F(SecurityTest, AChangeTheFileCannotKeepFailsAndIsUndone) {
  ScopedPool pool;
  std::string dir = base::MkdirTemp("", "keychain-*").value();
  std::string path = base::filepath::Join({dir, "keychain"});
  ASSERT_TRUE(UseKeychainFile(path).has_value());
  ASSERT_EQ(abi::SecItemAdd(query("a", {value("one")}), nullptr), 0);
  const std::vector<KeychainItem> kept = KeychainItems();
  // A folder where the file goes: no write can replace it.
  ASSERT_TRUE(base::Remove(path).has_value());
  ASSERT_TRUE(base::MkdirAll(path, 0700).has_value());

  // The calls run in this order while the array is filled. Update and delete must still find "a",
  // so an earlier change that was not undone would show up as a wrong status or in the list
  // compared below.
  const struct {
    const char* name;
    OSStatus status;
  } cases[] = {
      {"add", abi::SecItemAdd(query("b", {value("two")}), nullptr)},
      {"update", abi::SecItemUpdate(query("a"), pooled(NewDictionary(std::vector{value("x")})))},
      {"delete", abi::SecItemDelete(query("a"))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status, -36) << c.name;
  EXPECT_EQ(KeychainItems(), kept);
  Id message = abi::SecCopyErrorMessageString(-36, nullptr);
  EXPECT_EQ(TextOf(message), "I/O error.");
  Release(message);
  EXPECT_FALSE(base::PathExists(path + ".tmp"));
  (void)base::RemoveAll(dir);
}

}  // namespace
}  // namespace standin::darwin
