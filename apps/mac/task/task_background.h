#pragma once

// A task's background work (other agents, commands and services its agent
// left running): the footer's lines with their elapsed times, the wait
// until those times next change, and the navigation row's one-line summary
// by kind. The foldable block is App::taskBackgroundView.
//
//   auto [summary, lines] = taskBackgroundLines(app.now(), task);
//   ctx.After(backgroundNext(app.now(), task));
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "base/clock.h"

namespace kuvo::mac {

struct backgroundLine {
  std::string kind;
  std::string label;
  std::string elapsed;

  bool operator==(const backgroundLine&) const = default;
};

// The summary ("● 3 running in background") and one line per job; beyond
// six jobs, five lines and a "2 more" line. Empty for a task without any.
std::pair<std::string, std::vector<backgroundLine>> taskBackgroundLines(base::TimePoint now,
                                                                        const zibapi::Task& task);
// How long until the first elapsed text a line shows changes; 0 without
// background work.
std::chrono::milliseconds backgroundNext(base::TimePoint now, const zibapi::Task& task);
// "Agent", "Service" or "Command".
std::string backgroundKind(const zibapi::TaskBackground& entry);
// "Running in background: 2 agents, 1 service"; empty without background work.
std::string taskBackgroundSummary(const zibapi::Task& task);

}  // namespace kuvo::mac
