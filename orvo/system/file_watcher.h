#pragma once

// File watchers: a watcher follows one folder (and, when recursive, the
// folders below it) through the backend's file watch and hands its readers
// batches of changed paths. At quit the application stops every live watcher
// (stopFileWatches): waiting readers get end-of-stream, and the quit waits
// until each watcher's own task has ended.
//
//   base::Result<std::shared_ptr<FileWatcher>> w = app.WatchFiles("/some/folder", {});
//   while (base::Result<std::vector<FileEvent>> batch = (*w)->Next()) handle(*batch);
//
// An event names a path that changed; the reader looks at it again. Op is
// "change" (created, removed, renamed or otherwise changed), "write" (a
// file's content was written) or "unmount".
//
// Thread contract: any thread. Next blocks its caller; the watcher's own task
// receives the backend's notices.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/queue.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/forward.h"

namespace orvo {

// What Next answers once a watcher stopped without an error.
BASE_DEFINE_ERROR(ErrEndOfStream, "EOF");

struct FileEvent {
  std::string Op;
  std::string Path;
  // Empty when the backend cannot tell.
  std::string OldPath;
  bool IsDir = false;
};

struct FileWatchOptions {
  // Also the folders below.
  bool Recursive = false;
  // Paths for which it answers true are left out; null keeps everything.
  std::function<bool(const std::string& path, bool isDirectory)> Ignore;
};

class FileWatcher {
 public:
  ~FileWatcher();

  // The next batch of events, waiting for one. After a stop: the stop's
  // error, or ErrEndOfStream.
  [[nodiscard]] base::Result<std::vector<FileEvent>> Next();
  // Stops the watcher and waits until its task has ended.
  void Close();

 private:
  friend class FileWatchRegistry;
  struct fileResult {
    std::vector<FileEvent> events;
    base::Error err;
  };

  FileWatcher(std::string root, FileWatchOptions opts);
  void notice(const platform::FileWatchNotice& n);
  void stop(base::Error err, bool discard);

  std::mutex mu;  // guards batch, waiters, stopped and err
  std::vector<FileEvent> batch;
  std::vector<std::shared_ptr<base::Slot<fileResult>>> waiters;
  bool stopped = false;
  base::Error err;
  base::Context done;
  base::CancelFunc fireDone_;
  base::CancelFunc cancel;
  base::Context ctx_;
  std::shared_ptr<platform::FileWatch> native;
  std::string root;
  FileWatchOptions opts;
};

// The application's live watchers.
class FileWatchRegistry {
 public:
  explicit FileWatchRegistry(Application& app) : app_(app) {}

  [[nodiscard]] base::Result<std::shared_ptr<FileWatcher>> watch(const std::string& folder,
                                                                 FileWatchOptions opts);
  // At quit: stops every watcher (discarding pending events) and waits for
  // each one's task to end, in turn. Later watches fail with ErrEventLoopStopped.
  void stopFileWatches();

 private:
  void forget(FileWatcher* w);

  Application& app_;
  std::mutex mu;  // guards live and stopped
  std::set<std::shared_ptr<FileWatcher>> live;
  bool stopped = false;
};

}  // namespace orvo
