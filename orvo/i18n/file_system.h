#pragma once

// The read-only file system a catalog reads its language files from: in this
// program, files built into the binary. MemoryFileSystem serves such files
// from memory.
//
// Thread contract: implementations are read-only after construction and may
// be used from any thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orvo::i18n {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The names at the root that match a glob pattern ("*.json"), ascending;
  // names in folders never match.
  [[nodiscard]] virtual base::Result<std::vector<std::string>> Glob(
      std::string_view pattern) const = 0;
  // The whole file.
  [[nodiscard]] virtual base::Result<std::string> ReadFile(std::string_view name) const = 0;
};

// Files held in memory, named by slash-separated paths ("en.json",
// "docs/notes.txt").
class MemoryFileSystem : public FileSystem {
 public:
  explicit MemoryFileSystem(std::map<std::string, std::string> files) : files_(std::move(files)) {}

  base::Result<std::vector<std::string>> Glob(std::string_view pattern) const override;
  base::Result<std::string> ReadFile(std::string_view name) const override;

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace orvo::i18n
