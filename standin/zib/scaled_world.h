#pragma once

// Package-private: a generated history of any size, for the scale checks and
// benchmarks that need a user with months of work behind them. It writes the
// tasks with their timelines and reports, the main chat, the agent sessions
// with their messages into an engine's world, drawn from word lists by a
// seeded generator, so the same options always give the same world.
//
//   ScaleOptions options{.tasks = 10000, .now = nowMillis};
//   base::Result<void> made = LoadScaledWorld(engine.Data(), options);
//
// Thread contract: LoadScaledWorld edits the world through EngineState::Edit
// and may run beside the engine's routes; it notifies nothing, as Load does.

#include <cstdint>

#include "base/error.h"
#include "standin/zib/state.h"

namespace standin::zib {

struct ScaleOptions {
  // How many tasks; at least 1.
  int64_t tasks = 0;
  // Main-chat events; -1: ten per task.
  int64_t chatEvents = -1;
  // Agent sessions; -1: one per five tasks, at least one.
  int64_t sessions = -1;
  // Entries of the oldest task's timeline, a task that has run all along;
  // -1: two per task.
  int64_t longTimeline = -1;
  uint64_t seed = 1;
  // Where the history ends, Unix milliseconds; the records go back from here.
  int64_t now = 0;
};

// Replaces the world's "tasks", "timelines", "events", "sessions" and
// "sessionMessages" with a generated history; other members stay. Fails on
// fewer than one task or another count below -1.
[[nodiscard]] base::Result<void> LoadScaledWorld(EngineState& state, const ScaleOptions& options);

}  // namespace standin::zib
