#pragma once

// Bound services: application objects whose methods web pages call through
// the page bridge as "Service.Method". C++ has no run-time reflection, so a
// service describes itself when it is bound: its type name and its methods,
// each given by name and member-function pointer. Parameter and result types
// are described by tsgen::TypeOf (records through tsgen::Record) and checked
// once, at binding, against the bridge's JSON rules.
//
//   auto calc = std::make_shared<Calc>();
//   base::Result<void> bound = orvo::Bind(orvo::ServiceValue(calc, "Calc",
//       orvo::Method("Add", &Calc::Add), orvo::Method("Join", &Calc::Join)));
//
// A method may take a base::Context first (the call's context, which names
// the calling window; see CallerWindow), channel parameters
// (orvo::Channel<T>*), and as its last parameter orvo::Variadic<T> for any
// number of further arguments. It returns nothing, a value, a base::Error,
// a base::Result<T> (a value and an error), or a std::tuple of results (which
// binding refuses beyond a value and an error). A method that throws replies
// "panic: ..." to the page and the process goes on.
//
// Thread contract: binding and lookups from any thread (one reader-writer
// lock); methods run on call tasks of their own, concurrently.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "orvo/internal/tsgen/describe.h"
#include "orvo/services/channel.h"

namespace orvo {

// The last parameter of a method that takes any number of further arguments.
template <class T>
struct Variadic {
  std::vector<T> Values;
};

namespace tsgen::detail {

template <>
struct Describe<base::Error> {
  static void fill(Type& t) {
    t.Kind = Kind::Interface;
    t.Name = "error";
    t.IsError = true;
  }
};

template <>
struct Describe<base::Context> {
  static void fill(Type& t) {
    t.Kind = Kind::Interface;
    t.Name = "context.Context";
    t.IsContext = true;
  }
};

template <class T>
struct Describe<Variadic<T>> {
  static void fill(Type& t) { Describe<std::vector<T>>::fill(t); }
};

}  // namespace tsgen::detail

// What a call draws a method's arguments from (the window layer makes it).
class callFrame {
 public:
  virtual ~callFrame() = default;
  // The context handed to a method's context parameter.
  virtual const base::Context& context() = 0;
  virtual size_t argCount() = 0;
  // Reads argument j (0-based) into out, a value of type t; an absent argument
  // leaves out as it is. Errors are the call's argument errors.
  virtual base::Error decodeArg(size_t j, const tsgen::Type* t, void* out) = 0;
  // Opens the channel that argument j names.
  virtual base::Result<std::shared_ptr<channelSink>> openChannel(size_t j) = 0;
};

// A method's outcome: its value (null when it has none) and its error.
struct callResult {
  std::shared_ptr<void> value;
  const tsgen::Type* type = nullptr;
  base::Error err;
};

// A method's signature as binding sees it.
struct signature {
  bool firstContext = false;
  std::vector<const tsgen::Type*> params;  // after the context; a channel's value type
  std::vector<bool> chans;
  bool variadic = false;
  std::vector<const tsgen::Type*> results;
};

// One method as described by its service.
struct methodSpec {
  std::string name;
  signature sig;
  std::function<callResult(callFrame&)> run;
};

// A value to bind: its type's name, whether it is missing, and its methods.
struct boundValue {
  std::string typeName;
  bool missing = false;
  std::vector<methodSpec> methods;
};

struct method {
  std::string service;
  std::string name;
  std::function<callResult(callFrame&)> fn;
  bool ctx = false;
  std::vector<const tsgen::Type*> params;
  bool variadic = false;
  std::vector<bool> chans;
  bool streams = false;
  const tsgen::Type* result = nullptr;
  bool hasErr = false;
};

// Binds a value under its type's name, or under the given name.
[[nodiscard]] base::Result<void> Bind(const boundValue& value);
[[nodiscard]] base::Result<void> BindAs(const std::string& name, const boundValue& value);
// Registers the generator that ORVO_GENERATE runs (at most one).
void SetClientGenerator(std::function<base::Error(const std::string& path)> generator);

// ---- Framework-internal ----
[[nodiscard]] base::Result<void> bind(const std::string& name, const boundValue& value,
                                      bool internal);
[[nodiscard]] base::Result<void> bindFuncs(const std::string& name,
                                           const std::vector<methodSpec>& funcs);
[[nodiscard]] base::Result<method> newMethod(const std::string& service, const methodSpec& spec);
std::shared_ptr<const method> lookupMethod(const std::string& fullName);
[[nodiscard]] base::Result<void> writeClient(const std::string& path);

namespace detail {

template <class A>
struct param {
  using storage = std::decay_t<A>;
  static constexpr bool isChannel = false;
  static constexpr bool isContext = std::is_same_v<storage, base::Context>;
  static constexpr bool isVariadic = false;
  static const tsgen::Type* type() { return tsgen::TypeOf<storage>(); }
  static A pass(storage& s) { return s; }
};

template <class T>
struct param<Channel<T>*> {
  using storage = Channel<T>;
  static constexpr bool isChannel = true;
  static constexpr bool isContext = false;
  static constexpr bool isVariadic = false;
  static const tsgen::Type* type() { return tsgen::TypeOf<T>(); }
  static Channel<T>* pass(storage& s) { return &s; }
};

template <class T>
struct param<Variadic<T>> {
  using storage = Variadic<T>;
  static constexpr bool isChannel = false;
  static constexpr bool isContext = false;
  static constexpr bool isVariadic = true;
  static const tsgen::Type* type() { return tsgen::TypeOf<std::vector<T>>(); }
  static Variadic<T> pass(storage& s) { return std::move(s); }
};

template <class R>
struct results {
  static std::vector<const tsgen::Type*> types() { return {tsgen::TypeOf<R>()}; }
  static callResult make(R&& r) {
    auto value = std::make_shared<R>(std::move(r));
    return {std::static_pointer_cast<void>(value), tsgen::TypeOf<R>(), {}};
  }
};
template <>
struct results<base::Error> {
  static std::vector<const tsgen::Type*> types() { return {tsgen::TypeOf<base::Error>()}; }
  static callResult make(base::Error&& err) { return {nullptr, nullptr, std::move(err)}; }
};
template <class T>
struct results<base::Result<T>> {
  static std::vector<const tsgen::Type*> types() {
    if constexpr (std::is_void_v<T>) {
      return {tsgen::TypeOf<base::Error>()};
    } else {
      return {tsgen::TypeOf<T>(), tsgen::TypeOf<base::Error>()};
    }
  }
  static callResult make(base::Result<T>&& r) {
    if (!r) return {nullptr, nullptr, r.error()};
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return results<T>::make(std::move(*r));
    }
  }
};
template <class... R>
struct results<std::tuple<R...>> {
  static std::vector<const tsgen::Type*> types() { return {tsgen::TypeOf<R>()...}; }
  // Binding refuses tuples other than (value, error), so only those run.
  static callResult make(std::tuple<R...>&& r) {
    if constexpr (sizeof...(R) == 2 &&
                  std::is_same_v<std::tuple_element_t<1, std::tuple<R...>>, base::Error>) {
      if (std::get<1>(r)) return {nullptr, nullptr, std::get<1>(r)};
      return results<std::tuple_element_t<0, std::tuple<R...>>>::make(std::move(std::get<0>(r)));
    } else {
      return {};
    }
  }
};

template <class... A>
signature signatureOf() {
  signature sig;
  [[maybe_unused]] size_t i = 0;
  (
      [&] {
        using P = param<A>;
        if (i++ == 0 && P::isContext) {
          sig.firstContext = true;
          return;
        }
        sig.params.push_back(P::type());
        sig.chans.push_back(P::isChannel);
        sig.variadic = P::isVariadic;
      }(),
      ...);
  return sig;
}

// Fills the argument slots in order; the first failure stops.
template <class... A, size_t... I>
base::Error fillSlots(callFrame& frame, std::tuple<typename param<A>::storage...>& slots,
                      std::index_sequence<I...>) {
  base::Error err;
  [[maybe_unused]] size_t j = 0;
  (
      [&] {
        if (err) return;
        using P = param<A>;
        auto& slot = std::get<I>(slots);
        if constexpr (P::isContext) {
          if (I == 0) {
            slot = frame.context();
            return;
          }
        }
        if constexpr (P::isChannel) {
          base::Result<std::shared_ptr<channelSink>> sink = frame.openChannel(j++);
          if (!sink) {
            err = sink.error();
            return;
          }
          slot.init(*sink);
        } else if constexpr (P::isVariadic) {
          const tsgen::Type* elem = P::type()->Elem;
          for (size_t k = j; k < frame.argCount() && !err; ++k) {
            slot.Values.emplace_back();
            err = frame.decodeArg(k, elem, &slot.Values.back());
          }
          j = frame.argCount();
        } else {
          err = frame.decodeArg(j++, P::type(), &slot);
        }
      }(),
      ...);
  return err;
}

template <class R, class... A>
methodSpec makeSpec(std::string name, std::function<R(A...)> fn) {
  methodSpec spec{.name = std::move(name), .sig = signatureOf<A...>()};
  if constexpr (!std::is_void_v<R>) spec.sig.results = results<R>::types();
  spec.run = [fn = std::move(fn)](callFrame& frame) -> callResult {
    std::tuple<typename param<A>::storage...> slots;
    if (base::Error err = fillSlots<A...>(frame, slots, std::index_sequence_for<A...>{}); err)
      return {nullptr, nullptr, err};
    auto invoke = [&]<size_t... I>(std::index_sequence<I...>)->R {
      return fn(param<A>::pass(std::get<I>(slots))...);
    };
    if constexpr (std::is_void_v<R>) {
      invoke(std::index_sequence_for<A...>{});
      return {};
    } else {
      return results<R>::make(invoke(std::index_sequence_for<A...>{}));
    }
  };
  return spec;
}

}  // namespace detail

