#pragma once

// Element-local values: a value that belongs to one element and lives
// exactly as long as that element's state. Local creates it once, with the
// initialiser, under a key chosen by the caller; when the value (or what it
// points to) has a Close() returning base::Error, it is closed when the
// element's state is dropped (at the end of the first frame without the
// element) or when the window's engine ends: an element's values close in
// reverse order of their creation, and never twice.
//
//   auto* watcher = ui::Local<std::unique_ptr<Watcher>>(row, "watch", [&] { return
//   startWatch(path); });
//
// A pointer (raw, unique or shared) that is null when its element goes is
// not closed. Errors from Close are ignored. The returned pointer stays valid
// while the element keeps being built. Thread contract: main (UI) thread only.

#include <any>
#include <concepts>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/error.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {

struct keyHasher {
  size_t operator()(const Key& k) const { return static_cast<size_t>(k.hash()); }
};

// The element-local values of one state: each a shared reference to a value
// of its own type.
struct localValues {
  std::unordered_map<Key, std::any, keyHasher> values;
};

namespace detail {

template <class T>
concept closer = requires(T& v) {
  { v.Close() } -> std::convertible_to<base::Error>;
};

template <class T>
struct pointee {
  using type = void;
};
template <class U>
struct pointee<U*> {
  using type = U;
};
template <class U, class D>
struct pointee<std::unique_ptr<U, D>> {
  using type = U;
};
template <class U>
struct pointee<std::shared_ptr<U>> {
  using type = U;
};

template <class T>
concept closingPointer =
    !std::is_void_v<typename pointee<T>::type> && closer<typename pointee<T>::type>;

}  // namespace detail

// The state of an element's node; null when it has none.
state* stateOf(const node* n);

// Whether a value of type T is closed with its element.
template <class T>
inline constexpr bool kCloseable = detail::closer<T> || detail::closingPointer<T>;

// The value of key in st, made by init when missing or of another type;
// created tells which.
template <class T, class Init>
std::shared_ptr<T> keepLocal(state& st, const Key& key, Init&& init, bool* created) {
  if (st.locals == nullptr) st.locals = std::make_shared<localValues>();
  std::any& slot = st.locals->values[key];
  if (auto* held = std::any_cast<std::shared_ptr<T>>(&slot)) {
    *created = false;
    return *held;
  }
  auto made = std::make_shared<T>(std::forward<Init>(init)());
  slot = made;
  *created = true;
  return made;
}

// keepLocal with the closing registration of a new closeable value.
template <class T, class Init>
T* coreLocal(state& st, const Key& key, Init&& init) {
  bool created = false;
  std::shared_ptr<T> value = keepLocal<T>(st, key, std::forward<Init>(init), &created);
  if constexpr (kCloseable<T>) {
    if (created) {
      st.closes.push_back([value]() -> base::Error {
        if constexpr (detail::closer<T>) {
          return value->Close();
        } else {
          if (*value == nullptr) return base::Error();
          return (*value)->Close();
        }
      });
    }
  }
  return value.get();
}

// The element-local value of type T under key, made by init on first use;
// null (init not called) for an element that is not valid in this pass.
template <class T, class Init>
T* Local(Element e, const Key& key, Init&& init) {
  node* n = e.node();
  state* st = n == nullptr ? nullptr : stateOf(n);
  if (st == nullptr) return nullptr;
  return coreLocal<T>(*st, key, std::forward<Init>(init));
}

}  // namespace orvo::ui
