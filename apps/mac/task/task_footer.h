#pragma once

// The foot of a task's page (App::taskFooter): the task's open approval
// cards, the step line with its elapsed time, the background work, the
// task error, and while the task is live the queue bar, the reply line and
// the composer with the folder, machine, model and lock chips.
//
//   ui::Text(ctx, taskStepText(detail, app.now()));
//
// Thread contract: the text functions are pure (any thread); the views and
// App's drafts, reply targets and warm times belong to the UI thread.

#include <cstdint>
#include <string>

#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "base/clock.h"

namespace kuvo::mac {

// "Still working (2m) · Latest: <step>" while running, "Latest: <step>"
// otherwise, or empty.
std::string taskStepText(const zibapi::TaskDetail& detail, base::TimePoint now);
// The same with the current turn's start already known (turnTimes).
std::string taskStepText(const zibapi::TaskDetail& detail, base::TimePoint now, int64_t start);
// "Do as you suggested" once the timeline holds a report, unless the task
// asks the user to decide; empty otherwise.
std::string taskSuggestReply(const zibapi::TaskDetail& detail, int64_t queued);
// The same with whether the timeline holds a report already known (the
// page's entries, taskEntries::reported).
std::string taskSuggestReply(const zibapi::TaskDetail& detail, int64_t queued, bool reported);

}  // namespace kuvo::mac
