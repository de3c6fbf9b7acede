// NSUserDefaults: the standard defaults, values set over values registered.

#include <cstdlib>
#include <string>

#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

UserDefaultsObject* gStandard = nullptr;  // made once while the runtime is built

std::string defaultsKey(Id key, std::string_view selector) {
  if (key == 0)
    base::Fatal("standin: -[NSUserDefaults " + std::string(selector) + "] given a nil key");
  return TextOf(key);
}

Id standardUserDefaultsMethod(ClassRec&) { return StandardUserDefaults().AsId(); }

Id defaultsObjectForKey(const UserDefaultsObject& d, Id key) {
  return d.Find(defaultsKey(key, "objectForKey:"));
}

Id stringForKey(const UserDefaultsObject& d, Id key) {
  Id value = d.Find(defaultsKey(key, "stringForKey:"));
  return value != 0 && IsInstanceOf<StringObject>(value) ? value : 0;
}

// Numbers answer their value; strings answer what they spell ("YES", "true"
// or a number), as Foundation reads them.
std::int64_t integerOf(Id value) {
  if (value == 0) return 0;
  if (IsInstanceOf<NumberObject>(value)) return ObjectAs<NumberObject>(value).Integer();
  if (IsInstanceOf<StringObject>(value)) {
    const std::string& text = ObjectAs<StringObject>(value).Text();
    if (text == "YES" || text == "true") return 1;
    return std::strtoll(text.c_str(), nullptr, 10);
  }
  return 0;
}

double doubleOf(Id value) {
  if (value == 0) return 0;
  if (IsInstanceOf<NumberObject>(value)) return ObjectAs<NumberObject>(value).Double();
  if (IsInstanceOf<StringObject>(value)) return std::strtod(TextOf(value).c_str(), nullptr);
  return 0;
}

bool boolForKey(const UserDefaultsObject& d, Id key) {
  return integerOf(d.Find(defaultsKey(key, "boolForKey:"))) != 0;
}

std::int64_t integerForKey(const UserDefaultsObject& d, Id key) {
  return integerOf(d.Find(defaultsKey(key, "integerForKey:")));
}

double doubleForKey(const UserDefaultsObject& d, Id key) {
  return doubleOf(d.Find(defaultsKey(key, "doubleForKey:")));
}

void defaultsSetObjectForKey(UserDefaultsObject& d, Id value, Id key) {
  d.Set(defaultsKey(key, "setObject:forKey:"), value);
}

void setOwned(UserDefaultsObject& d, std::string_view key, Id owned) {
  d.Set(key, owned);
  Send<void>(owned, "release");
}

void setBoolForKey(UserDefaultsObject& d, bool value, Id key) {
  setOwned(d, defaultsKey(key, "setBool:forKey:"), NewBool(value));
}

void setIntegerForKey(UserDefaultsObject& d, std::int64_t value, Id key) {
  setOwned(d, defaultsKey(key, "setInteger:forKey:"), NewNumber(value));
}

void setDoubleForKey(UserDefaultsObject& d, double value, Id key) {
  setOwned(d, defaultsKey(key, "setDouble:forKey:"), NewNumber(value));
}

void defaultsRemoveObjectForKey(UserDefaultsObject& d, Id key) {
  d.Set(defaultsKey(key, "removeObjectForKey:"), 0);
}

void registerDefaults(UserDefaultsObject& d, Id dictionary) {
  if (dictionary == 0) return;
  for (const auto& [key, value] : ObjectAs<DictionaryObject>(dictionary).Entries()) {
    d.Register(TextOf(key), value);
  }
}

void releaseAll(std::map<std::string, Id, std::less<>>& values) {
  for (const auto& [key, value] : values) Send<void>(value, "release");
  values.clear();
}

// Stores value (+1 taken here) under key, answering the value it replaced.
Id swap(std::map<std::string, Id, std::less<>>& values, std::string_view key, Id value) {
  auto it = values.find(key);
  Id old = it == values.end() ? 0 : it->second;
  if (value == 0) {
    if (it != values.end()) values.erase(it);
  } else if (it == values.end()) {
    values.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  return old;
}

}  // namespace

UserDefaultsObject::~UserDefaultsObject() { Reset(); }

Id UserDefaultsObject::Find(std::string_view key) const {
  std::lock_guard lock(mu_);
  for (const auto* values : {&values_, &registered_}) {
    auto it = values->find(key);
    if (it != values->end()) return it->second;
  }
  return 0;
}

void UserDefaultsObject::Set(std::string_view key, Id value) { store(values_, key, value); }

void UserDefaultsObject::Register(std::string_view key, Id value) {
  store(registered_, key, value);
}

void UserDefaultsObject::store(std::map<std::string, Id, std::less<>>& values, std::string_view key,
                               Id value) {
  // Copying and releasing send messages, so they happen outside the lock.
  Id copy = Send<Id>(value, "copy");
  Id old = 0;
  {
    std::lock_guard lock(mu_);
    old = swap(values, key, copy);
  }
  Send<void>(old, "release");
}

void UserDefaultsObject::Reset() {
  std::map<std::string, Id, std::less<>> values;
  std::map<std::string, Id, std::less<>> registered;
  {
    std::lock_guard lock(mu_);
    values.swap(values_);
    registered.swap(registered_);
  }
  releaseAll(values);
  releaseAll(registered);
}

void DefineNSUserDefaults(Runtime& rt) {
  ClassRec& cls = ClassBuilder<UserDefaultsObject>(rt, "NSUserDefaults", "NSObject")
                      .Method<&defaultsObjectForKey>("objectForKey:")
                      .Method<&stringForKey>("stringForKey:")
                      .Method<&boolForKey>("boolForKey:")
                      .Method<&integerForKey>("integerForKey:")
                      .Method<&doubleForKey>("doubleForKey:")
                      .Method<&defaultsSetObjectForKey>("setObject:forKey:")
                      .Method<&setBoolForKey>("setBool:forKey:")
                      .Method<&setIntegerForKey>("setInteger:forKey:")
                      .Method<&setDoubleForKey>("setDouble:forKey:")
                      .Method<&defaultsRemoveObjectForKey>("removeObjectForKey:")
                      .Method<&registerDefaults>("registerDefaults:")
                      .ClassMethod<&standardUserDefaultsMethod>("standardUserDefaults")
                      .Class();
  gStandard = &Make<UserDefaultsObject>(cls);
  gStandard->MakeConstant();
}

UserDefaultsObject& StandardUserDefaults() {
  GetRuntime();
  return *gStandard;
}

}  // namespace standin::darwin
