/*
 * Stores, reads and deletes secrets through the Security framework's SecItem functions, looked up
 * by name at run time. The first operation fills one shared table of functions and constants
 * through api(), and later operations reuse it unchanged. A failed load is kept in the table as an
 * error, so each operation checks that error before it touches a function pointer. Every request
 * starts from a query dictionary built from service and key, and each result code passes through
 * status(), which turns it into an error or into none.
 */
#include "orvo/internal/darwin/backend/system/keychain.h"

#include <fmt/format.h>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

using OSStatus = std::int32_t;

constexpr std::string_view kSecurityFrameworkPath =
    "/System/Library/Frameworks/Security.framework/Security";
constexpr std::string_view kKeychainCFPath =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr OSStatus kSecItemNotFound = -25300;
constexpr OSStatus kSecDuplicateItem = -25299;

// Written only while api() builds it, then read through a const reference, so concurrent callers
// need no lock. When err is set, the pointers and constants below are still null and must not be
// used.
struct keychainAPI {
  base::Error err;
  OSStatus (*add)(Id attributes, Id* result) = nullptr;
  OSStatus (*copy)(Id query, Id* result) = nullptr;
  OSStatus (*update)(Id query, Id attributes) = nullptr;
  OSStatus (*remove)(Id query) = nullptr;
  Id (*message)(OSStatus status, void* reserved) = nullptr;
  void (*release)(Id object) = nullptr;
  // Empty when the framework lacks one.
  Id secClass = 0;
  Id genericPassword = 0;
  Id service = 0;
  Id account = 0;
  Id label = 0;
  Id valueData = 0;
  Id returnData = 0;
  Id matchLimit = 0;
  Id matchLimitOne = 0;
  Id cfTrue = 0;

  // A new mutable dictionary naming the generic password of (service, key).
  Id query(const std::string& serviceName, const std::string& key) const {
    // The dictionary comes back autoreleased, so callers build it inside withPool and never
    // release it. Each setObject:forKey: call takes the value first and the key second.
    Id q = send(classNamed("NSMutableDictionary"), "dictionary");
    send(q, "setObject:forKey:", genericPassword, secClass);
    send(q, "setObject:forKey:", nsString(serviceName), service);
    send(q, "setObject:forKey:", nsString(key), account);
    return q;
  }

  // Maps a result code to an error: 0 gives an empty error, a missing item gives the shared
  // not-found error that callers can test for, and anything else becomes text. For example,
  // ("read", -1) with no system message gives "keychain: read: unknown error (OSStatus -1)".
  base::Error status(std::string_view operation, OSStatus code) const {
    if (code == kSecItemNotFound) return platform::ErrSecretNotFound();
    if (code == 0) return {};
    std::string text;
    // A Copy function hands its string over to the caller, so it is released here once its text
    // has been taken.
    if (Id m = message(code, nullptr); m != 0) {
      text = goString(m);
      release(m);
    }
    if (text.empty()) text = "unknown error";
    return base::Errorf("keychain: {}: {} (OSStatus {})", operation, text, code);
  }
};

const keychainAPI& api() {
  // A function-local static is initialised once even when several threads arrive together; the
  // others wait for the lambda. The table is never freed, and a load failure also stays for the
  // life of the process.
  static const keychainAPI* loaded = [] {
    load();
    auto* k = new keychainAPI();
    base::Result<void*> security = darwin::detail::openLibrary(kSecurityFrameworkPath);
    if (!security) {
      k->err = base::Error::Wrapping(
          fmt::format("cannot load the Security framework: {}", security.error().Message()),
          security.error());
      return k;
    }
    bindSymbol(k->add, *security, "SecItemAdd");
    bindSymbol(k->copy, *security, "SecItemCopyMatching");
    bindSymbol(k->update, *security, "SecItemUpdate");
    bindSymbol(k->remove, *security, "SecItemDelete");
    bindSymbol(k->message, *security, "SecCopyErrorMessageString");
    void* cf = mustDlopen(kKeychainCFPath);
    bindSymbol(k->release, cf, "CFRelease");
    k->secClass = constString(*security, "kSecClass");
    k->genericPassword = constString(*security, "kSecClassGenericPassword");
    k->service = constString(*security, "kSecAttrService");
    k->account = constString(*security, "kSecAttrAccount");
    k->label = constString(*security, "kSecAttrLabel");
    k->valueData = constString(*security, "kSecValueData");
    k->returnData = constString(*security, "kSecReturnData");
    k->matchLimit = constString(*security, "kSecMatchLimit");
    k->matchLimitOne = constString(*security, "kSecMatchLimitOne");
    k->cfTrue = constString(cf, "kCFBooleanTrue");
    return k;
  }();
  return *loaded;
}

