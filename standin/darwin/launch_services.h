#pragma once

// Launch Services' default URL-scheme handlers, kept in the process: setting a
// handler records the bundle identifier for the (case-insensitive) scheme and
// copying it answers a new string. Tests read and clear the table.
//
// Thread contract: thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "standin/darwin/types.h"

namespace standin::darwin {

std::optional<std::string> DefaultUrlSchemeHandler(std::string_view scheme);
void ResetUrlSchemeHandlers();

namespace abi {
OSStatus LSSetDefaultHandlerForURLScheme(Id scheme, Id bundleId);
// +1, or NULL when the scheme has no handler.
Id LSCopyDefaultHandlerForURLScheme(Id scheme);
}  // namespace abi

}  // namespace standin::darwin
