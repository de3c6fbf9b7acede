// NSDictionary and NSMutableDictionary: copied keys compared with isEqual:,
// retained values, in insertion order; and NSNull, the value that stands for
// nothing in a collection.

#include <fmt/format.h>

#include <algorithm>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

// Maps keys to values with a plain list of pairs that is searched from the front, so lookups take
// time in proportion to the size. Put, Find and Remove do the work for the message handlers and
// compare keys through keysEqual. Each entry owns a copied key and a retained value, which Remove
// or the destructor releases.
Id dictionaryAutoreleased(DictionaryObject& d) {
  Autorelease(d.AsId());
  return d.AsId();
}

Id emptyDictionary(ClassRec& cls) { return dictionaryAutoreleased(Make<DictionaryObject>(cls)); }

Id withObjectsForKeys(ClassRec& cls, const Id* objects, const Id* keys, Word count) {
  auto& d = Make<DictionaryObject>(cls);
  for (Word i = 0; i < count; i++) {
    // Either half being nil is fatal, so no entry from here lacks a key or a value.
    if (objects[i] == 0 || keys[i] == 0) {
      base::Fatal(fmt::format("standin: +[{} dictionaryWithObjects:forKeys:count:] entry {} is nil",
                              cls.name, i));
    }
    d.Put(keys[i], objects[i]);
  }
  return dictionaryAutoreleased(d);
}

Id dictionaryObjectForKey(const DictionaryObject& d, Id key) { return d.Find(key); }

Word dictionaryCount(const DictionaryObject& d) { return d.Entries().size(); }

Id allKeys(const DictionaryObject& d) {
  std::vector<Id> keys;
  for (const auto& [key, value] : d.Entries()) keys.push_back(key);
  // The array retains the keys and lists them in the order of the entries.
  Id array = NewArray(keys);
  Autorelease(array);
  return array;
}

void dictionarySetObjectForKey(DictionaryObject& d, Id object, Id key) {
  if (object == 0 || key == 0) {
    base::Fatal("standin: -[" + d.ClassName() + " setObject:forKey:] object or key is nil");
  }
  d.Put(key, object);
}

void dictionaryRemoveObjectForKey(DictionaryObject& d, Id key) { d.Remove(key); }

Id dictionaryCopyWithZone(DictionaryObject& d, Word) {
  if (!d.IsKindOf("NSMutableDictionary")) {
    d.Retain();
    return d.AsId();
  }
  return NewDictionary(d.Entries());
}

// Makes a new dictionary even when the source is already mutable; the caller owns the result.
Id dictionaryMutableCopy(DictionaryObject& d) {
  auto& copy = Make<DictionaryObject>(*GetRuntime().FindClass("NSMutableDictionary"));
  for (const auto& [key, value] : d.Entries()) copy.Put(key, value);
  return copy.AsId();
}

// The identity test spares a message when both are the same object.
bool keysEqual(Id a, Id b) { return a == b || Send<bool>(a, "isEqual:", b); }

}  // namespace

DictionaryObject::~DictionaryObject() {
  for (const auto& [key, value] : entries_) {
    Send<void>(key, "release");
    Send<void>(value, "release");
  }
}

Id DictionaryObject::Find(Id key) const {
  // A nil key finds nothing and is never sent to isEqual:.
  if (key == 0) return 0;
  for (const auto& [k, v] : entries_) {
    if (keysEqual(k, key)) return v;
  }
  return 0;
}

void DictionaryObject::Put(Id key, Id value) {
  // Retained before the old value is released: if the same object is stored again and this entry
  // holds its last reference, releasing first would destroy it.
  Send<Id>(value, "retain");
  for (auto& entry : entries_) {
    // On a match only the value changes; the stored key and its place in the order stay.
    if (!keysEqual(entry.first, key)) continue;
    Send<void>(entry.second, "release");
    entry.second = value;
    return;
  }
  // The key is copied so that later changes to the caller's object cannot alter the entry.
  entries_.emplace_back(Send<Id>(key, "copy"), value);
}

void DictionaryObject::Remove(Id key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& entry) { return keysEqual(entry.first, key); });
  if (it == entries_.end()) return;
  // Key and value are taken out of the entry before erase destroys it, and released afterwards, so
  // code run by a release no longer finds the entry.
  auto [k, v] = *it;
  entries_.erase(it);
  Send<void>(k, "release");
  Send<void>(v, "release");
}

namespace {

Object* gNull = nullptr;  // the runtime's NSNull

Id nullObject(ClassRec&) { return gNull->AsId(); }

}  // namespace

void DefineNSDictionary(Runtime& rt) {
  ClassBuilder<DictionaryObject>(rt, "NSDictionary", "NSObject")
      .Method<&dictionaryObjectForKey>("objectForKey:")
      .Method<&dictionaryCount>("count")
      .Method<&allKeys>("allKeys")
      .Method<&dictionaryCopyWithZone>("copyWithZone:")
      .Method<&dictionaryMutableCopy>("mutableCopy")
      .ClassMethod<&emptyDictionary>("dictionary")
      .ClassMethod<&withObjectsForKeys>("dictionaryWithObjects:forKeys:count:");
  ClassBuilder<DictionaryObject>(rt, "NSMutableDictionary", "NSDictionary")
      .Method<&dictionarySetObjectForKey>("setObject:forKey:")
      .Method<&dictionaryRemoveObjectForKey>("removeObjectForKey:");
  // The null class method dereferences gNull, so it works only after this assignment.
  gNull = &Make<Object>(
      ClassBuilder<Object>(rt, "NSNull", "NSObject").ClassMethod<&nullObject>("null").Class());
  gNull->MakeConstant();
}

Id NewDictionary(std::span<const std::pair<Id, Id>> entries) {
  auto& d = Make<DictionaryObject>(*GetRuntime().FindClass("NSDictionary"));
  // With a repeated key the last value wins, as Put replaces the earlier one.
  for (const auto& [key, value] : entries) d.Put(key, value);
  return d.AsId();
}

}  // namespace standin::darwin
