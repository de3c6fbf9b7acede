/*
 * Finds the user's folders from environment variables on each call, keeping nothing between calls.
 * The three XDG lookups share one helper, which prefers the variable and otherwise joins a
 * fallback to $HOME. Folders are neither created nor checked for existence.
 */
#include "base/user_dirs.h"

#include <cstdlib>
#include <string_view>

#include "base/filepath.h"

namespace base {

namespace {

// Unset and empty variables both come back as an empty view, so callers test just one case.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

Result<std::string> xdgDir(const char* variable, std::string_view fallback) {
  std::string_view dir = environment(variable);
  if (!dir.empty()) {
    if (!filepath::IsAbs(dir)) return Fail(Errorf("path in ${} is relative", variable));
    // Copies the text, because the view points into the environment's own storage.
    return std::string(dir);
  }
  std::string_view home = environment("HOME");
  if (home.empty()) return Fail(Errorf("neither ${} nor $HOME are defined", variable));
  return std::string(home) + "/" + std::string(fallback);
}

}  // namespace

Result<std::string> UserHomeDir() {
  std::string_view home = environment("HOME");
  if (home.empty()) return Fail(Error::New("$HOME is not defined"));
  return std::string(home);
}

Result<std::string> UserConfigDir() { return xdgDir("XDG_CONFIG_HOME", ".config"); }
Result<std::string> UserCacheDir() { return xdgDir("XDG_CACHE_HOME", ".cache"); }
Result<std::string> UserDataDir() { return xdgDir("XDG_DATA_HOME", ".local/share"); }

}  // namespace base
