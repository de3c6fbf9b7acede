#pragma once

// One task's page (App::taskDetail): the header, one virtualised list of the
// task's timeline, its messages on their way and the loading, empty and
// "decide" rows, then the footer. The rows are made anew every frame from
// the snapshot; their keys keep the list's positions and heights apart
// across frames and tasks.
//
//   auto [took, turnStart] = turnTimes(detail.Timeline.value_or({}));
//   if (askedToDecide(&detail, queued)) ...
//
// Thread contract: the functions here are pure (any thread); the page is a
// UI-thread view that starts engine work only through App::run.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::appstate {
struct Snapshot;
}
namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// A row of the task's list: its identity across frames and what it draws.
// The list may build a row after the page's build returned, so draw keeps
// what it shows and takes the row's context.
struct taskRow {
  std::string key;
  std::function<void(const orvo::ui::Context&)> draw;
};

// The rows of one frame and the one a search hit rings (-1: none).
struct taskRows {
  std::vector<taskRow> rows;
  int ringed = -1;
};

// The task's queue view in the snapshot: its entry, or an empty view.
zibapi::QueueView taskQueueView(const appstate::Snapshot& snap, int64_t taskID);
// How many of the task's messages wait in its queue.
int64_t queuedItems(const appstate::Snapshot& snap, int64_t taskID);

// Whether an idle task's last report or review leaves a decision to the
// user ("要你定" and the other six phrases), with nothing queued for it.
bool askedToDecide(const zibapi::TaskDetail* detail, int64_t queued);

// How long each report took, by timeline index, and when the current turn
// began (Unix milliseconds; 0 when no message of the user waits).
std::pair<std::map<size_t, int64_t>, int64_t> turnTimes(
    const std::vector<zibapi::TaskTimelineEntry>& timeline);

}  // namespace kuvo::mac
