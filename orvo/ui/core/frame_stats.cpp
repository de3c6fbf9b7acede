/*
 * Turns the text of an environment variable into a threshold, times a frame against it and formats
 * the log line of a slow one. A frame runs begin, then lap after each stage, then end, which
 * compares counters with the samples begin took. The counter functions are process-wide atomics,
 * while the timing state belongs to one frameStats and is reset by begin.
 */
#include "orvo/ui/core/frame_stats.h"

#include <fmt/format.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/ascii.h"
#include "base/quote.h"
#include "base/std_log.h"
#include "orvo/internal/text/system.h"

namespace orvo::ui {
namespace {

constexpr base::Duration kDefaultThreshold = std::chrono::milliseconds(8);

// Null means that no function was supplied; readProcessCounters loads each pointer once and calls
// that same copy, so a store in between cannot turn the call into one on null.
std::atomic<uint64_t (*)()> allocationCounter{nullptr};
std::atomic<uint64_t (*)()> allocatedBytesCounter{nullptr};

// A decimal number of milliseconds that is not negative: digits with at most
// one point, nothing else.
std::optional<double> parseMillis(const std::string& s) {
  if (s.empty()) return std::nullopt;
  bool digits = false, point = false;
  for (char ch : s) {
    if (ch >= '0' && ch <= '9') {
      digits = true;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // A lone "." passes the loop but holds no number.
  if (!digits) return std::nullopt;
  return std::strtod(s.c_str(), nullptr);
}

std::string millis(base::Duration d) {
  return fmt::format("{:.1f}", std::chrono::duration<double, std::milli>(d).count());
}

}  // namespace

// Words are matched before numbers, so "1" means on with 8 ms, whereas "1.0" reaches parseMillis
// and gives a threshold of 1 ms. In the same way "0" is off, but "0.0" is on and logs every frame.
statsSetting frameStatsSetting(std::string_view text) {
  std::string trimmed(base::TrimASCIISpace(text));
  std::string lower = trimmed;
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  if (lower.empty() || lower == "0" || lower == "no" || lower == "off" || lower == "false")
    return {};
  if (lower == "1" || lower == "on" || lower == "yes" || lower == "true")
    return {true, kDefaultThreshold};
  if (lower == "all") return {true, base::Duration(0)};
  if (auto ms = parseMillis(trimmed)) {
    // Milliseconds become nanoseconds and the fraction is cut off: "2.5" gives 2500000,
    // "0.0000015" gives 1.
    return {true, base::Duration(static_cast<int64_t>(*ms * 1e6))};
  }
  base::Printf(
      "orvo: ORVO_FRAME_STATS={} is not a number of milliseconds: logging frames over 8 ms",
      base::Quote(text));
  return {true, kDefaultThreshold};
}

const statsSetting& processStatsSetting() {
  // A function-local static is initialized once, even with concurrent first calls, so later
  // changes to the environment have no effect.
  static const statsSetting setting = [] {
    const char* value = std::getenv("ORVO_FRAME_STATS");
    return frameStatsSetting(value == nullptr ? "" : value);
  }();
  return setting;
}

void SetAllocationCounter(uint64_t (*count)()) { allocationCounter.store(count); }

void SetAllocatedBytesCounter(uint64_t (*bytes)()) { allocatedBytesCounter.store(bytes); }

// Only slots 0 and 2 are ever filled; the others stay 0, which is why a line made from these
// samples ends in "no GC".
processCounters readProcessCounters() {
  processCounters c{};
  if (auto count = allocationCounter.load()) c[0] = static_cast<double>(count());
  if (auto bytes = allocatedBytesCounter.load()) {
    c[2] = static_cast<double>(bytes());
  } else {
    // Bytes in use in the heap plus bytes in mapped blocks. This is a level, not a running total,
    // so the difference over a frame is negative when more was freed than allocated.
    struct mallinfo2 info = mallinfo2();
    c[2] = static_cast<double>(info.uordblks + info.hblkhd);
  }
  return c;
}

void frameStats::begin(text::System* text) {
  // Sampled before the clock is read, so the cost of sampling is not charged to the frame.
  before = readProcessCounters();
  layouts = text != nullptr ? text->LayoutsMade() : 0;
  laps = {};
  passes = 0;
  start = last = clock_.Now();
}

void frameStats::lap(int i) {
  // One clock reading serves both as the end of this lap and the start of the next, so no time is
  // lost between them. Repeated laps with the same i add up; i must be 0 to 3.
  base::TimePoint now = clock_.Now();
  laps[i] += now - last;
  last = now;
}

std::optional<std::string> frameStats::end(uint64_t frame, std::string_view path,
                                           text::System* text) {
  // The time is taken first, which keeps the sampling and logging below out of the total. A frame
  // exactly at the threshold is logged, and a fast one returns before any counter is read.
  base::Duration total = clock_.Now() - start;
  if (total < threshold) return std::nullopt;
  processCounters after = readProcessCounters();
  processCounters delta{};
  for (size_t i = 0; i < delta.size(); i++) delta[i] = after[i] - before[i];
  uint64_t made = text != nullptr ? text->LayoutsMade() - layouts : 0;
  std::string line = frameStatsLine(frame, total, laps, passes, path, delta, made);
  base::Print(line);
  return line;
}

std::string frameStatsLine(uint64_t frame, base::Duration total,
                           const std::array<base::Duration, 4>& laps, int passes,
                           std::string_view path, const processCounters& delta, uint64_t layouts) {
  std::string passNote;
  if (passes == 0) {
    passNote = " (painted again)";
  } else if (passes > 1) {
    passNote = fmt::format(" ({} passes)", passes);
  }
  // What no lap covered, such as the work after present: 12.345 ms in total with laps of 4.04, 2,
  // 3 and 1 ms leaves 2.305, printed as 2.3.
  base::Duration other = total - laps[0] - laps[1] - laps[2] - laps[3];
  std::string gc = "no GC";
  if (delta[3] > 0 || delta[4] > 0) {
    gc = fmt::format("GC: {:.0f} cycles ended, {:.1f} ms of assists", delta[3], delta[4] * 1000);
  }
  return fmt::format(
      "orvo: frame {} took {} ms: build {}{}, layout {}, paint {}, present {} ({}), other {}; "
      "meanwhile the "
      "process made about {:.0f} allocations, {:.1f} KB, {} text layouts; {}",
      frame, millis(total), millis(laps[0]), passNote, millis(laps[1]), millis(laps[2]),
      millis(laps[3]), path.empty() ? std::string_view("not shown") : path, millis(other),
      delta[0] + delta[1], delta[2] / 1024, layouts, gc);
}

}  // namespace orvo::ui