// Used for the update's attributes, which hold only the data. An update therefore leaves the
// item's label as it was.
Id keychainDictionary(Id value, Id key) {
  Id d = send(classNamed("NSMutableDictionary"), "dictionary");
  send(d, "setObject:forKey:", value, key);
  return d;
}

}  // namespace

base::Result<void> secrets::SetSecret(const std::string& service, const std::string& name,
                                      const platform::Bytes& value) {
  const keychainAPI& k = api();
  if (k.err) return base::Fail(k.err);
  base::Error err = withPool([&]() -> base::Error {
    Id data = nsData(value);
    Id attributes = keychainDictionary(data, k.valueData);
    // Updating comes first, so overwriting an existing item takes a single call. Only "not found"
    // goes on to the add; success or any other refusal ends here.
    OSStatus updated = k.update(k.query(service, name), attributes);
    if (updated != kSecItemNotFound) return k.status("update", updated);
    // The add needs a full item rather than a search, so data and label join the class, service
    // and account in a fresh dictionary.
    Id item = k.query(service, name);
    send(item, "setObject:forKey:", data, k.valueData);
    send(item, "setObject:forKey:", nsString(service), k.label);
    OSStatus added = k.add(item, nullptr);
    // Someone added the item between the update and the add.
    if (added == kSecDuplicateItem)
      return k.status("update", k.update(k.query(service, name), attributes));
    return k.status("add", added);
  });
  if (err) return base::Fail(err);
  return base::Ok();
}

base::Result<platform::Bytes> secrets::Secret(const std::string& service, const std::string& name) {
  const keychainAPI& k = api();
  if (k.err) return base::Fail(k.err);
  return withPool([&]() -> base::Result<platform::Bytes> {
    Id q = k.query(service, name);
    // Asks for the stored bytes themselves, and for a single match, so that the result is one data
    // object and not a list.
    send(q, "setObject:forKey:", k.cfTrue, k.returnData);
    send(q, "setObject:forKey:", k.matchLimitOne, k.matchLimit);
    Id result = 0;
    if (base::Error err = k.status("read", k.copy(q, &result))) return base::Fail(err);
    if (result == 0) return base::Fail(base::Error::New("keychain: read: no data"));
    std::optional<platform::Bytes> bytes = goBytes(result);
    // The copy call passes ownership of result to this code, so it is released after its bytes
    // have been read.
    k.release(result);
    // A stored item for which goBytes gives nothing reads as empty bytes, not as an error.
    return bytes.value_or(platform::Bytes{});
  });
}

base::Result<void> secrets::DeleteSecret(const std::string& service, const std::string& name) {
  const keychainAPI& k = api();
  if (k.err) return base::Fail(k.err);
  base::Error err = withPool([&] { return k.status("delete", k.remove(k.query(service, name))); });
  // Deleting a key that is not there counts as done, so a repeated delete succeeds.
  if (err && !base::Is(err, platform::ErrSecretNotFound())) return base::Fail(err);
  return base::Ok();
}

platform::Secrets* Backend::Secrets() {
  // The service holds no state of its own, so one never-freed instance serves all callers.
  static auto* service = new secrets();
  return service;
}

}  // namespace orvo::darwin::backend
