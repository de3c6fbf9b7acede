#pragma once

// Foundation's value classes as the stand-in keeps them (NSString, NSData,
// NSNumber, NSArray and NSMutableArray, NSDictionary and NSMutableDictionary,
// NSURL, NSError, NSUserDefaults), and helpers that make them from C++ for
// stand-in code and tests. Every New... answers an owned reference (+1) that
// the caller releases or autoreleases; Constant... answers an immortal object.
//
//   Id s = NewString("héllo");
//   ObjectAs<StringObject>(s).Text();   // "héllo"
//   Send<void>(s, "release");
//
// Thread contract: the values are immutable once made (the mutable array and
// dictionary belong to one thread at a time) and may cross threads; the
// helpers are thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/darwin/object.h"
#include "standin/darwin/types.h"

namespace standin::darwin {

inline constexpr Word kNSUTF8StringEncoding = 4;

class StringObject : public Object {
 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

class DataObject : public Object {
 public:
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  void SetBytes(std::vector<std::uint8_t> bytes) { bytes_ = std::move(bytes); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class NumberObject : public Object {
 public:
  enum class Kind : std::uint8_t { Integer, Double, Boolean };
  Kind NumberKind() const { return kind_; }
  std::int64_t Integer() const;
  double Double() const;
  void SetInteger(std::int64_t v, Kind kind);
  void SetDouble(double v);

 private:
  Kind kind_ = Kind::Integer;
  std::int64_t integer_ = 0;
  double double_ = 0;
};

// Elements are retained while they are in the array.
class ArrayObject : public Object {
 public:
  ~ArrayObject();
  const std::vector<Id>& Items() const { return items_; }
  void Append(Id item);  // retains

 private:
  std::vector<Id> items_;
};

// Keys are copied and values retained while they are in the dictionary; keys
// compare with isEqual:.
class DictionaryObject : public Object {
 public:
  ~DictionaryObject();
  const std::vector<std::pair<Id, Id>>& Entries() const { return entries_; }
  Id Find(Id key) const;
  void Put(Id key, Id value);
  void Remove(Id key);

 private:
  std::vector<std::pair<Id, Id>> entries_;
};

class UrlObject : public Object {
 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

// The standard user defaults: values the program set, over values it
// registered. Thread-safe, as on macOS.
class UserDefaultsObject : public Object {
 public:
  ~UserDefaultsObject();
  // The value for key (borrowed), or nil.
  Id Find(std::string_view key) const;
  void Set(std::string_view key, Id value);  // nil removes
  void Register(std::string_view key, Id value);
  // Forgets everything set and registered.
  void Reset();

 private:
  void store(std::map<std::string, Id, std::less<>>& values, std::string_view key, Id value);

  mutable std::mutex mu_;
  std::map<std::string, Id, std::less<>> values_;
  std::map<std::string, Id, std::less<>> registered_;
};

Id NewString(std::string_view utf8);
Id NewData(std::span<const std::uint8_t> bytes);
Id NewNumber(std::int64_t v);
Id NewNumber(double v);
Id NewBool(bool v);
Id NewArray(std::span<const Id> items);
Id NewDictionary(std::span<const std::pair<Id, Id>> entries);
Id NewError(std::string_view domain, std::int64_t code, Id userInfo);
// Fatal for an invalid URL text.
Id NewUrl(std::string_view text);

// The one immortal string of this text, as a framework's constant.
Id ConstantString(std::string_view utf8);

// The text of a string object; empty for nil.
std::string TextOf(Id string);

// The process's standard user defaults.
UserDefaultsObject& StandardUserDefaults();

// File reference URLs ("file:///.file/id=<device>.<inode>") for a path, and
// the path one stands for while the file is still there.
std::optional<std::string> FileReferenceUrl(std::string_view path);
std::optional<std::string> ResolveFileReferenceUrl(std::string_view url);

}  // namespace standin::darwin
