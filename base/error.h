#pragma once

// Error is the failure value of every fallible call in the program: a cheap,
// immutable, nullable handle to a message, an optional cause (the error it
// wraps) and an optional typed payload. A default-constructed Error means "no
// error"; `if (err)` asks whether there is one.
//
//   BASE_DEFINE_ERROR(ErrNotPaired, "zibapi: not paired");  // a fixed error
//   base::Error err = base::Wrap(ErrNotPaired(), "load");   // "load: zibapi: not paired"
//   base::Is(err, ErrNotPaired());                          // true, through any depth
//   if (const ApiError* api = base::As<ApiError>(err)) ...  // typed payloads
//
// Fixed errors are compared by identity, never by text. Copies share one
// immutable representation, so Error is safe to pass between threads.
// Result<T> is the return type of fallible functions: std::expected<T, Error>.

#include <fmt/format.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace base {

namespace detail {
// One address per payload type stands in for RTTI.
template <class T>
const void* PayloadTag() {
  static const char tag = 0;
  return &tag;
}
}  // namespace detail

// [[nodiscard]]: a function whose only result is an Error reports its failure
// through it, so dropping one loses the failure; a caller that means to ignore
// one says why, with `(void)` and a comment.
class [[nodiscard]] Error {
 public:
  Error() = default;

  // A new error with this exact message and no cause.
  static Error New(std::string message);
  // An error with its own full message that wraps `cause` (Is/As see through it).
  static Error Wrapping(std::string message, Error cause);
  // An error carrying a typed payload that As<T> finds; `message` is its text.
  template <class T>
  static Error WithPayload(T payload, std::string message, Error cause = {}) {
    auto shared = std::make_shared<const T>(std::move(payload));
    return Error(std::move(message), std::move(cause), detail::PayloadTag<T>(), std::move(shared));
  }

  explicit operator bool() const { return rep_ != nullptr; }
  bool IsNull() const { return rep_ == nullptr; }

  // The full text; empty for the null error.
  const std::string& Message() const;
  // The wrapped error; null when there is none.
  const Error& Cause() const;

  // The payload of this link only (not the chain), or null.
  template <class T>
  const T* Payload() const {
    return static_cast<const T*>(payloadIf(detail::PayloadTag<T>()));
  }

  // Identity: two errors are the same when they share one representation.
  bool SameAs(const Error& other) const { return rep_ == other.rep_; }

 private:
  struct Rep;
  const void* payloadIf(const void* tag) const;
  Error(std::string message, Error cause, const void* tag, std::shared_ptr<const void> payload);

  std::shared_ptr<const Rep> rep_;
};

template <class T>
using Result = std::expected<T, Error>;

// The success value of a Result<void>-returning function: `return base::Ok();`.
inline Result<void> Ok() { return {}; }
// Turns an Error into the failed state of any Result: `return base::Fail(err);`.
inline std::unexpected<Error> Fail(Error err) { return std::unexpected<Error>(std::move(err)); }

// A new error from a fmt format string.
template <class... Args>
Error Errorf(fmt::format_string<Args...> format, Args&&... args) {
  return Error::New(fmt::format(format, std::forward<Args>(args)...));
}

// "prefix: cause" wrapping cause. A null cause gives a null error, so
// `return Wrap(step(), "x")` passes success through.
Error Wrap(const Error& cause, std::string_view prefix);
// "cause: detail" wrapping cause, the form of a fixed error given a detail.
Error WithDetail(const Error& cause, std::string_view detail);

// True when err or any error it wraps is target (by identity). Is(x, null) is
// true only for a null x.
bool Is(const Error& err, const Error& target);

// The first payload of type T along err's chain, or null.
template <class T>
const T* As(const Error& err) {
  for (const Error* link = &err; *link; link = &link->Cause()) {
    if (const T* payload = link->template Payload<T>()) return payload;
  }
  return nullptr;
}

// Stops the program for a programming error: writes exactly `message` and a
// newline to standard error, then aborts. Never returns.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace base

// Defines a fixed error as a function returning one process-wide instance:
//   BASE_DEFINE_ERROR(ErrClosed, "orvo: closed");  ...  base::Is(err, ErrClosed())
// Use in a .cpp, or with `inline` semantics in a header (the function is inline).
#define BASE_DEFINE_ERROR(name, text)                                            \
  inline const ::base::Error& name() {                                           \
    static const ::base::Error* e = new ::base::Error(::base::Error::New(text)); \
    return *e;                                                                   \
  }

// fmt support so errors format as their message: fmt::format("{}", err).
template <>
struct fmt::formatter<base::Error> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const base::Error& err, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(err.Message(), ctx);
  }
};
