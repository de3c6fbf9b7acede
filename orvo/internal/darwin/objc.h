#pragma once

// The Objective-C bridge: the one thin layer through which the macOS backend
// reaches AppKit, Foundation, WebKit and the other system frameworks, all
// opened at run time. It opens frameworks by path, binds C entry points by
// name, sends messages, and caches selectors and classes.
//
//   load();                                             // once, before anything else
//   Id app = send(classNamed("NSApplication"), "sharedApplication");
//   if (sendBool(app, "isActive")) ...
//   NSRect f = sendTyped<NSRect()>(window, "frame");     // shapes beyond words: objc_typed.h
//
// Objects returned by send are borrowed unless the selector says otherwise
// (alloc, new, copy, init...); alloc here answers an Owned holder. Strings,
// data, URLs, arrays and errors convert in objc_convert.h, blocks in
// objc_block.h, run-time classes in objc_class.h, Core Foundation and the
// other C entry points in cf.h.
//
// Thread contract: load, the caches and every send may be used from any
// thread (AppKit objects themselves belong to the main thread). Installation
// and programming errors stop the program with "orvo: ..." messages.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/darwin/owned.h"

namespace orvo::darwin {

// Opens the frameworks and binds every entry point; once per process, later
// calls return at once.
void load();

// Opens a library by absolute path (bound now, symbols global); stops with
// "orvo: cannot load <path>: <cause>" when it does not open.
void* mustDlopen(std::string_view path);
// A symbol's address; stops with "orvo: <cause>" when there is none.
void* mustDlsym(void* handle, std::string_view name);
// Binds a typed entry point to a symbol (stopping when it is missing).
template <class F>
void bindSymbol(F*& slot, void* handle, std::string_view name) {
  slot = reinterpret_cast<F*>(mustDlsym(handle, name));
}
// The object stored in an exported constant (the word at the symbol), or nil
// when the symbol is missing or holds nil.
Id constString(void* handle, std::string_view name);
// AppKit's string constant of that name, or a new string of the name itself
// when AppKit exports none.
Id appKitString(std::string_view name);

// The cached selector of a name.
Sel sel(std::string_view name);
// The cached class of a name; stops with "orvo: Objective-C class <name> not
// found" when the runtime has none. (The platform's word for it is `class`.)
Id classNamed(std::string_view name);
// Whether the runtime knows the class (asked each time; never stops).
bool hasClass(std::string_view name);
// The cached superclass of the named class.
Id superclass(std::string_view className);

// Whether the caller runs on the process's main thread (pthread_main_np).
bool onMainThread();

namespace detail {
struct Entries;
const Entries& entries();
void* msgSendEntry();
void* msgSendSuperEntry();

template <class T>
constexpr bool kIsWord = std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> ||
                         std::is_null_pointer_v<T> || std::is_same_v<T, Sel>;

// One argument of send as the word the callee reads: integers widen with
// their sign, pointers and selectors pass as their address.
template <class T>
Word toWord(T v) {
  static_assert(kIsWord<T>, "orvo: send passes words only; floats and records need sendTyped");
  if constexpr (std::is_same_v<T, Sel>) {
    return v.word;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<Word>(v);
  } else if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<Word>(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<Word>(static_cast<std::int64_t>(v));
  } else {
    return static_cast<Word>(v);
  }
}

template <class T>
using AsWord = Word;
}  // namespace detail

// Sends a message whose arguments are all pointer-sized words (at most 10)
// and answers the raw result word: an object, an integer, or a boolean in its
// low byte. More than 10 words does not compile.
template <class... Args>
Word sendSel(Id receiver, Sel selector, Args... words) {
  static_assert(sizeof...(Args) <= 10, "orvo: send takes at most 10 argument words");
  using Fn = Word (*)(Id, Word, detail::AsWord<Args>...);
  return reinterpret_cast<Fn>(detail::msgSendEntry())(receiver, selector.word,
                                                      detail::toWord(words)...);
}

template <class... Args>
Word send(Id receiver, std::string_view selector, Args... words) {
  static_assert(sizeof...(Args) <= 10, "orvo: send takes at most 10 argument words");
  return sendSel(receiver, sel(selector), words...);
}

// True when the result's low byte is not 0.
template <class... Args>
bool sendBool(Id receiver, std::string_view selector, Args... words) {
  return (send(receiver, selector, words...) & 0xff) != 0;
}

template <class... Args>
std::int64_t sendInt(Id receiver, std::string_view selector, Args... words) {
  return static_cast<std::int64_t>(send(receiver, selector, words...));
}

// Runs the superclass's implementation of selector for receiver: className
// names the class that overrides the method (the backend's own), selector is
// the one the override received. At most 8 words.
template <class... Args>
Word sendSuper(Id receiver, std::string_view className, Sel selector, Args... words) {
  static_assert(sizeof...(Args) <= 8, "orvo: sendSuper takes at most 8 argument words");
  objcSuper super{receiver, superclass(className)};
  using Fn = Word (*)(objcSuper*, Word, detail::AsWord<Args>...);
  return reinterpret_cast<Fn>(detail::msgSendSuperEntry())(&super, selector.word,
                                                           detail::toWord(words)...);
}

// False for nil; else whether the object answers respondsToSelector:.
bool respondsTo(Id obj, std::string_view selector);

inline Word boolArg(bool b) { return b ? 1 : 0; }

// Sends retain and answers obj; nil passes through without a message.
Id retain(Id obj);
// Sends release; nil is ignored.
void release(Id obj);
// A new instance of the class (alloc, then init), owned by the holder.
Owned alloc(std::string_view className);

namespace detail {
void* poolPush();
void poolPop(void* token);

class PoolScope {
 public:
  PoolScope() : token_(poolPush()) {}
  ~PoolScope() { poolPop(token_); }
  PoolScope(const PoolScope&) = delete;
  PoolScope& operator=(const PoolScope&) = delete;

 private:
  void* token_;
};
}  // namespace detail

// Runs fn on this thread inside an autorelease pool, which is popped however
// fn leaves; answers what fn answers.
template <class F>
decltype(auto) withPool(F&& fn) {
  detail::PoolScope pool;
  return std::forward<F>(fn)();
}

}  // namespace orvo::darwin
