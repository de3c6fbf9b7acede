#pragma once

// Sending a message from the stand-in's own C++ code: the method is looked up
// as the send entries look it up (overrides made at run time included) and
// called with exactly the argument types given, so
//
//   Id copy = Send<Id>(obj, "copy");
//   Send<void>(view, "setFrameSize:", CGSize{10, 20});
//
// runs what a message from the program would run. A nil receiver answers zero
// and runs nothing; a selector that no class implements stops the program.
// Integer arguments must be 64 bits wide (Word or std::int64_t), as the
// callee reads whole registers.

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "standin/darwin/runtime.h"
#include "standin/darwin/types.h"

namespace standin::darwin {

namespace detail {
template <class T>
constexpr bool kWholeWord = !std::is_integral_v<T> || std::is_same_v<T, bool> || sizeof(T) == 8;
}  // namespace detail

// The implementation a message sel to receiver runs; stops the program when
// there is none.
void* LookUp(Id receiver, Sel sel);

template <class R, class... A>
R SendSel(Id receiver, Sel sel, A... args) {
  static_assert((detail::kWholeWord<A> && ...), "standin: pass integers as Word or std::int64_t");
  if (receiver == 0) {
    if constexpr (std::is_void_v<R>) {
      return;
    } else {
      return R{};
    }
  }
  return reinterpret_cast<R (*)(Id, Sel, A...)>(LookUp(receiver, sel))(receiver, sel, args...);
}

template <class R, class... A>
R Send(Id receiver, std::string_view selector, A... args) {
  return SendSel<R>(receiver, GetRuntime().Intern(selector), args...);
}

// Whether receiver answers sel (false for nil).
bool Responds(Id receiver, std::string_view selector);

// obj retained (+1), or nil for nil; for a field that keeps what it is given.
inline Id Retained(Id obj) { return Send<Id>(obj, "retain"); }
// Gives up one reference to obj; nothing for nil.
inline void Release(Id obj) { Send<void>(obj, "release"); }

}  // namespace standin::darwin
