/*
 * Serves add, copy, update and delete calls on generic password items from one process-wide store,
 * and entitlement look-ups from another, each behind its own mutex. A keychain call locks, answers
 * a status chosen for its operation if there is one, turns the dictionary into a service and
 * account, and only then looks for the item. The calls that change items copy the list first, edit
 * it in place and end in keep, which writes the file or puts the copy back. encode and decode are
 * the two directions of the file format, so they must change together.
 */
#include "standin/darwin/security.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <span>

#include "base/ascii.h"
#include "base/atomic_write.h"
#include "base/files.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/object.h"

namespace standin::darwin {
namespace {

constexpr OSStatus kSuccess = 0;
constexpr OSStatus kParamErr = -50;
constexpr OSStatus kItemNotFound = -25300;
constexpr OSStatus kDuplicateItem = -25299;
constexpr OSStatus kIOErr = -36;

struct Keychain {
  std::mutex mu;  // guards everything below
  std::vector<KeychainItem> items;
  std::string file;  // empty: memory only
  std::map<KeychainOperation, OSStatus> statuses;
};

struct Entitlements {
  std::mutex mu;  // guards values
  std::map<std::string, bool, std::less<>> values;
};

Entitlements& getEntitlements() {
  static auto* entitlements = new Entitlements();
  return *entitlements;
}

Keychain& getKeychain() {
  static auto* keychain = new Keychain();
  return *keychain;
}

// Pairs of digits become one byte each: "4f" gives 4 * 16 + 15 = 79. Empty text gives an empty
// vector, which is a valid field; nullopt is kept for an odd length or a character that is not a
// hex digit.
std::optional<std::vector<std::uint8_t>> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    if (!base::IsHexDigit(text[i]) || !base::IsHexDigit(text[i + 1])) return std::nullopt;
    out.push_back(
        static_cast<std::uint8_t>(base::HexValue(text[i]) * 16 + base::HexValue(text[i + 1])));
  }
  return out;
}

// Keeps empty parts, so n separators give n + 1 parts: "61  " split at spaces gives "61", "" and
// "". decode needs this for items with empty fields. The parts point into text and are valid only
// as long as its characters are.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// One item a line: service, account, label and data, each in hexadecimal,
// separated by spaces.
std::string encode(const std::vector<KeychainItem>& items) {
  std::string out;
  for (const KeychainItem& item : items) {
    std::string_view data(reinterpret_cast<const char*>(item.data.data()), item.data.size());
    // Hexadecimal keeps the separators out of the fields: the account "a b\n" becomes 6120620a. An
    // item with four empty fields still gives a line of three spaces, which decode does not take
    // for an empty line.
    out += base::HexLower(item.service) + " " + base::HexLower(item.account) + " " +
           base::HexLower(item.label) + " " + base::HexLower(data) + "\n";
  }
  return out;
}

base::Result<std::vector<KeychainItem>> decode(std::string_view text) {
  std::vector<KeychainItem> items;
  for (std::string_view line : split(text, '\n')) {
    // The newline after the last item leaves an empty part at the end.
    if (line.empty()) continue;
    std::vector<std::string_view> fields = split(line, ' ');
    std::array<std::vector<std::uint8_t>, 4> parts;
    bool ok = fields.size() == parts.size();
    for (std::size_t i = 0; ok && i < parts.size(); ++i) {
      std::optional<std::vector<std::uint8_t>> part = unhex(fields[i]);
      ok = part.has_value();
      if (ok) parts[i] = std::move(*part);
    }
    // One bad line rejects the whole text, so a caller never gets part of the items.
    if (!ok) return base::Fail(base::Error::New("standin: not a keychain file"));
    auto text_of = [](const std::vector<std::uint8_t>& b) {
      return std::string(b.begin(), b.end());
    };
    items.push_back({text_of(parts[0]), text_of(parts[1]), text_of(parts[2]), std::move(parts[3])});
  }
  return items;
}

// Writes the items to the file, if there is one, replacing it at once; false
// when the file could not be replaced, which leaves it as it was.
bool save(const Keychain& k) {
  if (k.file.empty()) return true;
  if (base::WritePreferenceFile(k.file, encode(k.items))) return true;
  // A write that failed before its rename leaves its temporary file.
  (void)base::Remove(k.file + ".tmp");
  return false;
}

