#pragma once

// Folders as the task pages show them: a path shortened against the home
// folder, and the folders chosen during this run, latest first.
//
//   fixedChip(ctx, &icons().folder, shortPath(task.Dir), true);
//   app.recentDirs = rememberDir(app.recentDirs, chosen);
//
// Thread contract: pure functions of their arguments and $HOME; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace kuvo::mac {

// "~" for the home folder itself, "~/rest" inside it, anything else (and
// every path while the home folder is unknown) unchanged.
std::string shortPath(std::string_view path);
// The chosen folder, then the other entries of recent in their order; at
// most six.
std::vector<std::string> rememberDir(const std::vector<std::string>& recent,
                                     std::string_view chosen);

}  // namespace kuvo::mac
