#pragma once

// Package-private: what the state's actions share. A refusal returned to a
// calling page is a plain error whose text is a catalog text already in the
// current language.

#include <string>
#include <string_view>

#include "apps/mac/locales/deferred.h"
#include "base/error.h"

namespace kuvo::appstate::detail {

template <class... Args>
base::Error Refusal(std::string_view key, const Args&... args) {
  return base::Error::New(locales::Text(locales::Message(key, args...)));
}

inline base::Error NotConnected() { return Refusal("actionNotConnected"); }

// The longest message text, in code points.
inline constexpr size_t kMessageLimit = 10000;

// `cwd` with the home folder written as "~/" (the engine may be on another
// Mac, under another home); unchanged unless it lies strictly inside `home`.
std::string HomeRelative(std::string_view home, std::string_view cwd);

// The text of a failed task creation, in the current language.
std::string DescribeTaskCreate(const base::Error& err);

}  // namespace kuvo::appstate::detail
