#pragma once

// The engine's tasks as the task list and the task page show them: TaskList
// (the reply of the task list and the payload of the stream frame "tasks"),
// Task and the records inside it. Read and write them with DecodeRecord and
// EncodeRecord (record_codec.h).
//
// Every field's JSON key is its name in lower camel case with the initialisms
// spelled as the engine spells them ("DisplayState" is "displayState", "ID"
// is "id", "CostUSD" is "costUsd", "PausedAIs" is "pausedAis"). Fields marked
// "omitted when empty" are left out when written at their zero value;
// std::optional fields marked "may be absent" are left out when absent and
// those marked "or null" are written as null; a std::optional list is a list
// that may have been sent as null (or not at all) and is written back as null.
// Times are Unix milliseconds, durations milliseconds.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/boxed.h"
#include "apps/mac/internal/zibapi/record_values.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi {

struct TaskStep {
  std::string Summary;  // one line on what the agent is doing
  int64_t At = 0;       // when the step began

  bool operator==(const TaskStep&) const = default;
};

struct TaskBackground {
  std::string Kind;       // omitted when empty: "agent" for a background agent, else a command
  std::string Label;      // what runs
  int64_t StartedAt = 0;  // when it started
  bool Service = false;   // omitted when empty: the command is a long-running service

  bool operator==(const TaskBackground&) const = default;
};

// The "switched" member of TaskActual.
struct TaskActualSwitch {
  std::string From;  // the model the engine switched away from

  bool operator==(const TaskActualSwitch&) const = default;
};

struct TaskActual {
  std::string Model;                         // the model in use
  std::optional<std::string> Effort;         // or null: the effort in use
  std::optional<TaskActualSwitch> Switched;  // may be absent

  bool operator==(const TaskActual&) const = default;
};

struct TaskDirHolder {
  std::string Kind;         // "zoz" when an agent seat holds the folder; otherwise a task
  int64_t Task = 0;         // omitted when empty: the holding task
  std::string Title;        // omitted when empty: that task's title
  bool Queued = false;      // omitted when empty: the holder is itself queued
  bool Background = false;  // omitted when empty: the holder is background work
  std::string Seat;         // omitted when empty: the holding seat (with "zoz")

  bool operator==(const TaskDirHolder&) const = default;
};

struct TaskDirWait {
  std::string Dir;       // the folder waited for
  int64_t Since = 0;     // since when the task waits
  TaskDirHolder Holder;  // who holds the folder

  bool operator==(const TaskDirWait&) const = default;
};

// Token counts; their four keys stand at the top level of TaskUsage and
// UsagePart.
struct TaskTokens {
  int64_t Input = 0;
  int64_t Output = 0;
  int64_t CacheRead = 0;
  int64_t CacheWrite = 0;

  bool operator==(const TaskTokens&) const = default;
};

struct UsagePart : TaskTokens {
  std::string Kind;                     // "dispatch" for dispatched side work, else the task's own
  std::optional<std::string> Seat;      // or null
  std::optional<std::string> Model;     // or null
  int64_t Runs = 0;                     // dispatches, or agent sessions of the task's own work
  int64_t Unknown = 0;                  // runs without usage figures
  std::optional<int64_t> Tokens;        // or null: total tokens
  std::optional<int64_t> ActiveMs;      // or null: active time
  std::optional<double> CostUSD;        // or null: cost in US dollars
  std::optional<std::string> CostFrom;  // or null: where the price came from

  bool operator==(const UsagePart&) const = default;
};

struct TaskUsage : TaskTokens {
  std::optional<int64_t> Tokens;                // or null: total tokens, when known
  int64_t ActiveMs = 0;                         // time the agents were active
  int64_t Unknown = 0;                          // runs without usage figures
  std::optional<std::vector<UsagePart>> Parts;  // totals by kind, seat and model
  std::optional<int64_t> Context;               // or null: tokens in the current context
  std::optional<double> CostUSD;                // or null
  int64_t Unpriced = 0;                         // runs without a price

  bool operator==(const TaskUsage&) const = default;
};

