#pragma once

// Where tests find the repository's files (fixtures, goldens, corpora): the
// source folder named by the environment variable KUVO_SOURCE_DIR when it is
// set and not empty (to point a test binary at another checkout), else the
// folder the binary was built from. A test binary therefore runs the same
// under CTest, from the build folder or from a debugger.
//
// Thread contract: thread-safe.

#include <string>
#include <string_view>

namespace base::testing {

// The repository's root folder, without a trailing slash.
std::string SourceDir();

// SourceDir() joined with `relative` (a path from the repository's root).
std::string SourcePath(std::string_view relative);

}  // namespace base::testing
