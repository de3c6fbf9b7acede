#pragma once

// FunctionRef<R(A...)> refers to a callable for the length of one call that
// takes it, without owning or copying it: the parameter type of a function
// that calls what it is given before it returns and keeps nothing of it.
// A std::function parameter made from a lambda that captures more than two
// references allocates its copy on the heap at every call; a build pass
// makes thousands of such calls in every frame.
//
//   void Each(base::FunctionRef<void(int)> fn);
//   Each([&](int i) { sum += i * scale; });  // no copy, no allocation
//
// It is a parameter type only: one held past the full expression that made
// it refers to a callable that is gone. Made from a null pointer or an empty
// std::function it is empty itself (false), and calling an empty one stops
// the program.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/error.h"

namespace base {

template <class Signature>
class FunctionRef;

template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  FunctionRef() = default;
  FunctionRef(std::nullptr_t) {}

  // A function, named or by pointer, is kept by its address.
  FunctionRef(R (*fn)(A...)) noexcept {
    if (fn == nullptr) return;
    obj_ = reinterpret_cast<void*>(fn);
    call_ = [](void* obj, A... args) -> R {
      return reinterpret_cast<R (*)(A...)>(obj)(std::forward<A>(args)...);
    };
  }

  template <class F>
  FunctionRef(F&& f) noexcept
      requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
               !std::is_function_v<std::remove_reference_t<F>> &&
               !std::is_pointer_v<std::remove_cvref_t<F>> && std::is_invocable_r_v<R, F&, A...>) {
    using callable = std::remove_reference_t<F>;
    if constexpr (std::is_member_pointer_v<std::remove_cv_t<callable>> ||
                  std::is_same_v<std::remove_cv_t<callable>, std::function<R(A...)>>) {
      // A member pointer or a std::function may be empty.
      if (!static_cast<bool>(f)) return;
    }
    obj_ = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
    call_ = [](void* obj, A... args) -> R {
      return std::invoke(*static_cast<callable*>(obj), std::forward<A>(args)...);
    };
  }

  R operator()(A... args) const {
    if (call_ == nullptr) base::Fatal("base: an empty FunctionRef was called");
    return call_(obj_, std::forward<A>(args)...);
  }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  void* obj_ = nullptr;
  R (*call_)(void*, A...) = nullptr;
};

}  // namespace base
