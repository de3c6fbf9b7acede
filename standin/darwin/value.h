#pragma once

// Value is what a stand-in object keeps in its property bag and what its call
// log records of each argument: one of the scalar shapes a method can take.
// Objects, unsigned integers and pointers are all words (the log keeps an
// object's address, not the object, so a logged object may be gone since).

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "standin/darwin/types.h"

namespace standin::darwin {

using Value =
    std::variant<std::monostate, Word, std::int64_t, double, float, bool, CGPoint, CGSize, CGRect>;

// True for the types a property may hold.
template <class V>
concept PropertyType = std::same_as<V, Word> || std::same_as<V, std::int64_t> ||
    std::same_as<V, double> || std::same_as<V, float> || std::same_as<V, bool> ||
    std::same_as<V, CGPoint> || std::same_as<V, CGSize> || std::same_as<V, CGRect>;

// How a method argument of any scalar shape is logged.
template <class T>
Value ToValue(T v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, float> ||
                std::is_same_v<T, CGPoint> || std::is_same_v<T, CGSize> ||
                std::is_same_v<T, CGRect>) {
    return v;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<Word>(v);
  } else if constexpr (std::is_enum_v<T>) {
    return ToValue(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return static_cast<std::int64_t>(v);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<Word>(v);
  } else {
    // Records beyond the geometry ones are logged as present but unread.
    return std::monostate{};
  }
}

}  // namespace standin::darwin
