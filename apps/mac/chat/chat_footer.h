#pragma once

// The texts of the main chat's progress line: what the assistant is doing
// now, the lines it relayed, and the duration texts the chat shows. The
// footer (App::chatFooter) draws them with the open cards, the queue, the
// composer and the hand-off line.
//
//   progressParts parts = progressText(snap.Progress, app.now());
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/records.h"
#include "base/clock.h"

namespace kuvo::mac {

struct progressParts {
  std::string text;
  std::string mark;  // "spinner", "waiting", "stopped", "done", "paused", "failed"; empty: none
  std::vector<std::string> lines;  // relayed lines, then the "more" line
  bool busy = false;
};

// The parts of a progress record at now; all empty without a known phase.
progressParts progressText(const appstate::Progress& progress, base::TimePoint now);
// Seconds, minutes, minutes and seconds (precise), hours, hours and minutes.
std::string m1Duration(int64_t ms, bool precise);

}  // namespace kuvo::mac
