#pragma once

// File watching in the platform contract: a watcher made by `NewFileWatch`
// of the Backend watches targets and hands notices of changes to its
// callback, in order, on a background task of the watcher's own.
//
// Thread contract: the FileWatch's methods may be called from any thread;
// Close waits until no notice can follow.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/files.h"
#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

// The kind of a change, as the backend's driver reports it; the framework
// passes it through.
using FileWatchKind = uint8_t;

struct FileWatchTarget {
  // Chosen by the caller, echoed in notices.
  uint64_t ID = 0;
  // Absolute.
  std::string Path;
  bool Directory = false;
  // The target's file information when it was added.
  base::FileInfo Info;
  // Watch the whole tree below a directory.
  bool Subtree = false;
};

struct FileWatchNotice {
  // The target's ID; 0 for the whole watcher.
  uint64_t Target = 0;
  FileWatchKind Kind = 0;
  // The changed entry's path relative to the target; empty for the target itself.
  std::string Name;
  // A failure of the watcher.
  base::Error Err;
};

class FileWatch {
 public:
  virtual ~FileWatch() = default;

  [[nodiscard]] virtual base::Result<void> Add(const FileWatchTarget& target) = 0;
  // Stops everything; no notice follows.
  virtual void Close() = 0;
  // Stops watching the target with that id.
  virtual void Remove(uint64_t id) = 0;
};

}  // namespace orvo::platform
