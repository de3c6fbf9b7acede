/*
 * Globs and reads an in-memory map of files, looked up by exact name.
 */
#include "orvo/i18n/file_system.h"

#include <fnmatch.h>

namespace orvo::i18n {

base::Result<std::vector<std::string>> MemoryFileSystem::Glob(std::string_view pattern) const {
  std::string p(pattern);
  std::vector<std::string> names;
  for (const auto& [name, content] : files_) {
    // FNM_PATHNAME keeps * from crossing a slash, and FNM_PERIOD requires a literal dot to match a
    // leading one. The map's order makes the names ascending.
    if (fnmatch(p.c_str(), name.c_str(), FNM_PATHNAME | FNM_PERIOD) == 0) names.push_back(name);
  }
  return names;
}

base::Result<std::string> MemoryFileSystem::ReadFile(std::string_view name) const {
  auto it = files_.find(std::string(name));
  if (it == files_.end())
    return base::Fail(base::Errorf("i18n: open {}: file does not exist", name));
  return it->second;
}

}  // namespace orvo::i18n
