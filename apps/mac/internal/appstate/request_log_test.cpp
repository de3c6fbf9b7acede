/*
 * Checks the exact text LogRequest writes. Each case logs through a text handler that collects its
 * lines in memory with the time stamp cut off, then compares what was collected with the expected
 * lines, where an empty list means that nothing may be written.
 */
#include "apps/mac/internal/appstate/request_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/context.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

class Lines {
 public:
  // The handler captures this, so the Lines object must outlive the logger and stay where it is.
  base::Logger logger() {
    return base::Logger(base::NewTextHandler(
        [this](std::string_view line) {
          std::lock_guard lock(mu_);
          // Drop the time stamp, which is the wall clock.
          lines_.emplace_back(line.substr(line.find(" level=") + 1));
        },
        {.MinLevel = base::Level::Debug, .Zone = base::TimeZone::UTC}));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mu_);
    // Empties the store as it reads, so each row is compared with its own lines only.
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

TEST(RequestLog, WritesFailedAndSlowRequestsOnly) {
  Lines lines;
  const base::Logger log = lines.logger();
  struct Row {
    int status;
    base::Duration took;
    base::Error failure;
    std::vector<std::string> want;
  };
  // The first two rows sit on either side of the 3 s limit, which itself counts as slow. In the
  // fourth, 1500400us rounds to 1500 ms and prints as 1.5s.
  const std::vector<Row> rows{
      {200, 2900ms, {}, {}},
      {200,
       3s,
       {},
       {"level=INFO msg=\"request slow\" request=\"GET /api/search?\u2026\" status=200 took=3s\n"}},
      {404,
       12ms,
       {},
       {"level=WARN msg=\"request failed\" request=\"GET /api/search?\u2026\" status=404 "
        "took=12ms\n"}},
      {0,
       1500400us,
       base::Error::New("refused"),
       {"level=WARN msg=\"request failed\" request=\"GET /api/search?\u2026\" took=1.5s "
        "err=refused\n"}},
      {0, 5s, base::Wrap(base::ErrCanceled(), "zibapi"), {}},
  };
  for (const Row& row : rows) {
    LogRequest(log, "GET", "/api/search?q=secret+words", row.status, row.took, row.failure);
    EXPECT_EQ(lines.take(), row.want) << row.status << " " << row.took.count();
  }
}

TEST(RequestLog, PathWithoutQueryIsKeptWhole) {
  Lines lines;
  LogRequest(lines.logger(), "POST", "/api/tasks/7/stop", 500, 20ms, {});
  EXPECT_EQ(lines.take(),
            std::vector<std::string>{"level=WARN msg=\"request failed\" request=\"POST "
                                     "/api/tasks/7/stop\" status=500 took=20ms\n"});
}

}  // namespace
}  // namespace kuvo::appstate
