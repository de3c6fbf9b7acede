#pragma once

// The renderer's way to the platform: every Metal, Core Animation, Core
// Graphics and Core Foundation call goes through these few functions, built
// on the Objective-C bridge's sends. load opens the frameworks once per
// process and keeps its first failure, which every later caller gets.
//
// Thread contract: thread-safe; objects follow the platform's rules (a
// renderer's objects are used on its UI thread, pipelines also on its worker).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::gpu::metal::detail {

using darwin::Id;
using darwin::Word;

// The C entry points the renderer binds; the optional ones may be null.
struct Functions {
  Id (*MTLCreateSystemDefaultDevice)() = nullptr;
  Id (*CGColorSpaceCreateWithName)(Id name) = nullptr;
  void (*CGColorSpaceRelease)(Id space) = nullptr;
  // Optional: without them no precompiled library is loaded.
  Id (*dispatch_data_create)(const void* buffer, size_t size, Id queue, Id destructor) = nullptr;
  void (*dispatch_release)(Id object) = nullptr;
  // The trim timer on the main run loop.
  double (*CFAbsoluteTimeGetCurrent)() = nullptr;
  Id (*CFRunLoopGetMain)() = nullptr;
  Id (*CFRunLoopTimerCreate)(Id allocator, double fireDate, double interval, Word flags, Word order,
                             void (*callout)(Id timer, void* info), void* context) = nullptr;
  void (*CFRunLoopAddTimer)(Id loop, Id timer, Id mode) = nullptr;
  void (*CFRunLoopTimerSetNextFireDate)(Id timer, double date) = nullptr;
  void (*CFRunLoopTimerInvalidate)(Id timer) = nullptr;
  void (*CFRelease)(Id object) = nullptr;
  Id kCFRunLoopCommonModes = 0;
  // Optional: the presenter's thread keeps the default quality of service
  // without it.
  int (*pthread_set_qos_class_self_np)(unsigned qos, int priority) = nullptr;
};

// What load made: the functions, the sRGB colour space, and where the name
// of the extended-sRGB one lives (null, or holding 0, on a system without
// it).
struct Platform {
  Functions fn;
  Id srgb = 0;
  const Id* extendedSRGBName = nullptr;
};

// A new extended-sRGB colour space (+1); 0 when the system has none.
Id newExtendedSRGB(const Platform& p);

// Opens the libraries and binds the functions, once; the first failure is
// "metal: cannot load <path>: <cause>" or "metal: <cause>".
base::Result<const Platform*> load();

inline darwin::Sel sel(std::string_view name) { return darwin::sel(name); }

template <class... Args>
Word send(Id obj, std::string_view selector, Args... words) {
  static_assert(sizeof...(Args) <= 8, "metal: send takes at most 8 argument words");
  return darwin::send(obj, selector, words...);
}

// Sends release when *slot holds an object, and empties it.
inline void release(Id* slot) {
  if (*slot == 0) return;
  darwin::release(*slot);
  *slot = 0;
}

// Runs fn inside an autorelease pool. A C++ thread is its operating-system
// thread, so no locking to one is needed.
template <class F>
decltype(auto) pool(F&& fn) {
  return darwin::withPool(std::forward<F>(fn));
}

// An autoreleased string of text.
Id nsString(std::string_view text);
// The error's localized description; "unknown error" for none.
std::string describe(Id error);
// "metal: no <what>" for nil; "metal: <what> has no <selector>" for the first
// selector obj does not answer; else null.
base::Error need(Id obj, std::string_view what, std::initializer_list<std::string_view> selectors);
inline bool respondsTo(Id obj, std::string_view selector) {
  return darwin::respondsTo(obj, selector);
}

}  // namespace orvo::gpu::metal::detail
