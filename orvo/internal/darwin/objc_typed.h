#pragma once

// Typed message sends: the runtime's send entry seen through one declared C
// shape, for messages whose arguments or result include floating-point values
// or geometry records. The shape is written as a function type of the
// arguments after the receiver and selector:
//
//   NSRect frame = sendTyped<NSRect()>(window, "frame");
//   sendTyped<void(NSRect, bool)>(window, "setFrame:display:", rect, true);
//   double scale = sendTyped<double()>(window, "backingScaleFactor");
//   sendSuperTyped<void(NSSize)>(self, "OrVoView", cmd, size);
//
// Arguments convert to the declared types before the call, so the callee
// reads exactly the declared shape (an int literal for an unsigned argument
// widens to a full word). The entry points are the ones load bound: a record
// result too large for registers goes through the _stret entry on x86-64 (the
// caller's hidden result pointer), everything else through the plain one. A
// message to nil answers a zero result of the shape.

#include <string_view>
#include <type_traits>

#include "orvo/internal/darwin/objc.h"

namespace orvo::darwin {

namespace detail {
void* msgSendStretEntry();
void* msgSendSuperStretEntry();

// Whether the platform returns R through a hidden pointer.
template <class R>
constexpr bool returnsInMemory() {
#if defined(__x86_64__)
  if constexpr (std::is_class_v<R>) return sizeof(R) > 16;
#endif
  return false;
}

template <class Sig>
struct TypedSend;

template <class R, class... A>
struct TypedSend<R(A...)> {
  static R call(Id receiver, Sel selector, A... args) {
    if constexpr (returnsInMemory<R>()) {
      // The platform's _stret entry leaves the result alone for nil.
      if (receiver == 0) return R{};
      return reinterpret_cast<R (*)(Id, Word, A...)>(msgSendStretEntry())(receiver, selector.word,
                                                                          args...);
    } else {
      return reinterpret_cast<R (*)(Id, Word, A...)>(msgSendEntry())(receiver, selector.word,
                                                                     args...);
    }
  }

  static R callSuper(objcSuper* super, Sel selector, A... args) {
    if constexpr (returnsInMemory<R>()) {
      return reinterpret_cast<R (*)(objcSuper*, Word, A...)>(msgSendSuperStretEntry())(
          super, selector.word, args...);
    } else {
      return reinterpret_cast<R (*)(objcSuper*, Word, A...)>(msgSendSuperEntry())(
          super, selector.word, args...);
    }
  }
};
}  // namespace detail

template <class Sig, class... Args>
auto sendTyped(Id receiver, Sel selector, Args&&... args) {
  return detail::TypedSend<Sig>::call(receiver, selector, std::forward<Args>(args)...);
}

template <class Sig, class... Args>
auto sendTyped(Id receiver, std::string_view selector, Args&&... args) {
  return detail::TypedSend<Sig>::call(receiver, sel(selector), std::forward<Args>(args)...);
}

// The superclass's implementation of selector for receiver, with a declared
// shape; className names the overriding class, as for sendSuper.
template <class Sig, class... Args>
auto sendSuperTyped(Id receiver, std::string_view className, Sel selector, Args&&... args) {
  objcSuper super{receiver, superclass(className)};
  return detail::TypedSend<Sig>::callSuper(&super, selector, std::forward<Args>(args)...);
}

// setFrameSize: and the like, run by the superclass.
inline void sendSuperSize(Id receiver, std::string_view className, Sel selector, NSSize size) {
  sendSuperTyped<void(NSSize)>(receiver, className, selector, size);
}

// hitTest: and the like, run by the superclass.
inline Id sendSuperPoint(Id receiver, std::string_view className, Sel selector, NSPoint point) {
  return sendSuperTyped<Id(NSPoint)>(receiver, className, selector, point);
}

}  // namespace orvo::darwin
