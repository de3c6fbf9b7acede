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

std::string Key(Id key, std::string_view selector) {
  if (key == 0)
    base::Fatal("standin: -[NSUserDefaults " + std::string(selector) + "] given a nil key");
  return TextOf(key);
}

Id StandardUserDefaultsMethod(ClassRec&) { return StandardUserDefaults().AsId(); }

Id DefaultsObjectForKey(const UserDefaultsObject& d, Id key) {
  return d.Find(Key(key, "objectForKey:"));
}

Id StringForKey(const UserDefaultsObject& d, Id key) {
  Id value = d.Find(Key(key, "stringForKey:"));
  return value != 0 && IsInstanceOf<StringObject>(value) ? value : 0;
}

// Numbers answer their value; strings answer what they spell ("YES", "true"
// or a number), as Foundation reads them.
std::int64_t IntegerOf(Id value) {
  if (value == 0) return 0;
  if (IsInstanceOf<NumberObject>(value)) return ObjectAs<NumberObject>(value).Integer();
  if (IsInstanceOf<StringObject>(value)) {
    const std::string& text = ObjectAs<StringObject>(value).Text();
    if (text == "YES" || text == "true") return 1;
    return std::strtoll(text.c_str(), nullptr, 10);
  }
  return 0;
}

double DoubleOf(Id value) {
  if (value == 0) return 0;
  if (IsInstanceOf<NumberObject>(value)) return ObjectAs<NumberObject>(value).Double();
  if (IsInstanceOf<StringObject>(value)) return std::strtod(TextOf(value).c_str(), nullptr);
  return 0;
}

bool BoolForKey(const UserDefaultsObject& d, Id key) {
  return IntegerOf(d.Find(Key(key, "boolForKey:"))) != 0;
}

std::int64_t IntegerForKey(const UserDefaultsObject& d, Id key) {
  return IntegerOf(d.Find(Key(key, "integerForKey:")));
}

double DoubleForKey(const UserDefaultsObject& d, Id key) {
  return DoubleOf(d.Find(Key(key, "doubleForKey:")));
}

void DefaultsSetObjectForKey(UserDefaultsObject& d, Id value, Id key) {
  d.Set(Key(key, "setObject:forKey:"), value);
}

void SetOwned(UserDefaultsObject& d, std::string_view key, Id owned) {
  d.Set(key, owned);
  Send<void>(owned, "release");
}

void SetBoolForKey(UserDefaultsObject& d, bool value, Id key) {
  SetOwned(d, Key(key, "setBool:forKey:"), NewBool(value));
}

void SetIntegerForKey(UserDefaultsObject& d, std::int64_t value, Id key) {
  SetOwned(d, Key(key, "setInteger:forKey:"), NewNumber(value));
}

void SetDoubleForKey(UserDefaultsObject& d, double value, Id key) {
  SetOwned(d, Key(key, "setDouble:forKey:"), NewNumber(value));
}

void DefaultsRemoveObjectForKey(UserDefaultsObject& d, Id key) {
  d.Set(Key(key, "removeObjectForKey:"), 0);
}

void RegisterDefaults(UserDefaultsObject& d, Id dictionary) {
  if (dictionary == 0) return;
  for (const auto& [key, value] : ObjectAs<DictionaryObject>(dictionary).Entries()) {
    d.Register(TextOf(key), value);
  }
}

void ReleaseAll(std::map<std::string, Id, std::less<>>& values) {
  for (const auto& [key, value] : values) Send<void>(value, "release");
  values.clear();
}

// Stores value (+1 taken here) under key, answering the value it replaced.
Id Swap(std::map<std::string, Id, std::less<>>& values, std::string_view key, Id value) {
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
    old = Swap(values, key, copy);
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
  ReleaseAll(values);
  ReleaseAll(registered);
}

void DefineNSUserDefaults(Runtime& rt) {
  ClassRec& cls = ClassBuilder<UserDefaultsObject>(rt, "NSUserDefaults", "NSObject")
                      .Method<&DefaultsObjectForKey>("objectForKey:")
                      .Method<&StringForKey>("stringForKey:")
                      .Method<&BoolForKey>("boolForKey:")
                      .Method<&IntegerForKey>("integerForKey:")
                      .Method<&DoubleForKey>("doubleForKey:")
                      .Method<&DefaultsSetObjectForKey>("setObject:forKey:")
                      .Method<&SetBoolForKey>("setBool:forKey:")
                      .Method<&SetIntegerForKey>("setInteger:forKey:")
                      .Method<&SetDoubleForKey>("setDouble:forKey:")
                      .Method<&DefaultsRemoveObjectForKey>("removeObjectForKey:")
                      .Method<&RegisterDefaults>("registerDefaults:")
                      .ClassMethod<&StandardUserDefaultsMethod>("standardUserDefaults")
                      .Class();
  gStandard = &Make<UserDefaultsObject>(cls);
  gStandard->MakeConstant();
}

UserDefaultsObject& StandardUserDefaults() {
  GetRuntime();
  return *gStandard;
}

}  // namespace standin::darwin
