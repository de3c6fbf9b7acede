#pragma once

// The end of the task header's title line and the notes under it: Reopen
// for a finished task, otherwise Open in Terminal (when the page switch
// offers it) and Close, which asks first; the last terminal error and the
// note of a reopen that could not carry on the old conversation. The views
// are App::taskHeaderButtons and App::taskHeaderNotes; closing and reopening
// run in the background through the state model.
//
//   app.taskHeaderButtons(ctx, 7, found, queued, task);
//   closeDetail(2);  // "Work in progress stops and 2 messages waiting to go in are dropped. …"
//
// Thread contract: closeDetail is pure (any thread); the App members run on
// the UI thread.

#include <cstdint>
#include <string>

#include "apps/mac/task/task_header.h"

namespace kuvo::mac {

// The close question's detail: what is lost, with the queued messages
// counted when there are any.
std::string closeDetail(int64_t queued);

}  // namespace kuvo::mac
