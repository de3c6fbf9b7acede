#pragma once

// Deferred messages: a status or error text stored without a language, as a
// catalog key and its arguments packed into one ordinary string, so that a
// note kept by the state model or first-run setup reads in whatever language
// is shown when a page draws it, even after a language switch.
//
//   std::string note = locales::Message("firstrunMirrorProgress", 12, 40);
//   ...
//   ui::Text(locales::Text(note));   // English or Chinese, as shown now
//
// The stored form is the zero byte, "kuvo:" and the JSON object
// {"Key":key,"Args":[...]} (Args null when there are none), written as Go's
// encoding/json writes it. Arguments are positional: Text names them with the
// argument-name table (catalog.h) and localises every text argument first, so
// a deferred message nested as an argument follows the language too. Any
// other string, and a deferred message that does not decode, passes through
// Text unchanged.
//
// NewError makes an error value of the same kind: its Message() is the
// deferred form, so ErrorText (or Text of the message) gives its text in the
// language current at the time of the call.
//
// Thread contract: pure functions over the read-only catalog; any thread.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/i18n/value.h"

namespace kuvo::locales {

namespace detail {
std::string message(std::string_view key, std::span<const orvo::i18n::Value> args);
base::Error newError(std::string_view key, std::vector<orvo::i18n::Value> args);
// What an accessor's "any value" argument formats as: an error becomes its
// text in the current language (so a message error reads as text, not as
// its stored form); any other value is passed on unchanged.
orvo::i18n::Value objectArgument(orvo::i18n::Value value);
}  // namespace detail

// The deferred message of `key` with positional arguments: texts (a nested
// deferred message is a text), integers, floats, booleans or nulls. An error
// argument is stored as its text. Never fails: a value JSON cannot hold (a
// non-finite float) leaves only the six prefix bytes.
template <class... Args>
std::string Message(std::string_view key, const Args&... args) {
  const std::array<orvo::i18n::Value, sizeof...(Args)> values{orvo::i18n::Value(args)...};
  return detail::message(key, values);
}

// `s` in the current language when it is a deferred message of this catalog;
// otherwise `s` unchanged.
std::string Text(std::string_view s);

// The payload of an error made by NewError: the key and the arguments exactly
// as given, error values included. base::As<MessageError>(err) finds it.
struct MessageError {
  std::string key;
  std::vector<orvo::i18n::Value> args;

  // The text in the current language; each non-null error argument is
  // replaced by its own text, localised in turn when that is deferred.
  std::string Error() const;
};

// An error whose text is the message of `key` in the language current when
// it is shown. It wraps nothing.
template <class... Args>
base::Error NewError(std::string_view key, const Args&... args) {
  return detail::newError(key, std::vector<orvo::i18n::Value>{orvo::i18n::Value(args)...});
}

// The text of any error in the current language: Text of its message.
std::string ErrorText(const base::Error& err);

}  // namespace kuvo::locales
