/*
 * Checks that TimeText reads, refuses and writes times by strict RFC 3339 rules. Accepted texts go
 * through Parse, have their parts compared and are written again by Format; refused texts must
 * fail with the JSON type error. The last test skips Parse and builds values by hand or with
 * FromTime, to reach the ends of the ranges that Format and Time handle.
 */
#include "apps/mac/internal/zibapi/record_values.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace kuvo::zibapi {
namespace {

TEST(TimeText, ReadsStrictRfc3339AndWritesItBackAsGoDoes) {
  struct Case {
    std::string_view text;
    int64_t seconds;
    int32_t nanos;
    int32_t offset;
    std::string_view written;
  };
  // Seconds is the UTC instant, so the offset is taken off the written clock time: 09:30 at +01:00
  // gives 1740821400 - 3600 = 1740817800, and at -05:30 it gives 1740821400 + 19800 = 1740841200.
  const Case cases[] = {
      {"2025-03-01T09:30:00Z", 1740821400, 0, 0, "2025-03-01T09:30:00Z"},
      {"2025-03-01T09:30:00.5+01:00", 1740817800, 500000000, 3600, "2025-03-01T09:30:00.5+01:00"},
      {"2025-03-01T09:30:00.000-05:30", 1740841200, 0, -19800, "2025-03-01T09:30:00-05:30"},
      {"2025-03-01T09:30:00.1234567891234Z", 1740821400, 123456789, 0,
       "2025-03-01T09:30:00.123456789Z"},
      {"2025-03-01T09:30:00+00:00", 1740821400, 0, 0, "2025-03-01T09:30:00Z"},
      {"2024-02-29T23:59:59-00:00", 1709251199, 0, 0, "2024-02-29T23:59:59Z"},
      {"1969-12-31T23:59:59.999999999Z", -1, 999999999, 0, "1969-12-31T23:59:59.999999999Z"},
      {"0000-01-01T00:00:00Z", -62167219200, 0, 0, "0000-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59+23:59", 253402214459, 0, 86340, "9999-12-31T23:59:59+23:59"},
  };
  for (const Case& c : cases) {
    base::Result<TimeText> time = TimeText::Parse(c.text);
    // Ends the test at the first row that fails, because the checks below read a value that a
    // failed Result does not hold.
    ASSERT_TRUE(time) << c.text << ": " << time.error().Message();
    EXPECT_EQ(time->Seconds, c.seconds) << c.text;
    EXPECT_EQ(time->Nanos, c.nanos) << c.text;
    EXPECT_EQ(time->Offset, c.offset) << c.text;
    EXPECT_EQ(time->Format(), c.written);
  }
}

TEST(TimeText, RefusesWhatIsNotRfc3339) {
  for (std::string_view text : {
           "",
           "2025-03-01",
           "2025-03-01T09:30:00",
           "2025-03-01 09:30:00Z",
           "2025-03-01t09:30:00Z",
           "2025-03-01T09:30:00z",
           "2025-03-01T9:30:00Z",
           "2025-3-01T09:30:00Z",
           "2025-03-01T09:30:60Z",
           "2025-03-01T24:00:00Z",
           "2025-02-29T00:00:00Z",
           "2025-04-31T00:00:00Z",
           "2025-13-01T00:00:00Z",
           "2025-00-01T00:00:00Z",
           "2025-03-00T00:00:00Z",
           "2025-03-01T09:30:00,5Z",
           "2025-03-01T09:30:00.Z",
           "2025-03-01T09:30:00.5",
           "2025-03-01T09:30:00+24:00",
           "2025-03-01T09:30:00+01:60",
           "2025-03-01T09:30:00+0100",
           "2025-03-01T09:30:00+01",
           "2025-03-01T09:30:00Z ",
           "12025-03-01T09:30:00Z",
           "+025-03-01T09:30:00Z",
           "2025-03-01T09:30:00ZZ",
           "1740821400",
       }) {
    base::Result<TimeText> time = TimeText::Parse(text);
    ASSERT_FALSE(time) << text;
    EXPECT_TRUE(base::Is(time.error(), base::ErrJSONType())) << text;
  }
}

TEST(TimeText, ZeroAndRangeOfTheWrittenForm) {
  const TimeText zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.Format(), "0001-01-01T00:00:00Z");
  // Year 1 lies far before the earliest TimePoint, so the result is clamped.
  EXPECT_EQ(zero.Time(), base::TimePoint::min());

  TimeText far;
  far.Seconds = 253402300800;  // 10000-01-01T00:00:00Z
  base::Result<std::string> text = far.Format();
  ASSERT_FALSE(text);
  EXPECT_TRUE(base::Is(text.error(), base::ErrJSONUnsupported()));
  // The year counts in the zone the time is written in.
  far.Offset = -60;
  // One minute west of UTC the same instant is still in 9999, so it can be written.
  EXPECT_EQ(far.Format(), "9999-12-31T23:59:00-00:01");

  const base::TimePoint when{std::chrono::nanoseconds(1740821400123456789)};
  const TimeText from = TimeText::FromTime(when);
  EXPECT_EQ(from.Format(), "2025-03-01T09:30:00.123456789Z");
  EXPECT_EQ(from.Time(), when);
  // One nanosecond before 1970 rounds down to second -1 plus 999999999 ns; rounding toward zero
  // would leave Nanos negative, outside its range.
  const TimeText before = TimeText::FromTime(base::TimePoint{std::chrono::nanoseconds(-1)});
  EXPECT_EQ(before.Seconds, -1);
  EXPECT_EQ(before.Nanos, 999999999);
}

}  // namespace
}  // namespace kuvo::zibapi
