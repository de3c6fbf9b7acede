/*
 * Answers preference reads and writes from a single process-wide store of JSON values behind one
 * mutex. Values cross the boundary through toJson on the way in and fromJson on the way out, while
 * the language list is computed from the environment on each read instead of being stored. The
 * application domain is read from its file on first use, changed in memory, and written back when
 * CFPreferencesSynchronize finds it dirty. The any-application domain stays in memory for the life
 * of the process.
 */
#include "standin/darwin/cfpreferences.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/user_dirs.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/object.h"

namespace standin::darwin {
namespace {

constexpr std::string_view kAnyApplication = "kCFPreferencesAnyApplication";
constexpr std::string_view kAppleLanguages = "AppleLanguages";
constexpr std::int64_t kMaxFile = 1 << 20;

struct Store {
  std::mutex mu;  // guards everything below
  std::string folder;
  bool loaded = false;
  bool dirty = false;  // the application domain changed since it was written
  base::Json application = base::Json::object();
  base::Json anyApplication = base::Json::object();
};

Store& store() {
  // Allocated once and not deleted, so code running during static destruction can still use the
  // store.
  static auto* s = new Store();
  return *s;
}

std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

// "zh_CN.UTF-8@pinyin" as a POSIX locale name without codeset and modifier.
std::string posixName(std::string name) {
  // The cut comes before the comparison so that "C.UTF-8" also counts as "C". Without a '.' or '@'
  // the whole name stays.
  name = name.substr(0, name.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return "";
  return name;
}

std::string tagOf(std::string posix) {
  for (char& c : posix) {
    if (c == '_') c = '-';
  }
  return posix;
}

// A variable set to the empty string counts as unset. The first non-empty one decides even if it
// names no language: LC_ALL=C hides LANG=de_DE.
std::string firstLocaleVariable() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = getEnv(name);
    if (!value.empty()) return value;
  }
  return "";
}

// Under the store's lock.
std::string applicationFile(Store& s) {
  std::string folder = s.folder;
  if (folder.empty()) {
    base::Result<std::string> config = base::UserConfigDir();
    folder = base::filepath::Join({config ? *config : "/tmp", "kuvo-standin"});
  }
  return base::filepath::Join({folder, "application.json"});
}

void loadLocked(Store& s) {
  if (s.loaded) return;
  // Set before reading, so a missing, unreadable or malformed file means an empty domain and is
  // not tried again until SetPreferencesFolder clears the flag.
  s.loaded = true;
  s.application = base::Json::object();
  base::Result<std::string> text = base::ReadFileCapped(applicationFile(s), kMaxFile);
  if (!text) return;
  base::Result<base::Json> doc = base::ParseJSON(*text);
  if (doc && doc->is_object()) s.application = *doc;
}

// nullopt means the value has no JSON form here. One such item refuses the whole array, at any
// depth, so no shortened array is stored.
std::optional<base::Json> toJson(Id value) {
  if (IsInstanceOf<StringObject>(value)) return base::Json(ObjectAs<StringObject>(value).Text());
  if (IsInstanceOf<NumberObject>(value)) {
    const auto& n = ObjectAs<NumberObject>(value);
    switch (n.NumberKind()) {
      case NumberObject::Kind::Integer:
        return base::Json(n.Integer());
      case NumberObject::Kind::Double:
        return base::Json(n.Double());
      case NumberObject::Kind::Boolean:
        return base::Json(n.Integer() != 0);
    }
  }
  if (IsInstanceOf<ArrayObject>(value)) {
    base::Json out = base::Json::array();
    for (Id item : ObjectAs<ArrayObject>(value).Items()) {
      std::optional<base::Json> j = toJson(item);
      if (!j) return std::nullopt;
      out.push_back(*j);
    }
    return out;
  }
  return std::nullopt;
}

// +1.
Id fromJson(const base::Json& j) {
  if (j.is_string()) return NewString(j.get<std::string>());
  if (j.is_boolean()) return NewBool(j.get<bool>());
  // Integers are tested before is_number, which is true for them as well; the other order would
  // turn 3 into 3.0.
  if (j.is_number_integer()) return NewNumber(j.get<std::int64_t>());
  if (j.is_number()) return NewNumber(j.get<double>());
  if (!j.is_array()) return 0;
  std::vector<Id> items;
  for (const base::Json& e : j) {
    // Items without an object form, such as null or a JSON object in a hand-edited file, give 0
    // and are left out of the array.
    if (Id item = fromJson(e)) items.push_back(item);
  }
  Id array = NewArray(items);
  // Gives back the +1 fromJson returned for each item, leaving the array's own references.
  for (Id item : items) Send<void>(item, "release");
  return array;
}

// Any other application name falls through to the one application domain, so differing names share
// the same values.
bool isAnyApplication(Id application) { return TextOf(application) == kAnyApplication; }

}  // namespace

