/*
 * Collects the backend's file notices into batches and lets readers block for them. notice fills
 * batch and Next empties it; stop wakes the readers and cancels ctx_, which lets the task started
 * in watch close the native watch, leave the registry and fire done. Close and stopFileWatches
 * stop first and wait for done afterwards, so the native watch is closed when they return.
 */
#include "orvo/system/file_watcher.h"

#include <utility>

#include "base/files.h"
#include "base/go.h"
#include "orvo/app.h"
#include "orvo/app_parts.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/file_watch.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo {
namespace {

constexpr uint64_t kRootTarget = 1;

std::string opOf(platform::FileWatchKind kind) {
  switch (kind) {
    case 1:
      return "write";
    case 6:
      return "unmount";
    default:
      return "change";
  }
}

}  // namespace

FileWatcher::FileWatcher(std::string r, FileWatchOptions o)
    : root(std::move(r)), opts(std::move(o)) {
  // Two signals: ctx_ asks the task to end, and done tells that it has ended.
  std::tie(done, fireDone_) = base::WithCancel(base::Background());
  std::tie(ctx_, cancel) = base::WithCancel(base::Background());
}

FileWatcher::~FileWatcher() = default;

void FileWatcher::notice(const platform::FileWatchNotice& n) {
  if (n.Err) {
    // Events collected before the error are kept, and Next hands them out before it reports the
    // error.
    stop(n.Err, /*discard=*/false);
    return;
  }
  // An empty name means the watched path itself; "notes.txt" under "/tmp" gives "/tmp/notes.txt".
  FileEvent e{.Op = opOf(n.Kind), .Path = n.Name.empty() ? root : root + "/" + n.Name};
  e.IsDir = base::IsDirectory(e.Path);
  if (opts.Ignore && opts.Ignore(e.Path, e.IsDir)) return;
  std::vector<std::shared_ptr<base::Slot<fileResult>>> woken;
  std::vector<FileEvent> handed;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (stopped) return;
    batch.push_back(std::move(e));
    // With no reader waiting, events pile up and the next call of Next gets them all at once.
    if (waiters.empty()) return;
    woken.swap(waiters);
    handed.swap(batch);
  }
  // The first waiting reader takes the batch; the others look again.
  woken.front()->Put(fileResult{.events = std::move(handed)});
  // A result with neither events nor an error sends its reader round the loop in Next, where it
  // registers a new slot.
  for (size_t i = 1; i < woken.size(); ++i) woken[i]->Put(fileResult{});
}

base::Result<std::vector<FileEvent>> FileWatcher::Next() {
  for (;;) {
    auto slot = std::make_shared<base::Slot<fileResult>>();
    {
      // Checking the batch and joining the waiters happen under one lock, so no notice can slip in
      // between and leave the reader asleep.
      std::lock_guard<std::mutex> lock(mu);
      if (!batch.empty()) return std::exchange(batch, {});
      if (stopped) return base::Fail(err ? err : ErrEndOfStream());
      waiters.push_back(slot);
    }
    fileResult got = slot->Take();
    if (!got.events.empty()) return std::move(got.events);
    if (got.err) return base::Fail(got.err);
  }
}

void FileWatcher::stop(base::Error e, bool discard) {
  std::vector<std::shared_ptr<base::Slot<fileResult>>> woken;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (stopped) {
      // A later stop keeps the first error but may still drop events: Close after a backend error
      // empties the batch.
      if (discard) batch.clear();
      return;
    }
    stopped = true;
    err = e;
    if (discard) batch.clear();
    woken.swap(waiters);
  }
  for (const auto& w : woken) w->Put(fileResult{.err = e ? e : ErrEndOfStream()});
  cancel();
}

void FileWatcher::Close() {
  stop(base::Error(), /*discard=*/true);
  done.Wait();
}

base::Result<std::shared_ptr<FileWatcher>> FileWatchRegistry::watch(const std::string& folder,
                                                                    FileWatchOptions opts) {
  app_.needsApp("WatchFiles");
  base::Result<base::FileInfo> info = base::Stat(folder);
  if (!info) return base::Fail(info.error());
  std::shared_ptr<FileWatcher> w(new FileWatcher(folder, std::move(opts)));
  // The watcher owns the native watch, so a strong pointer in the callback could make the two keep
  // each other alive.
  std::weak_ptr<FileWatcher> weak = w;
  base::Result<std::shared_ptr<platform::FileWatch>> native =
      app_.onMainValue([&]() -> base::Result<std::shared_ptr<platform::FileWatch>> {
        if (app_.loop().stopped()) return base::Fail(ErrEventLoopStopped());
        return app_.backend().NewFileWatch([weak](const platform::FileWatchNotice& n) {
          if (std::shared_ptr<FileWatcher> self = weak.lock()) self->notice(n);
        });
      });
  if (!native) return base::Fail(native.error());
  if (*native == nullptr) return base::Fail(ErrEventLoopStopped());
  base::Result<void> added =
      (*native)->Add(platform::FileWatchTarget{.ID = kRootTarget,
                                               .Path = folder,
                                               .Directory = info->IsDirectory(),
                                               .Info = *info,
                                               .Subtree = w->opts.Recursive});
  if (!added) {
    (*native)->Close();
    return base::Fail(added.error());
  }
  w->native = *native;
  {
    std::lock_guard<std::mutex> lock(mu);
    // Quit may have begun since the check on the main thread. As stopped and live share a lock,
    // the watcher is either refused here or seen by stopFileWatches.
    if (stopped) {
      w->native->Close();
      return base::Fail(ErrEventLoopStopped());
    }
    live.insert(w);
  }
  // The watcher's own task: it ends when the watcher stops.
  base::Go([this, w] {
    w->ctx_.Wait();
    w->native->Close();
    forget(w.get());
    w->fireDone_();
  });
  return w;
}

void FileWatchRegistry::forget(FileWatcher* w) {
  std::lock_guard<std::mutex> lock(mu);
  std::erase_if(live, [w](const std::shared_ptr<FileWatcher>& p) { return p.get() == w; });
}

void FileWatchRegistry::stopFileWatches() {
  std::vector<std::shared_ptr<FileWatcher>> copy;
  {
    // The lock is released before waiting, since each task needs it in forget before it can fire
    // done.
    std::lock_guard<std::mutex> lock(mu);
    stopped = true;
    copy.assign(live.begin(), live.end());
  }
  // All are stopped before the first wait, so their tasks can end side by side.
  for (const auto& w : copy) w->stop(base::Error(), /*discard=*/true);
  for (const auto& w : copy) w->done.Wait();
}

}  // namespace orvo
