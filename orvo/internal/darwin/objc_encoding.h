#pragma once

// Objective-C type encodings derived from C++ types, for the methods of
// classes defined at run time and the signatures of blocks. Pointer-sized
// words encode as objects ('@'): the backend's word arguments are objects far
// more often than counts, and callers that care pass an explicit encoding.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin::detail {

template <class T>
std::string_view encodingOf() {
  if constexpr (std::is_void_v<T>) {
    return "v";
  } else if constexpr (std::is_same_v<T, Word>) {
    return "@";
  } else if constexpr (std::is_same_v<T, Sel>) {
    return ":";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "B";
  } else if constexpr (std::is_same_v<T, double>) {
    return "d";
  } else if constexpr (std::is_same_v<T, float>) {
    return "f";
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return "q";
  } else if constexpr (std::is_same_v<T, unsigned long long>) {
    return "Q";
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return "i";
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return "I";
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    return "s";
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    return "S";
  } else if constexpr (std::is_same_v<T, NSPoint>) {
    return "{CGPoint=dd}";
  } else if constexpr (std::is_same_v<T, NSSize>) {
    return "{CGSize=dd}";
  } else if constexpr (std::is_same_v<T, NSRect>) {
    return "{CGRect={CGPoint=dd}{CGSize=dd}}";
  } else if constexpr (std::is_same_v<T, caFrameRateRange>) {
    return "{CAFrameRateRange=fff}";
  } else if constexpr (std::is_same_v<T, nsRange>) {
    return "{_NSRange=QQ}";
  } else if constexpr (std::is_pointer_v<T>) {
    return "^v";
  } else {
    static_assert(std::is_void_v<T>, "orvo: no Objective-C encoding for this type");
  }
}

// "v@:@" for a method void (id, SEL, id).
template <class R, class... A>
std::string methodEncoding() {
  std::string out(encodingOf<R>());
  out += "@:";
  ((out += encodingOf<A>()), ...);
  return out;
}

// "v@?B" for a block void (^)(BOOL).
template <class R, class... A>
std::string blockEncoding() {
  std::string out(encodingOf<R>());
  out += "@?";
  ((out += encodingOf<A>()), ...);
  return out;
}

}  // namespace orvo::darwin::detail
