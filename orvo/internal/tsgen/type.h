#pragma once

// Type is the description of a value type that a bound service exchanges
// with pages as JSON: its kind, element, key and field types, json tags and
// the capabilities that make it special (time points, durations, raw JSON,
// bytes, types that write their own JSON or text). C++ has no run-time
// reflection, so every bound type supplies this description when it is bound
// (describe.h builds it from the C++ type); the type check and the field
// rules below then work on it alone. The description also carries the small
// accessors that let codec.cpp read and write values of the type without
// knowing it at compile time.
//
// Descriptions are made once per type and never freed; pointers to them stay
// valid for the process.
//
// Thread contract: descriptions are immutable once made; the functions are pure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace orvo::tsgen {

enum class Kind {
  Bool,
  Int,
  Uint,
  Uintptr,
  Float,
  Complex,
  String,
  Interface,
  Chan,
  Func,
  UnsafePointer,
  Array,
  Slice,
  Pointer,
  Map,
  Struct,
};

struct Type;

struct Field {
  std::string Name;  // the record's own member name
  const Type* Of = nullptr;
  std::string Tag;  // the json tag, e.g. "name,omitempty"; empty for none
  bool Embedded = false;
  bool Exported = true;
  // The member inside a record of the declaring type.
  std::function<void*(void*)> At;
};

// A JSON value kept as its text.
struct RawJSON {
  std::string Text;
  friend bool operator==(const RawJSON&, const RawJSON&) = default;
};

// The accessors a kind needs; only those of the type's kind are set.
struct Ops {
  int Bits = 64;  // Int, Uint, Float: the width
  std::function<int64_t(const void*)> GetInt;
  std::function<void(void*, int64_t)> SetInt;
  std::function<uint64_t(const void*)> GetUint;
  std::function<void(void*, uint64_t)> SetUint;
  // Slice and Array.
  std::function<size_t(const void*)> Len;
  std::function<void*(void*, size_t)> Index;
  std::function<void(void*, size_t)> Resize;
  // Map: visits the entries in key order; Insert gives the value slot of a key.
  std::function<void(const void*, const std::function<void(const void*, const void*)>&)> Entries;
  std::function<void*(void*, const void*)> Insert;
  std::function<std::shared_ptr<void>()> NewKey;
  // Pointer (an optional value): null when absent.
  std::function<const void*(const void*)> Deref;
  std::function<void*(void*)> Emplace;
  std::function<void(void*)> Reset;
  // Types that write their own JSON.
  std::function<base::Result<std::string>(const void*)> MarshalJSON;
  std::function<base::Error(void*, std::string_view)> UnmarshalJSON;
  // A fresh value of the type, for decoding.
  std::function<std::shared_ptr<void>()> New;
};

struct Type {
  std::string Name;  // as messages print it: "int", "[]string", "map[string]int", "Point"
  tsgen::Kind Kind = tsgen::Kind::Struct;
  const Type* Elem = nullptr;  // Array, Slice, Pointer, Map values, Chan
  const Type* Key = nullptr;   // Map
  size_t Len = 0;              // Array
  std::vector<Field> Fields;   // Struct, in declaration order

  // Capabilities (a type counts when it or a pointer to it has the method).
  bool IsTime = false;
  bool IsDuration = false;
  bool IsRawJSON = false;
  bool MarshalsJSON = false;          // either JSON writer form
  bool MarshalsText = false;          // either text form
  bool ClassicTextMarshaler = false;  // the classic text form, which map keys need
  bool IsChannel = false;             // a streaming channel of the bridge
  bool IsError = false;               // the error interface
  bool IsContext = false;             // the context interface

  Ops ops;
};

// One JSON member of a record after the field rules.
struct JSONField {
  std::string name;
  const Type* typ = nullptr;
  bool optional = false;
  bool quoted = false;
  std::string goName;
  const Type* owner = nullptr;
  int depth = 0;
  bool tagged = false;
  bool fallback = false;
  // Member accessors from the outer record down to this field; an entry with
  // a pointer type is followed through the optional value.
  std::vector<std::pair<const Field*, const Type*>> path;
};

// The json tag's name (one pair of enclosing single quotes removed) and options.
std::pair<std::string, std::vector<std::string>> parseTag(std::string_view tag);
// The client type name of a special type, and whether it is one.
std::pair<std::string, bool> special(const Type* t);
// Whether a type is, or holds through elements, keys, values or exported or
// embedded fields, a streaming channel.
bool hasChannel(const Type* t, std::set<const Type*>& visited);
// The type check: null when values of t may cross the bridge.
base::Error validate(const Type* t, std::set<const Type*>& visited);
base::Error validate(const Type* t);
// The JSON members of a record type, in walk order.
std::vector<JSONField> structFields(const Type* t);

// The fixed client names of framework records (the theme preferences).
std::string_view clientName(std::string_view typeName);

}  // namespace orvo::tsgen
