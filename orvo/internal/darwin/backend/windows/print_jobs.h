#pragma once

// The registry of print and PDF jobs in flight: each has the window it prints
// and a completion that must run exactly once: with the result when the
// operation ends, or with "orvo: window has been destroyed" when the window
// goes first. The print operations themselves add jobs; the application
// delegate reports their end.
//
// Thread contract: main thread.

#include <functional>

#include "base/error.h"
#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/platform/forward.h"

namespace orvo::darwin::backend {

class window;

using PrintCompletion = std::function<void(platform::Bytes data, base::Error err)>;

// Registers a job of w and answers its context value (never 0).
Word addPrintJob(const window* w, std::function<void(bool success)> finished,
                 PrintCompletion completion);
// The operation with this context ended; an unknown context is ignored.
void finishPrintJob(Word context, bool success);
// Completes every pending job of w with no data and the window error.
void failPrintJobs(const window* w);
// Jobs still registered.
int pendingPrintJobs();

}  // namespace orvo::darwin::backend
