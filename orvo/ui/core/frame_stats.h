#pragma once

// Slow-frame statistics, a development aid switched on for the whole process
// by "ORVO_FRAME_STATS": every frame of every window is timed in four laps
// (build, layout, paint, present) and a frame slower than the threshold is
// written to the standard logger as one "orvo: frame ..." line together with
// the allocations and text layouts the process made meanwhile.
//
//   if (stats) stats->begin(text);        // start of a frame
//   if (stats) stats->lap(kLapBuild);      // after each stage
//   if (stats) stats->end(frame, path, text);
//
// With statistics off an engine has no frameStats, so each call is the test
// of an absent pointer. Thread contract: the setting is read once before any
// window exists; a frameStats belongs to one engine on the UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace orvo::text {
class System;
}

namespace orvo::ui {

enum frameLap : int { kLapBuild = 0, kLapLayout = 1, kLapPaint = 2, kLapPresent = 3 };

// Whether statistics are on and the threshold under which frames are not
// logged. Parses the variable's text; an unparsable value logs one line and
// means 8 ms.
struct statsSetting {
  bool on = false;
  base::Duration threshold{0};
};
statsSetting frameStatsSetting(std::string_view text);
// The process's setting, read from the environment on first use.
const statsSetting& processStatsSetting();

// The process counters sampled around a frame, in the order of the log line:
// allocated objects, small-object allocations, allocated bytes, completed
// collection cycles, seconds of collection assists. The C++ run time counts
// neither collections nor allocations; bytes come from the allocator, and a
// program that counts its allocations (a benchmark, a debug build) reports
// them through SetAllocationCounter.
using processCounters = std::array<double, 5>;
processCounters readProcessCounters();
// A function answering the number of allocations made so far; null: none known.
void SetAllocationCounter(uint64_t (*count)());
// A function answering the bytes allocated so far or, lacking that, the bytes
// held in live allocations, for a process whose allocator is not glibc's
// (whose own figures would then read nothing); null: glibc's figures.
void SetAllocatedBytesCounter(uint64_t (*bytes)());

class frameStats {
 public:
  frameStats(base::Duration threshold, base::Clock& clock) : threshold(threshold), clock_(clock) {}

  // Starts a frame: samples the counters and the text system's layout count
  // (text may be null).
  void begin(text::System* text);
  // Adds the time since the last lap to lap i.
  void lap(int i);
  // Ends a frame: the log line of a frame at least `threshold` long, or
  // nothing. path is how the frame was presented ("" for not shown).
  std::optional<std::string> end(uint64_t frame, std::string_view path, text::System* text);

  base::Duration threshold;
  base::TimePoint start, last;
  std::array<base::Duration, 4> laps{};
  int passes = 0;  // build passes; 0 for a repaint-only frame
  processCounters before{};
  uint64_t layouts = 0;

 private:
  base::Clock& clock_;
};

// The line for a finished frame; the pieces as described in frame_stats.cpp.
std::string frameStatsLine(uint64_t frame, base::Duration total,
                           const std::array<base::Duration, 4>& laps, int passes,
                           std::string_view path, const processCounters& delta, uint64_t layouts);

}  // namespace orvo::ui
