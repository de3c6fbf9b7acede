/*
 * Turns a C++ type into the run-time Type that the rest of the bridge works on. The first
 * TypeOf<T>() call allocates one Type, lets detail::common set the hooks that do not depend on the
 * kind, then lets the matching detail::Describe fill in the kind, name and accessors. Composite
 * types call TypeOf on their parts while being filled, so inner descriptions are finished first
 * and outer names are built from theirs. The accessors take void* and cast it back, so a caller
 * must pass the address of exactly the type that was described.
 */
#pragma once

// TypeOf<T>() describes a C++ type for the bridge (type.h). Built in:
// bool, the integer and floating-point types, std::string, std::vector (a
// list; of uint8_t, bytes), std::array, std::map, std::optional (an optional
// value, written as null when absent), base::Duration, RawJSON, std::function
// and std::complex (which the type check refuses). A record describes itself
// by specialising Record:
//
//   template <> struct orvo::tsgen::Record<Point> {
//     static constexpr std::string_view kName = "Point";
//     static void Fields(orvo::tsgen::FieldList<Point>& f) {
//       f.Add("X", &Point::X, "x");
//       f.Embed("Base", &Point::base);     // an embedded record
//       f.Private("cache", &Point::cache); // not exported
//     }
//   };
//
// A type that writes its own JSON has `std::string MarshalJSON() const` and
// optionally `base::Error UnmarshalJSON(std::string_view)`.
//
// Thread contract: TypeOf may be called from any thread; each description is
// made once.

#include <array>
#include <complex>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/tsgen/type.h"

namespace orvo::tsgen {

// Left undefined on purpose: for a type without a specialisation, the constraint that looks for
// kName is simply false.
template <class T>
struct Record;

// Declared early because FieldList and the Describe specialisations call it before its definition.
template <class T>
const Type* TypeOf();

// Appends straight into the caller's vector, so the order of calls in Record<R>::Fields becomes
// the order of Type::Fields.
template <class R>
class FieldList {
 public:
  explicit FieldList(std::vector<Field>& out) : out_(out) {}

  template <class M>
  FieldList& Add(std::string name, M R::*member, std::string tag = "") {
    out_.push_back(field(std::move(name), member, std::move(tag)));
    return *this;
  }
  template <class M>
  FieldList& Embed(std::string name, M R::*member, std::string tag = "") {
    Field f = field(std::move(name), member, std::move(tag));
    f.Embedded = true;
    out_.push_back(std::move(f));
    return *this;
  }
  template <class M>
  FieldList& Private(std::string name, M R::*member, std::string tag = "") {
    Field f = field(std::move(name), member, std::move(tag));
    f.Exported = false;
    out_.push_back(std::move(f));
    return *this;
  }

