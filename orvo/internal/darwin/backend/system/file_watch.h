#pragma once

// The FSEvents file-watch driver (fseWatch): each watched folder gets an
// FSEvents stream on the process's serial queue "orvo.watch", whose events
// become notices relative to the folder, queued (at most 4096) until the
// watch-driver loop (orvo/internal/watchdriver) collects them with Wait.
// NewFileWatch of the backend wraps it in that loop.
//
// Notice kinds: 0 something changed at Name (look again), 1 the file's
// content was written, 6 the volume was unmounted. Lost events, or more than
// 4096 notices between two waits, become one notice whose error is
// ErrFileWatchOverflow: the receiver has to look at everything again.
//
// A folder is followed at its resolved path, either with its direct entries
// or its whole subtree. A target that an existing stream already reports in
// full (a subtree stream at or above it, or a stream of exactly that folder
// when the target wants only its direct entries) starts no stream; its
// changes arrive under that stream's target, relative to its folder.
//
// Thread contract: Add, Remove, Wait and Close from one task at a time (the
// loop's); Wake from any thread.

#include <memory>

#include "base/error.h"
#include "orvo/internal/watchdriver/forward.h"

namespace orvo::darwin::backend {

BASE_DEFINE_ERROR(ErrFileWatchOverflow, "file watch queue overflow");
BASE_DEFINE_ERROR(ErrWatchIdentityChanged, "watch target identity changed");

// The most notices queued between two waits.
inline constexpr std::size_t kMaxQueuedNotices = 4096;

// A new driver; fails with "cannot create the watch dispatch queue" when the
// system gives no queue.
[[nodiscard]] base::Result<std::unique_ptr<watchdriver::Driver>> newFseWatch();

}  // namespace orvo::darwin::backend
