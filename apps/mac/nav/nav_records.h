#pragma once

// The navigation column's records that App keeps between frames: the cached
// split of the task list, the groups of one frame and the search jump
// target. Kept apart from nav.h so that app.h needs no toolkit header.
//
// Thread contract: plain values, touched on the UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "base/clock.h"

namespace kuvo::mac {

// The cached split of the engine's task list into open and other tasks,
// each in the column's order. of keeps the split list alive, so comparing
// the pointer recognises the very list the state model handed out before.
struct taskSplit {
  appstate::SharedList<zibapi::Task> of;
  std::vector<zibapi::Task> active;
  std::vector<zibapi::Task> closed;
  int64_t sorts = 0;  // how many times a list was sorted, for the benchmark
};

// Tasks of the cached split, by address: a frame's groups point into it
// rather than copying thousands of task records twice a frame. Valid until
// the split is made again from another list.
using taskRefs = std::vector<const zibapi::Task*>;

// The task groups of one frame, each in its drawing order. Report tasks are
// in none of the others: the needs-you group shows them.
struct navTaskGroups {
  std::vector<zibapi::Task> reports;
  taskRefs running;
  taskRefs recent;   // done, pinned first
  taskRefs earlier;  // done and quiet for a day
  taskRefs later;
  taskRefs closed;
  // The engine's open list was not empty before the reports were taken out.
  bool hadActive = false;
};

// How a task row's second line reads (task_rows.cpp).
struct taskLooks {
  bool working = false;
  bool quiet = false;
  bool done = false;
  std::string stuck;
};

// The message a search jump scrolls to and rings; an empty sel means none.
struct findSpot {
  std::string sel;  // "task:" + id or "session:" + id
  int64_t at = 0;
  std::string kind;  // a task timeline entry's kind; empty on a session page
  int seq = 0;       // a session message's number; 0 on a task page
  bool scrolled = false;
  base::TimePoint until;
};

}  // namespace kuvo::mac
