// The source folder for tests (see source_dir.h).

#include "base/testing/source_dir.h"

#include <cstdlib>

namespace base::testing {

std::string SourceDir() {
  const char* root = std::getenv("KUVO_SOURCE_DIR");
  return root != nullptr && *root != 0 ? std::string(root) : std::string(KUVO_SOURCE_DIR);
}

std::string SourcePath(std::string_view relative) {
  std::string path = SourceDir();
  path += '/';
  path += relative;
  return path;
}

}  // namespace base::testing
