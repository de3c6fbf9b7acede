#pragma once

// Element identity. Every element has a 64-bit id: the root's is 1; an
// unkeyed element's comes from its parent's id, its index among the parent's
// children and its kind; a keyed element's comes from its parent's id and the
// key alone, so keyed siblings keep their ids (and their state) when others
// are inserted before them.
//
// A Key carries the value a view chose together with a type tag, so that the
// same number written as a machine integer, a 64-bit signed and a 64-bit
// unsigned integer gives three different keys:
//
//   ctx.Key(row.id).Box()...;              // std::string: hashed bytes
//   ctx.Key(index)...;                     // int
//   ctx.Key(Key::Printed("[]int", "[1 2]"))  // a value without equality
//
// String and composite keys hash with a seed drawn once per process, so their
// ids are stable within a run and differ between runs. Pure functions here are
// safe on any thread.

#include <fmt/format.h>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvo::ui {

// Multiplier of parent ids and integer keys.
inline constexpr uint64_t kIdG = 0x9E3779B97F4A7C15ull;
// Added before mixing.
inline constexpr uint64_t kIdC = 0x632BE59BD9B4E019ull;
// Mask of key hashes.
inline constexpr uint64_t kIdK = 0xA5A5A5A5A5A5A5A5ull;
// The root element's id.
inline constexpr uint64_t kRootId = 1;

// Element kinds, which take part in unkeyed ids.
enum class Kind : uint8_t {
  kBox = 0,
  kText = 1,
  kImage = 2,
  kTextInput = 3,
  kIcon = 4,
};

// The SplitMix64 finaliser.
constexpr uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The process's hash seed, drawn from the secure random source at first use
// (never zero).
uint64_t keySeed();
// A seeded 64-bit hash of bytes.
uint64_t hashBytes(std::string_view bytes);
// The same hash under another seed (the caches of drawn masks keep their
// own).
uint64_t hashBytesSeeded(uint64_t seed, std::string_view bytes);

namespace detail {
// The type's name as the compiler spells it, for printed keys and messages.
template <class T>
constexpr std::string_view typeName() {
  std::string_view name = __PRETTY_FUNCTION__;
  size_t start = name.find("T = ") + 4;
  size_t end = name.find_first_of(";]", start);
  return name.substr(start, end - start);
}
}  // namespace detail

struct Key {
  enum class Tag : uint8_t {
    kNone = 0,  // the zero Key: no key
    kInt,       // a machine integer (int)
    kInt64,     // a 64-bit signed integer
    kUint64,    // a 64-bit unsigned integer
    kString,
    kValue,    // another value equal to itself, hashed with its type
    kPrinted,  // a value without equality (a NaN, a list), by its printed form
  };

  Tag tag = Tag::kNone;
  uint64_t bits = 0;  // the integer, or the value's hash for kValue
  // The string; the printed value for kValue; "type:value" for kPrinted.
  std::string text;
  // The type's name for kValue (static storage: the compiler's spelling).
  std::string_view type;

  Key() = default;
  Key(int v) : tag(Tag::kInt), bits(static_cast<uint64_t>(static_cast<int64_t>(v))) {}
  Key(int64_t v) : tag(Tag::kInt64), bits(static_cast<uint64_t>(v)) {}
  Key(uint64_t v) : tag(Tag::kUint64), bits(v) {}
  Key(std::string_view v) : tag(Tag::kString), text(v) {}
  Key(const std::string& v) : tag(Tag::kString), text(v) {}
  Key(const char* v) : tag(Tag::kString), text(v) {}
  // Other integer widths, bools, floats and enums: hashed with their type; a
  // NaN, which is not equal to itself, goes by its printed form.
  template <class T>
  requires((std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::same_as<T, int> &&
           !std::same_as<T, int64_t> && !std::same_as<T, uint64_t>) Key(T v)
      : type(detail::typeName<T>()) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(v)) {
        tag = Tag::kPrinted;
        text = fmt::format("{}:{}", type, v);
        return;
      }
      text = fmt::format("{}", v);
      bits = hashBytes(std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
      if (v == 0) bits = hashBytes("0");  // 0 and -0 are equal keys
    } else if constexpr (std::is_enum_v<T>) {
      text = fmt::format("{}({})", type, static_cast<std::underlying_type_t<T>>(v));
      auto raw = static_cast<uint64_t>(static_cast<std::underlying_type_t<T>>(v));
      bits = mix(raw ^ keySeed());
    } else {
      text = fmt::format("{}", v);
      bits = mix(static_cast<uint64_t>(v) ^ keySeed());
    }
    tag = Tag::kValue;
  }

  // A value that cannot be compared (a list, a map), known by its type name
  // and its default printed form.
  static Key Printed(std::string_view typeName, std::string_view printed);

  bool isSet() const { return tag != Tag::kNone; }
  // The key's hash by its tag (see the rules in key.cpp).
  uint64_t hash() const;
  // The key in source-like form, for the duplicate-key message.
  std::string source() const;

  bool operator==(const Key&) const = default;
};

// Hash of a key, for maps keyed by keys.
struct keyHash {
  size_t operator()(const Key& k) const { return static_cast<size_t>(k.hash()); }
};

// The id of a parent's unkeyed child number `index` of `kind`.
constexpr uint64_t childId(uint64_t parent, uint64_t index, Kind kind) {
  return mix((parent * kIdG) ^ (index + (static_cast<uint64_t>(kind) << 56) + kIdC));
}
// The id of a keyed element under `parent` (0 for an element without one).
uint64_t keyedId(uint64_t parent, const Key& key);

}  // namespace orvo::ui
