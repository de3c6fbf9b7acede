/*
 * Shortens paths against the home folder and keeps a short, duplicate-free list of chosen folders.
 */
#include "apps/mac/ui_task_cwd.h"

#include "base/user_dirs.h"

namespace kuvo::mac {

namespace {

constexpr size_t kRecentDirs = 6;

}  // namespace

std::string shortPath(std::string_view path) {
  base::Result<std::string> home = base::UserHomeDir();
  if (!home || home->empty()) return std::string(path);
  if (path == *home) return "~";
  // A sibling whose name merely begins with the home folder's stays whole.
  if (path.starts_with(*home) && path.size() > home->size() && path[home->size()] == '/') {
    // With home /Users/a, the path /Users/a/x becomes ~/x; the extra 1 skips the slash.
    return "~/" + std::string(path.substr(home->size() + 1));
  }
  return std::string(path);
}

std::vector<std::string> rememberDir(const std::vector<std::string>& recent,
                                     std::string_view chosen) {
  std::vector<std::string> out{std::string(chosen)};
  for (const std::string& dir : recent) {
    // The limit counts the chosen folder, so at most five older ones follow it.
    if (out.size() == kRecentDirs) break;
    if (dir != chosen) out.push_back(dir);
  }
  return out;
}

}  // namespace kuvo::mac