void SetPreferencesFolder(std::string folder) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  s.folder = std::move(folder);
  // Makes the next access read the new folder's file. Application changes not yet synchronized are
  // dropped; any-application values stay.
  s.loaded = false;
  s.dirty = false;
}

std::vector<std::string> EnvironmentLanguages() {
  std::vector<std::string> out;
  std::string list = getEnv("LANGUAGE");
  for (std::string_view rest = list; !rest.empty();) {
    std::string_view item = rest.substr(0, rest.find(':'));
    // Skips the item and its colon; min covers the last item, which has none. "de_DE:C:en" is cut
    // into three items, "C" is dropped, and the result is "de-DE", "en".
    rest.remove_prefix(std::min(rest.size(), item.size() + 1));
    std::string name = posixName(std::string(item));
    if (!name.empty()) out.push_back(tagOf(name));
  }
  // A LANGUAGE holding nothing but "C", "POSIX" or empty items falls back to the locale variables
  // as if unset.
  if (!out.empty()) return out;
  std::string name = posixName(firstLocaleVariable());
  if (!name.empty()) out.push_back(tagOf(name));
  return out;
}

std::string EnvironmentLocale() {
  std::string name = posixName(firstLocaleVariable());
  return name.empty() ? "en_US" : name;
}

namespace abi {

Id CFPreferencesCopyValue(Id key, Id application, Id, Id) {
  std::string name = TextOf(key);
  if (isAnyApplication(application) && name == kAppleLanguages) {
    std::vector<std::string> languages = EnvironmentLanguages();
    if (languages.empty()) return 0;
    return fromJson(base::Json(languages));
  }
  Store& s = store();
  base::Json value;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    loadLocked(s);
    base::Json& domain = isAnyApplication(application) ? s.anyApplication : s.application;
    auto it = domain.find(name);
    if (it == domain.end()) return 0;
    // Copied under the lock, so the object can be built after it is released and a concurrent set
    // cannot change the value meanwhile.
    value = *it;
  }
  return fromJson(value);
}

void CFPreferencesSetValue(Id key, Id value, Id application, Id, Id) {
  std::optional<base::Json> j;
  if (value != 0) {
    j = toJson(value);
    // An unsupported value leaves the stored one untouched, whereas a null value erases the key.
    if (!j) return;
  }
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  // Must precede the change: a first load afterwards would replace the domain with the file's
  // contents and lose it.
  loadLocked(s);
  base::Json& domain = isAnyApplication(application) ? s.anyApplication : s.application;
  if (j) {
    domain[TextOf(key)] = *j;
  } else {
    domain.erase(TextOf(key));
  }
  s.dirty = s.dirty || !isAnyApplication(application);
}

Boolean CFPreferencesSynchronize(Id application, Id, Id) {
  if (isAnyApplication(application)) return 1;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  loadLocked(s);
  if (!s.dirty) return 1;
  // On a failed write dirty stays set, so the next call tries again.
  if (!base::WritePreferenceFile(applicationFile(s), s.application.dump() + "\n")) return 0;
  s.dirty = false;
  return 1;
}

}  // namespace abi
}  // namespace standin::darwin
