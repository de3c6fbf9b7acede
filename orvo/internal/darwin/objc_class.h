#pragma once

// Classes the backend defines at run time (named with the prefix "OrVo", once
// per process). A method is a selector and a program function that takes the
// receiver, the selector and the method's arguments with their exact types;
// its type encoding follows from them.
//
//   bool shouldClose(Id self, Sel cmd, Id sender);
//   Id cls = classDef("OrVoWindowDelegate", "NSObject", {"NSWindowDelegate"},
//                     {method("windowShouldClose:", &shouldClose)});
//
// The classes have no instance variables: a method finds its record in the
// backend's registries by the receiver. Thread contract: define classes on
// one thread before they are used.

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/darwin/objc_encoding.h"
#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin {

struct objcMethod {
  std::string selector;
  void* imp = nullptr;
  std::string types;
};

// A method from a function; `types` overrides the derived encoding (for word
// arguments that are counts or masks rather than objects).
template <class R, class... A>
objcMethod method(std::string_view selector, R (*fn)(Id, Sel, A...), std::string_view types = {}) {
  return {std::string(selector), reinterpret_cast<void*>(fn),
          types.empty() ? detail::methodEncoding<R, A...>() : std::string(types)};
}

// A method from a lambda without captures.
template <class F>
requires requires(F fn) { +fn; }
objcMethod method(std::string_view selector, F fn, std::string_view types = {}) {
  return method(selector, +fn, types);
}

// Defines and registers a class below superName that adopts the protocols the
// runtime knows (unknown names are skipped) and has the given methods;
// stores it in the class cache and answers it. Stops with "orvo: cannot
// register class <name>: <cause>" when it cannot (a class of that name
// exists, the superclass is unknown, a selector is listed twice).
Id classDef(std::string_view name, std::string_view superName,
            const std::vector<std::string_view>& protocols, const std::vector<objcMethod>& methods);

}  // namespace orvo::darwin
