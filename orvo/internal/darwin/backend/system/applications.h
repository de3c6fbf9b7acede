#pragma once

// The installed applications and the replacement of one file by another, as
// the backend answers them (Applications and ReplaceFile of Backend).
//
// Thread contract: any thread; the bundle lookups run in a pool of their own.

#include <string>
#include <vector>

#include "orvo/internal/platform/app_records.h"

namespace orvo::darwin::backend {

// The folders searched for applications, in order: the system's and, when
// the home folder is known, the user's "Applications".
std::vector<std::string> appDirs();

// The application bundles' paths found in dirs: entries ending in ".app"
// and those one folder further down (symbolic links followed), each
// application once under the first path that reaches it, then the Finder
// unless it was found already.
std::vector<std::string> appPaths(const std::vector<std::string>& dirs);

// The paths that are bundles, with their display names and identifiers.
std::vector<platform::Application> applicationsAt(const std::vector<std::string>& paths);

}  // namespace orvo::darwin::backend
