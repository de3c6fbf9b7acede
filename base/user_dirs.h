#pragma once

// The user's standard folders, found the way Go's os package finds them on
// Unix: $HOME for the home folder, and the XDG variables with their usual
// fallbacks under it for configuration, caches and application data.
//
//   base::Result<std::string> config = base::UserConfigDir();  // "~/.config"
//
// Thread contract: thread-safe as long as nobody changes the environment.

#include <string>

#include "base/error.h"

namespace base {

// $HOME; fails with "$HOME is not defined" when it is empty.
[[nodiscard]] Result<std::string> UserHomeDir();
// $XDG_CONFIG_HOME, else $HOME/.config.
[[nodiscard]] Result<std::string> UserConfigDir();
// $XDG_CACHE_HOME, else $HOME/.cache.
[[nodiscard]] Result<std::string> UserCacheDir();
// $XDG_DATA_HOME, else $HOME/.local/share.
[[nodiscard]] Result<std::string> UserDataDir();
// Each XDG variable must hold an absolute path when set; a relative one fails
// with "path in $XDG_..._HOME is relative"; with neither it and $HOME set the
// error is "neither $XDG_..._HOME nor $HOME are defined".

}  // namespace base