// Keeps a change that the file has taken; one it could not take is undone and
// answered as an I/O error, as the system answers a keychain it cannot write.
OSStatus keep(Keychain& k, std::vector<KeychainItem> before) {
  // Callers hold mu and have already edited k.items; before is the list as it stood ahead of that
  // edit.
  if (save(k)) return kSuccess;
  k.items = std::move(before);
  return kIOErr;
}

// The object for key in a dictionary; nil when absent or not a dictionary.
Id lookup(Id dictionary, std::string_view key) {
  if (dictionary == 0 || !IsInstanceOf<DictionaryObject>(dictionary)) return 0;
  return ObjectAs<DictionaryObject>(dictionary).Find(ConstantString(key));
}

std::optional<std::string> textFor(Id dictionary, std::string_view key) {
  // An absent key and a value of another class look the same to callers: SecItemAdd answers -50
  // for a service that is not a string, but stores an empty label when the label is not one.
  Id value = lookup(dictionary, key);
  if (value == 0 || !IsInstanceOf<StringObject>(value)) return std::nullopt;
  return TextOf(value);
}

std::optional<std::vector<std::uint8_t>> dataFor(Id dictionary, std::string_view key) {
  Id value = lookup(dictionary, key);
  if (value == 0 || !IsInstanceOf<DataObject>(value)) return std::nullopt;
  return ObjectAs<DataObject>(value).Bytes();
}

bool isTrue(Id value) {
  return value != 0 && IsInstanceOf<NumberObject>(value) &&
         ObjectAs<NumberObject>(value).Integer() != 0;
}

// What a query names: a generic password of a service and an account.
struct Query {
  std::string service;
  std::string account;
};

std::optional<Query> queryOf(Id dictionary) {
  std::optional<std::string> cls = textFor(dictionary, "kSecClass");
  // An absent class is nullopt, which compares unequal to the text, so it is refused like a wrong
  // one.
  if (cls != TextOf(ConstantString("kSecClassGenericPassword"))) return std::nullopt;
  std::optional<std::string> service = textFor(dictionary, "kSecAttrService");
  std::optional<std::string> account = textFor(dictionary, "kSecAttrAccount");
  if (!service || !account) return std::nullopt;
  return Query{*service, *account};
}

std::vector<KeychainItem>::iterator find(Keychain& k, const Query& q) {
  return std::find_if(k.items.begin(), k.items.end(), [&](const KeychainItem& item) {
    return item.service == q.service && item.account == q.account;
  });
}

