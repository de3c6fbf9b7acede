#pragma once

// Test helpers of the engine's command line: a temporary folder, programs
// written into it that stand where the engine's node would be, and a Where
// that finds them.

#include <map>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibcli/where.h"
#include "base/error.h"

namespace kuvo::zibcli {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // Writes `text` at the relative path (folders made), with `mode`.
  std::string Write(std::string_view relative, std::string_view text, unsigned mode = 0644);

 private:
  std::string path_;
};

// A Where whose environment holds exactly `vars`, with the home folder given.
Where WhereWith(std::string home, std::map<std::string, std::string> vars);

// The key of a catalog message error; empty for any other error.
std::string MessageKey(const base::Error& err);

}  // namespace kuvo::zibcli
