/*
 * Sends the standard logger's lines to a string and its time to a fake clock, then compares whole
 * lines. The logger is shared by the process, so the fixture undoes its changes after each test.
 */
#include "base/std_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_once.h"

namespace base {
namespace {

using namespace std::chrono_literals;

// Redirects the standard logger for one test and puts everything back.
class StdLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function captures this, so TearDown must take it out before the fixture dies.
    previousOutput_ = SetLogOutput([this](std::string_view line) { written_ += line; });
    previousFlags_ = CurrentLogFlags();
    SetLogClock(&clock_);
  }
  void TearDown() override {
    SetLogOutput(previousOutput_);
    SetLogFlags(previousFlags_);
    // Prefix and clock are set back to their defaults, not to saved values.
    SetLogPrefix("");
    SetLogClock(nullptr);
  }

  FakeClock clock_;
  std::string written_;
  WriteFunc previousOutput_;
  LogFlags previousFlags_ = LogFlags::Standard;
};

TEST_F(StdLog, HeadersFollowTheFlags) {
  clock_.Advance(1h + 2min + 3s + 456789us);
  struct Case {
    LogFlags flags;
    std::string prefix;
    std::string want;
  };
  // Every row with a date or time asks for UTC, so the machine's time zone cannot change the
  // result. The last two rows differ only in MsgPrefix, which moves the prefix behind the date.
  const std::vector<Case> cases = {
      {LogFlags::Standard | LogFlags::UTC, "", "2026/01/01 01:02:03 orvo: frame 40ms\n"},
      {LogFlags::None, "", "orvo: frame 40ms\n"},
      {LogFlags::Time | LogFlags::Microseconds | LogFlags::UTC, "",
       "01:02:03.456789 orvo: frame 40ms\n"},
      {LogFlags::Date | LogFlags::UTC, "kuvo ", "kuvo 2026/01/01 orvo: frame 40ms\n"},
      {LogFlags::Date | LogFlags::UTC | LogFlags::MsgPrefix, "kuvo ",
       "2026/01/01 kuvo orvo: frame 40ms\n"},
  };
  for (const Case& c : cases) {
    written_.clear();
    SetLogFlags(c.flags);
    SetLogPrefix(c.prefix);
    Printf("orvo: frame {}ms", 40);
    EXPECT_EQ(written_, c.want);
  }
}

TEST_F(StdLog, OneNewlinePerLine) {
  SetLogFlags(LogFlags::None);
  Print("tray: failed\n");
  Print("");
  // The first message keeps its own newline without a second one; the empty message adds the
  // other.
  EXPECT_EQ(written_, "tray: failed\n\n");
}

TEST_F(StdLog, PrintOnceSaysEachTextOnce) {
  SetLogFlags(LogFlags::None);
  EXPECT_TRUE(PrintOnce("test: print-once first"));
  EXPECT_FALSE(PrintOnce("test: print-once first"));
  EXPECT_TRUE(PrintOnce("test: print-once second"));
  // Finding the lines here also shows that PrintOnce writes through this logger.
  EXPECT_EQ(written_, "test: print-once first\ntest: print-once second\n");
}

}  // namespace
}  // namespace base