// Reads the status a test chose; it changes nothing. A chosen 0 is still a value, so the operation
// then answers success without doing its work. The caller holds mu.
std::optional<OSStatus> setStatus(const Keychain& k, KeychainOperation op) {
  auto it = k.statuses.find(op);
  if (it == k.statuses.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::vector<KeychainItem> KeychainItems() {
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  return k.items;
}

void SetEntitlement(std::string_view name, std::optional<bool> value) {
  Entitlements& e = getEntitlements();
  std::lock_guard lock(e.mu);
  // Erasing differs from storing false: an erased name is answered with nil, a false one with a
  // boolean object.
  if (!value) {
    e.values.erase(std::string(name));
    return;
  }
  e.values[std::string(name)] = *value;
}

void ResetKeychain() {
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  k.items.clear();
  // Only the name is forgotten; the file on disk stays, and UseKeychainFile can load it again.
  k.file.clear();
  k.statuses.clear();
}

base::Result<void> UseKeychainFile(const std::string& path) {
  std::vector<KeychainItem> items;
  // Reading and decoding finish before the lock is taken and anything is replaced, so a failure
  // leaves the current items and file in use. A missing path is not created here; the first change
  // that is saved writes it.
  if (base::PathExists(path)) {
    base::Result<std::string> text = base::ReadFile(path);
    if (!text) return base::Fail(text.error());
    base::Result<std::vector<KeychainItem>> decoded = decode(*text);
    if (!decoded) return base::Fail(decoded.error());
    items = std::move(*decoded);
  }
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  k.items = std::move(items);
  k.file = path;
  return base::Ok();
}

void SetKeychainStatus(KeychainOperation operation, std::optional<OSStatus> status) {
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  if (status) {
    k.statuses[operation] = *status;
  } else {
    k.statuses.erase(operation);
  }
}

namespace abi {

OSStatus SecItemAdd(Id attributes, Id* result) {
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  // A chosen status comes before the query is looked at, so even a malformed query gets it.
  if (std::optional<OSStatus> s = setStatus(k, KeychainOperation::Add)) return *s;
  std::optional<Query> q = queryOf(attributes);
  if (!q) return kParamErr;
  if (find(k, *q) != k.items.end()) return kDuplicateItem;
  std::vector<KeychainItem> before = k.items;
  k.items.push_back({q->service, q->account, textFor(attributes, "kSecAttrLabel").value_or(""),
                     dataFor(attributes, "kSecValueData").value_or(std::vector<std::uint8_t>{})});
  if (result != nullptr) *result = 0;
  return keep(k, std::move(before));
}

OSStatus SecItemCopyMatching(Id query, Id* result) {
  // Cleared ahead of every return, so a failed call never leaves an old object behind in *result.
  if (result != nullptr) *result = 0;
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  if (std::optional<OSStatus> s = setStatus(k, KeychainOperation::CopyMatching)) return *s;
  std::optional<Query> q = queryOf(query);
  if (!q) return kParamErr;
  auto item = find(k, *q);
  if (item == k.items.end()) return kItemNotFound;
  // Without a true kSecReturnData the call only tells whether the item exists: it answers 0 and
  // *result stays nil.
  if (result != nullptr && isTrue(lookup(query, "kSecReturnData"))) *result = NewData(item->data);
  return kSuccess;
}

OSStatus SecItemUpdate(Id query, Id attributes) {
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  if (std::optional<OSStatus> s = setStatus(k, KeychainOperation::Update)) return *s;
  std::optional<Query> q = queryOf(query);
  if (!q) return kParamErr;
  auto item = find(k, *q);
  if (item == k.items.end()) return kItemNotFound;
  std::vector<KeychainItem> before = k.items;
  // Just data and label can change, each only when attributes holds it with the right class;
  // service and account keep their values. The file is rewritten even if neither is present.
  if (std::optional<std::vector<std::uint8_t>> data = dataFor(attributes, "kSecValueData")) {
    item->data = std::move(*data);
  }
  if (std::optional<std::string> label = textFor(attributes, "kSecAttrLabel")) {
    item->label = std::move(*label);
  }
  return keep(k, std::move(before));
}

OSStatus SecItemDelete(Id query) {
  Keychain& k = getKeychain();
  std::lock_guard lock(k.mu);
  if (std::optional<OSStatus> s = setStatus(k, KeychainOperation::Delete)) return *s;
  std::optional<Query> q = queryOf(query);
  if (!q) return kParamErr;
  auto item = find(k, *q);
  if (item == k.items.end()) return kItemNotFound;
  std::vector<KeychainItem> before = k.items;
  k.items.erase(item);
  return keep(k, std::move(before));
}

Id SecCopyErrorMessageString(OSStatus status, void*) {
  static constexpr std::pair<OSStatus, std::string_view> kMessages[] = {
      {kSuccess, "No error."},
      {kIOErr, "I/O error."},
      {kParamErr, "One or more parameters passed to a function were not valid."},
      {-128, "User canceled the operation."},
      {-25293, "The user name or passphrase you entered is not correct."},
      {kDuplicateItem, "The specified item already exists in the keychain."},
      {kItemNotFound, "The specified item could not be found in the keychain."},
      {-25308, "User interaction is not allowed."},
      {-34018, "A required entitlement isn't present."},
  };
  for (const auto& [code, message] : kMessages) {
    if (code == status) return NewString(message);
  }
  return 0;
}

// The task is opaque to its callers; any object serves.
Id SecTaskCreateFromSelf(Id) { return NewString("self"); }

Id SecTaskCopyValueForEntitlement(Id, Id name, Id*) {
  Entitlements& e = getEntitlements();
  std::lock_guard lock(e.mu);
  auto found = e.values.find(TextOf(name));
  return found == e.values.end() ? 0 : NewBool(found->second);
}

// Callers get the address of a variable holding the object, not the object, because kCFBooleanTrue
// is exported as a variable and is read through its address. The cell is made once, so each call
// returns the same address.
void* BooleanTrueCell() {
  static Id* cell = [] {
    Id value = NewBool(true);
    ObjectAt(value).MakeConstant();
    return new Id(value);
  }();
  return cell;
}

}  // namespace abi
}  // namespace standin::darwin