 private:
  // Describes the member's type on the spot, so every member type is described before its record
  // is finished. At keeps the pointer to member and applies it to whatever record address it is
  // given, which must be that of an R.
  template <class M>
  static Field field(std::string name, M R::*member, std::string tag) {
    return Field{
        .Name = std::move(name),
        .Of = TypeOf<M>(),
        .Tag = std::move(tag),
        .At = [member](void* record) -> void* { return &(static_cast<R*>(record)->*member); }};
  }
  std::vector<Field>& out_;
};

namespace detail {

// The call is tested on a const value, so a MarshalJSON that is not const does not match and the
// type is described without JSON hooks.
template <class T>
concept SelfJSON = requires(const T& v) {
  { v.MarshalJSON() } -> std::convertible_to<std::string>;
};

// Consulted only for types that also satisfy SelfJSON; UnmarshalJSON alone sets no hook.
template <class T>
concept SelfUnmarshal = requires(T& v, std::string_view text) {
  { v.UnmarshalJSON(text) } -> std::convertible_to<base::Error>;
};

template <class T>
struct Describe;

template <class T>
void common(Type& t) {
  // make_shared value-initialises, so a fresh number is 0. The shared_ptr<void> still destroys the
  // value as a T.
  t.ops.New = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  if constexpr (SelfJSON<T>) {
    t.MarshalsJSON = true;
    t.ops.MarshalJSON = [](const void* v) -> base::Result<std::string> {
      return std::string(static_cast<const T*>(v)->MarshalJSON());
    };
    t.ops.UnmarshalJSON = [](void* v, std::string_view text) -> base::Error {
      // Decided at compile time, so a type that can only be written still compiles and fails with
      // an error when it is read.
      if constexpr (SelfUnmarshal<T>) {
        return static_cast<T*>(v)->UnmarshalJSON(text);
      } else {
        return base::Error::New("json: this type cannot be read from JSON");
      }
    };
  }
}

// The name and width come from the size: int16_t has 2 bytes, giving Bits 16 and the name "int16".
// All four integer accessors are set whatever the sign, so the caller picks the pair by Kind.
template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)struct Describe<T> {
  static void fill(Type& t) {
    constexpr bool isSigned = std::is_signed_v<T>;
    constexpr int bits = sizeof(T) * 8;
    t.Kind = isSigned ? Kind::Int : Kind::Uint;
    t.Name = std::string(isSigned ? "int" : "uint") + (bits == 64 ? "64" : std::to_string(bits));
    t.ops.Bits = bits;
    t.ops.GetInt = [](const void* v) { return static_cast<int64_t>(*static_cast<const T*>(v)); };
    // The cast does not check the range: 300 stored in an int8_t becomes 44. Callers have to
    // compare with Bits first.
    t.ops.SetInt = [](void* v, int64_t n) { *static_cast<T*>(v) = static_cast<T>(n); };
    t.ops.GetUint = [](const void* v) { return static_cast<uint64_t>(*static_cast<const T*>(v)); };
    t.ops.SetUint = [](void* v, uint64_t n) { *static_cast<T*>(v) = static_cast<T>(n); };
  }
};

template <>
struct Describe<bool> {
  static void fill(Type& t) {
    t.Kind = Kind::Bool;
    t.Name = "bool";
  }
};

template <class T>
requires std::is_floating_point_v<T>
struct Describe<T> {
  static void fill(Type& t) {
    t.Kind = Kind::Float;
    t.ops.Bits = sizeof(T) == 4 ? 32 : 64;
    t.Name = sizeof(T) == 4 ? "float32" : "float64";
  }
};

template <>
struct Describe<std::string> {
  static void fill(Type& t) {
    t.Kind = Kind::String;
    t.Name = "string";
  }
};

// Int by kind, yet GetInt and SetInt stay empty, and calling an empty std::function throws. Test
// IsDuration before using the integer accessors.
template <>
struct Describe<base::Duration> {
  static void fill(Type& t) {
    t.Kind = Kind::Int;
    t.Name = "time.Duration";
    t.IsDuration = true;
    t.ops.Bits = 64;
  }
};

// Described as a list of bytes, but the value is a struct holding text and has no Len, Index or
// Resize. Test IsRawJSON before treating it as a list.
template <>
struct Describe<RawJSON> {
  static void fill(Type& t) {
    t.Kind = Kind::Slice;
    t.Name = "json.RawMessage";
    t.IsRawJSON = true;
    t.Elem = TypeOf<uint8_t>();
  }
};

template <class E>
struct Describe<std::vector<E>> {
  static void fill(Type& t) {
    t.Kind = Kind::Slice;
    t.Elem = TypeOf<E>();
    t.Name = "[]" + t.Elem->Name;
    t.ops.Len = [](const void* v) { return static_cast<const std::vector<E>*>(v)->size(); };
    // Does not check i, which must be below Len. The pointer is good only until a Resize that
    // reallocates.
    t.ops.Index = [](void* v, size_t i) -> void* { return &(*static_cast<std::vector<E>*>(v))[i]; };
    // Elements below n keep their old contents: 7, 8, 9 resized to 2 leaves 7, 8. Added ones are
    // value-initialised.
    t.ops.Resize = [](void* v, size_t n) { static_cast<std::vector<E>*>(v)->resize(n); };
  }
};

// The length is part of the type, so Len ignores its argument and Resize stays empty. Three
// int32_t are named "[3]int32".
template <class E, size_t N>
struct Describe<std::array<E, N>> {
  static void fill(Type& t) {
    t.Kind = Kind::Array;
    t.Elem = TypeOf<E>();
    t.Len = N;
    t.Name = "[" + std::to_string(N) + "]" + t.Elem->Name;
    t.ops.Len = [](const void*) { return N; };
    t.ops.Index = [](void* v, size_t i) -> void* {
      return &(*static_cast<std::array<E, N>*>(v))[i];
    };
  }
};

template <class K, class V>
struct Describe<std::map<K, V>> {
  static void fill(Type& t) {
    using M = std::map<K, V>;
    t.Kind = Kind::Map;
    t.Key = TypeOf<K>();
    t.Elem = TypeOf<V>();
    t.Name = "map[" + t.Key->Name + "]" + t.Elem->Name;
    t.ops.Len = [](const void* v) { return static_cast<const M*>(v)->size(); };
    // Unlike the list version, this ignores the count and drops every entry.
    t.ops.Resize = [](void* v, size_t) { static_cast<M*>(v)->clear(); };
    t.ops.Entries = [](const void* v, const std::function<void(const void*, const void*)>& fn) {
      for (const auto& [key, value] : *static_cast<const M*>(v)) fn(&key, &value);
    };
    // Makes a default value when the key is new and returns the existing slot when it is not, so a
    // repeated key shows up only as an unchanged Len. Slots stay valid while further keys are
    // inserted.
    t.ops.Insert = [](void* v, const void* key) -> void* {
      return &(*static_cast<M*>(v))[*static_cast<const K*>(key)];
    };
    // A scratch key to decode into; Insert copies it into the map.
    t.ops.NewKey = [] { return std::static_pointer_cast<void>(std::make_shared<K>()); };
  }
};

template <class E>
struct Describe<std::optional<E>> {
  static void fill(Type& t) {
    using O = std::optional<E>;
    t.Kind = Kind::Pointer;
    t.Elem = TypeOf<E>();
    t.Name = "*" + t.Elem->Name;
    // Points into the optional itself, so the result is stale after Emplace or Reset.
    t.ops.Deref = [](const void* v) -> const void* {
      const O& o = *static_cast<const O*>(v);
      return o ? &*o : nullptr;
    };
    // Replaces a value already held with a fresh one, so nothing of the old contents survives.
    t.ops.Emplace = [](void* v) -> void* { return &static_cast<O*>(v)->emplace(); };
    t.ops.Reset = [](void* v) { static_cast<O*>(v)->reset(); };
  }
};

template <class R, class... A>
struct Describe<std::function<R(A...)>> {
  static void fill(Type& t) {
    t.Kind = Kind::Func;
    std::string name = "func(";
    // Turns false after the first parameter so that commas fall only between names: int32_t and
    // bool give "func(int32, bool)", and no parameters give "func()".
    bool first = true;
    ((name += (first ? "" : ", ") + TypeOf<A>()->Name, first = false), ...);
    name += ")";
    // A void result adds nothing to the name, since void has no description to ask for.
    if constexpr (!std::is_void_v<R>) name += " " + TypeOf<R>()->Name;
    t.Name = name;
  }
};

template <class F>
struct Describe<std::complex<F>> {
  static void fill(Type& t) {
    t.Kind = Kind::Complex;
    // The name counts both parts: two 4-byte floats make 64 bits.
    t.Name = sizeof(F) == 4 ? "complex64" : "complex128";
  }
};

// Chosen for types with a Record specialisation. A type that matches no specialisation leaves
// Describe<T> undefined, which stops compilation.
template <class T>
requires requires { Record<T>::kName; }
struct Describe<T> {
  static void fill(Type& t) {
    t.Kind = Kind::Struct;
    t.Name = std::string(Record<T>::kName);
    FieldList<T> list(t.Fields);
    Record<T>::Fields(list);
  }
};

}  // namespace detail

// The one description of T; a type with no description does not compile.
template <class T>
const Type* TypeOf() {
  // Made on first use and kept for the process, since descriptions point at
  // each other. A record that holds itself cannot be described.
  static const Type* made = [] {
    // A static local is initialised once while other threads wait, so no lock is needed here. The
    // Type is writable only inside this initialiser.
    Type* t = new Type();
    detail::common<T>(*t);
    detail::Describe<T>::fill(*t);
    return t;
  }();
  return made;
}

}  // namespace orvo::tsgen
