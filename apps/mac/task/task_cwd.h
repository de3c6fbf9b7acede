#pragma once

// Folders as the task pages show them: a path shortened against the home
// folder, and the folders chosen during this run, latest first.
//
//   fixedChip(ctx, &icons().folder, shortPath(task.Dir), true);
//   app.recentDirs = rememberDir(app.recentDirs, chosen);
//
// Thread contract: pure functions of their arguments and $HOME; any thread.
// The folder chip itself is App::taskDirChip (UI thread).

#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::mac {

// "~" for the home folder itself, "~/rest" inside it, anything else (and
// every path while the home folder is unknown) unchanged.
std::string shortPath(std::string_view path);
// The chosen folder, then the other entries of recent in their order; at
// most six.
std::vector<std::string> rememberDir(const std::vector<std::string>& recent,
                                     std::string_view chosen);

// The folders a task's folder menu offers under "Recent": the engine's task
// folders, then this run's, each once and never the task's own.
std::vector<std::string> otherDirs(const zibapi::Task& task,
                                   const std::vector<std::string>& taskDirs,
                                   const std::vector<std::string>& recent);

}  // namespace kuvo::mac
