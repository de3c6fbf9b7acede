#pragma once

// Who does a task: the seat and model rules of new tasks and of the task
// page, the records App keeps for them, and the seat file that remembers
// the new-task choice between runs.
//
//   if (!unavailable(snap, seat.Name)) ...
//   std::string effort = effortFor(option, wanted);
//   seatFileText("claude", {"claude", "opus", "high"});  // "claude\nclaude\nopus\nhigh\n"
//
// Thread contract: pure functions of their arguments; any thread. App's
// records that use them are UI-thread state.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {
struct Snapshot;
}

namespace kuvo::mac {

// A model override for new tasks and the seat it was chosen for; an empty
// model is no override.
struct taskModelPick {
  std::string seat;
  std::string model;
  std::string effort;
};

// What taskModel gives: the seat, the override that applies to it, and
// whether that differs from what the seat runs anyway.
struct taskModelChoice {
  zibapi::Seat seat;
  std::string model;
  std::string effort;
  bool changed = false;
  // The option the override picked; its label names a model id that has no
  // display form.
  std::optional<zibapi::ModelOption> option;
};

// The model lock of the next new task.
struct newTaskLock {
  bool on = false;
  std::optional<zibapi::TaskLockOptions> options;  // once read
  std::string err;                                 // the last failed read's text
  bool loading = false;
  // A failed read waits until this frame time before the next automatic
  // one; set by the first frame after the failure.
  bool failed = false;
  std::optional<int64_t> retryAtMs;
};

// The snapshot's seats; empty before the first read.
const std::vector<zibapi::Seat>& seatList(const appstate::Snapshot& snap);
// The seats the seat status marks disabled.
std::set<std::string, std::less<>> offSeats(const appstate::Snapshot& snap);
// Whether the first AI model naming seat is paused or belongs to a paused
// source; false when none names it.
bool aiPaused(const appstate::Snapshot& snap, std::string_view seat);
// offSeats or aiPaused.
bool unavailable(const appstate::Snapshot& snap, std::string_view seat);
std::vector<zibapi::Seat> leadSeats(const std::vector<zibapi::Seat>& seats);
std::string deref(const std::optional<std::string>& text);
// wanted when the option offers it; else its default effort, its first, or empty.
std::string effortFor(const zibapi::ModelOption& option, std::string_view wanted);
// The seat's model options that a new task may pick: options without
// efforts only when the seat has no effort of its own.
std::vector<zibapi::ModelOption> taskModelOptions(const zibapi::Seat& seat,
                                                  const appstate::Snapshot& snap);
// "Default", the seat's label, or the model really running with its effort.
std::string taskModelName(const std::vector<zibapi::Seat>& seats, const zibapi::Task& task);

// The seat file's text and what a seat file holds; read gives Default
// and no override for an unreadable text.
std::string seatFileText(const std::string& seat, const taskModelPick& pick);
std::pair<std::string, taskModelPick> readSeatFile(std::string_view text);

}  // namespace kuvo::mac