struct PlanStep {
  std::string Text;
  bool Done = false;

  bool operator==(const PlanStep&) const = default;
};

struct TaskPlan {
  int64_t Done = 0;             // steps done
  int64_t Total = 0;            // steps in all
  std::vector<PlanStep> Steps;  // omitted when empty

  bool operator==(const TaskPlan&) const = default;
};

struct TaskThen {
  int64_t ID = 0;  // a task that follows this one
  std::string Title;

  bool operator==(const TaskThen&) const = default;
};

// Also the "lock" of a new task.
struct TaskLock {
  std::optional<std::vector<std::string>> Makers;  // the model makers; pages join them with "+"

  bool operator==(const TaskLock&) const = default;
};

struct RuleOffer {
  std::string Kind;   // kind of rule offered
  std::string Lane;   // the role lane the rule is for
  std::string Seat;   // the seat the rule would pick
  std::string Label;  // text to show

  bool operator==(const RuleOffer&) const = default;
};

struct PickLane {
  std::optional<std::string> Seat;  // or null: the seat picked for the lane
  std::string Reason;               // why
  bool ByDefault = false;           // picked by the default rather than a rule

  bool operator==(const PickLane&) const = default;
};

// How the agent team chose the seats of a task (also inside RecentPick).
struct TeamPick {
  std::optional<std::string> Kind;                       // or null
  std::string By;                                        // what made the pick
  std::optional<int64_t> Rule;                           // or null: the deciding rule
  std::optional<std::map<std::string, PickLane>> Lanes;  // the pick per role lane

  bool operator==(const TeamPick&) const = default;
};

struct Task {
  Boxed<zibapi::RuleOffer> RuleOffer;  // may be absent: a rule offered from this choice
  Boxed<TeamPick> Pick;                // may be absent
  std::vector<std::string> PausedAIs;  // omitted when empty: seats whose AI is paused
  std::optional<TaskLock> Locked;      // may be absent: locked to certain makers
  base::VersionedText LatestReport;    // the agent's latest report for the user
  int64_t ReportedAt = 0;
  bool Unseen = false;       // the latest report has not been marked seen
  std::string DisplayState;  // "working", "waiting", "done", "error", "idle"
  bool Decide = false;       // the task asks the user to decide something
  bool Asks = false;         // omitted when empty: an open question for the user
  std::string Stuck;         // omitted when empty: why the task stopped
  std::string Gist;          // omitted when empty: a short summary
  bool Pinned = false;
  bool Later = false;
  int64_t ID = 0;  // the task number
  base::VersionedText Title;
  std::string Status;  // "running", "idle", "stopping", "stopped", "closing", "closed"
  int64_t CreatedAt = 0;
  base::VersionedText Dir;  // the folder the task works in
  std::string Cwd;          // omitted when empty: the folder the user chose
  std::string CwdAuto;      // omitted when empty: the folder the engine chose
  std::string Machine;      // omitted when empty: the machine, when not this one
  std::string Kind;
  std::optional<std::string> Seat;         // may be absent: the seat that leads the task
  std::optional<std::string> Model;        // may be absent: the model asked for
  std::optional<std::string> Effort;       // may be absent: the reasoning effort asked for
  std::optional<TaskStep> Step;            // may be absent: the step the agent is on
  int64_t TurnAt = 0;                      // omitted when empty: when the current turn began
  std::vector<TaskBackground> Background;  // omitted when empty
  Boxed<TaskActual> Actual;                // may be absent: model and effort really in use
  Boxed<TaskDirWait> DirWait;              // may be absent: waiting for its folder
  Boxed<TaskUsage> Usage;                  // may be absent
  std::optional<TaskPlan> Plan;            // may be absent
  std::vector<TaskThen> Then;              // omitted when empty: tasks that follow

  // Field by field: the state model tells the records a new list keeps
  // from the ones it changes (task_revisions.h).
  bool operator==(const Task&) const = default;
};

struct TaskList {
  std::optional<std::vector<Task>> Tasks;  // every task, in the engine's order
};

}  // namespace kuvo::zibapi
