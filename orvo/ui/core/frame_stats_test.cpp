/*
 * Checks the parsing of the setting, the exact text of the log line and the threshold decision.
 * Logger output is captured in a string, and a fake clock is advanced by hand, so durations are
 * exact and nothing sleeps.
 */
#include "orvo/ui/core/frame_stats.h"

#include <gtest/gtest.h>

#include "base/std_log.h"

namespace orvo::ui {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Collects the standard logger's lines for one test.
class LogCapture {
 public:
  // The writer captures this, so the object has to stay in place while installed. Without flags
  // the logger adds no prefix, and text can be compared with the whole message.
  LogCapture() : previous_(base::SetLogOutput([this](std::string_view line) { text += line; })) {
    base::SetLogFlags(base::LogFlags::None);
  }
  ~LogCapture() {
    // The earlier writer goes back in before text is destroyed, so no later line is appended to a
    // dead string.
    base::SetLogOutput(previous_);
    base::SetLogFlags(base::LogFlags::Standard);
  }
  std::string text;

 private:
  base::WriteFunc previous_;
};

TEST(FrameStats, SettingTable) {
  struct Case {
    const char* text;
    bool on;
    base::Duration threshold;
    bool warns;
  } cases[] = {
      {"", false, {}, false},
      {"0", false, {}, false},
      {" Off ", false, {}, false},
      {"FALSE", false, {}, false},
      {"  ON ", true, milliseconds(8), false},
      {"yes", true, milliseconds(8), false},
      {"1", true, milliseconds(8), false},
      {"all", true, base::Duration(0), false},
      {"2.5", true, microseconds(2500), false},
      {"0.0000015", true, base::Duration(1), false},
      {"-1", true, milliseconds(8), true},
      {"fast", true, milliseconds(8), true},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps one case's warning from counting for the next.
    LogCapture log;
    statsSetting s = frameStatsSetting(c.text);
    EXPECT_EQ(s.on, c.on) << c.text;
    // The threshold has no meaning while statistics are off, so it is compared only for the cases
    // that are on.
    if (c.on) {
      EXPECT_EQ(s.threshold, c.threshold) << c.text;
    }
    EXPECT_EQ(!log.text.empty(), c.warns) << c.text;
  }
  LogCapture log;
  // The leading space must survive into the message: parsing works on a trimmed copy, but the
  // warning quotes the text as given.
  frameStatsSetting(" fast");
  EXPECT_EQ(log.text,
            "orvo: ORVO_FRAME_STATS=\" fast\" is not a number of milliseconds: logging frames over "
            "8 ms\n");
}

TEST(FrameStats, LineOfAFullFrame) {
  std::array<base::Duration, 4> laps = {microseconds(4'040), microseconds(2'000),
                                        microseconds(3'000), microseconds(1'000)};
  // The first two slots are added for the line, 10 + 5 = 15 allocations, and 2048 bytes print as
  // 2.0 KB.
  processCounters delta{10, 5, 2048, 0, 0};
  EXPECT_EQ(frameStatsLine(7, microseconds(12'345), laps, 2, "drawn in memory", delta, 3),
            "orvo: frame 7 took 12.3 ms: build 4.0 (2 passes), layout 2.0, paint 3.0, present 1.0 "
            "(drawn in "
            "memory), other 2.3; meanwhile the process made about 15 allocations, 2.0 KB, 3 text "
            "layouts; no GC");
  // Slot 4 is in seconds, so 0.0015 prints as 1.5 ms. With empty laps the whole 9 ms falls to
  // "other", and a single pass gets no note.
  processCounters collected{0, 0, 0, 2, 0.0015};
  EXPECT_EQ(frameStatsLine(1, milliseconds(9), {}, 1, "", collected, 0),
            "orvo: frame 1 took 9.0 ms: build 0.0, layout 0.0, paint 0.0, present 0.0 (not shown), "
            "other 9.0; "
            "meanwhile the process made about 0 allocations, 0.0 KB, 0 text layouts; GC: 2 cycles "
            "ended, 1.5 ms "
            "of assists");
}

TEST(FrameStats, RepaintOnlyFrameIsLoggedAsPaintedAgainOverTheThreshold) {
  base::FakeClock clock;
  frameStats stats(milliseconds(8), clock);
  LogCapture log;
  stats.begin(nullptr);
  clock.Advance(milliseconds(3));
  stats.lap(kLapPaint);
  clock.Advance(milliseconds(1));
  stats.lap(kLapPresent);
  // 3 + 1 = 4 ms stays under the threshold of 8, so there is neither a returned line nor a logged
  // one.
  EXPECT_FALSE(stats.end(4, "drawn on the GPU", nullptr).has_value());
  EXPECT_EQ(log.text, "");

  // The same object is used again: begin must clear the laps, or paint would read 9.0 instead of
  // 6.0. passes is never set here and stays 0, which yields "(painted again)".
  stats.begin(nullptr);
  clock.Advance(milliseconds(6));
  stats.lap(kLapPaint);
  clock.Advance(milliseconds(3));
  stats.lap(kLapPresent);
  auto line = stats.end(5, "drawn on the GPU", nullptr);
  ASSERT_TRUE(line.has_value());
  // Only the part before the first semicolon is compared, since the allocation figures after it
  // depend on the running process.
  EXPECT_EQ(line->substr(0, line->find(';')),
            "orvo: frame 5 took 9.0 ms: build 0.0 (painted again), layout 0.0, paint 6.0, present "
            "3.0 (drawn on "
            "the GPU), other 0.0");
  EXPECT_TRUE(line->ends_with("; no GC")) << *line;
  EXPECT_EQ(log.text, *line + "\n");
}

}  // namespace
}  // namespace orvo::ui
