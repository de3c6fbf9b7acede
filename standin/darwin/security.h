#pragma once

// The Security framework's keychain as far as the program uses it: generic
// password items, found by service and account, each with a label and its
// data, behind SecItemAdd, SecItemCopyMatching, SecItemUpdate, SecItemDelete
// and SecCopyErrorMessageString, with the statuses macOS answers (-25300 for
// a missing item, -25299 for a duplicate, -50 for a malformed query).
//
// SecTaskCreateFromSelf and SecTaskCopyValueForEntitlement answer the
// entitlements a test gives this process (SetEntitlement); it has none at
// first.
//
// Items live in memory, or in a private file (mode 0600) that a test names,
// so that a test can check that they survive a restart; a change the file
// cannot take is undone and answered -36, an I/O error. A test can also make
// one operation answer a chosen status, as a locked keychain or a denied
// prompt would, and read the items as they are kept.
//
//   standin::darwin::SetKeychainStatus(KeychainOperation::CopyMatching, -25308);
//
// Thread contract: thread-safe, like the system's keychain.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "standin/darwin/types.h"

namespace standin::darwin {

inline constexpr std::string_view kSecurityPath =
    "/System/Library/Frameworks/Security.framework/Security";

// The keys and values of keychain queries, by their exported names; each is a
// string constant of the Security framework.
inline constexpr std::string_view kSecurityConstants[] = {
    "kSecClass",        "kSecClassGenericPassword",
    "kSecAttrService",  "kSecAttrAccount",
    "kSecAttrLabel",    "kSecValueData",
    "kSecReturnData",   "kSecMatchLimit",
    "kSecMatchLimitOne"};

struct KeychainItem {
  std::string service;
  std::string account;
  std::string label;
  std::vector<std::uint8_t> data;
  bool operator==(const KeychainItem&) const = default;
};

// The items in the order they were added.
std::vector<KeychainItem> KeychainItems();

// Forgets every item and every status set, and keeps items in memory again.
void ResetKeychain();

// From now on keeps the items in the file at path (mode 0600), starting from
// what the file holds; a missing file is an empty keychain. Fails for a file
// that is not a keychain file.
[[nodiscard]] base::Result<void> UseKeychainFile(const std::string& path);

enum class KeychainOperation : std::uint8_t { Add, CopyMatching, Update, Delete };

// Makes every later call of the operation answer status without doing its
// work; nullopt lets it work again.
void SetKeychainStatus(KeychainOperation operation, std::optional<OSStatus> status);

// The value of an entitlement of this process as SecTaskCopyValueForEntitlement
// reads it: a boolean, or nullopt for an entitlement it does not have (the
// default for every name).
void SetEntitlement(std::string_view name, std::optional<bool> value);

namespace abi {
// This process's task (+1).
Id SecTaskCreateFromSelf(Id allocator);
// The entitlement's value (+1), or nil when the process does not have it.
Id SecTaskCopyValueForEntitlement(Id task, Id name, Id* error);
OSStatus SecItemAdd(Id attributes, Id* result);
// With kSecReturnData true, *result gets the item's data (+1).
OSStatus SecItemCopyMatching(Id query, Id* result);
OSStatus SecItemUpdate(Id query, Id attributes);
OSStatus SecItemDelete(Id query);
// The system's message for status (+1), or nil for a status it has none for.
Id SecCopyErrorMessageString(OSStatus status, void* reserved);
// The address of the word holding kCFBooleanTrue.
void* BooleanTrueCell();
}  // namespace abi

}  // namespace standin::darwin