// A method of a bound value, by name and member function.
template <class C, class R, class... A>
auto Method(std::string name, R (C::*fn)(A...)) {
  return [name = std::move(name), fn](std::shared_ptr<C> receiver) {
    return detail::makeSpec<R, A...>(name, std::function<R(A...)>([receiver, fn](A... args) -> R {
                                       return ((*receiver).*fn)(std::forward<A>(args)...);
                                     }));
  };
}
template <class C, class R, class... A>
auto Method(std::string name, R (C::*fn)(A...) const) {
  return [name = std::move(name), fn](std::shared_ptr<C> receiver) {
    return detail::makeSpec<R, A...>(name, std::function<R(A...)>([receiver, fn](A... args) -> R {
                                       return ((*receiver).*fn)(std::forward<A>(args)...);
                                     }));
  };
}

// A plain function bound as a method (bindFuncs).
template <class F>
methodSpec Func(std::string name, F fn) {
  return detail::makeSpec(std::move(name), std::function(std::move(fn)));
}

// A value to bind: the receiver (null: "orvo: cannot bind nil"), its type's
// name, and its methods; binding lists them sorted by name.
template <class C, class... M>
boundValue ServiceValue(std::shared_ptr<C> receiver, std::string typeName, M... methods) {
  boundValue value{.typeName = std::move(typeName), .missing = receiver == nullptr};
  if (receiver != nullptr) (value.methods.push_back(methods(receiver)), ...);
  return value;
}
}  // namespace orvo
