#pragma once

// The one seam between the bridge and the machine's libraries. On macOS it is
// the dynamic loader (opening "now" and "global"); on this machine the same
// paths and names resolve to the stand-in's table of frameworks, which fails
// for a path it lacks exactly as the loader fails for a missing file. The
// error's text is the loader's own.
//
// Thread contract: thread-safe.

#include <string_view>

#include "base/error.h"

namespace orvo::darwin {

// Frameworks several parts of the backend open.
inline constexpr std::string_view kCoreFoundationPath =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
inline constexpr std::string_view kSecurityPath =
    "/System/Library/Frameworks/Security.framework/Security";

}  // namespace orvo::darwin

namespace orvo::darwin::detail {

// The loader's default search, for symbols of the system library.
inline void* const kDefaultSearch = reinterpret_cast<void*>(-2);

[[nodiscard]] base::Result<void*> openLibrary(std::string_view path);
[[nodiscard]] base::Result<void*> librarySymbol(void* handle, std::string_view name);

}  // namespace orvo::darwin::detail
