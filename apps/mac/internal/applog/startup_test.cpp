#include "apps/mac/internal/applog/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/applog/logs.h"
#include "base/clock.h"

namespace kuvo::applog {
namespace {

using namespace std::chrono_literals;

// Taken while the test program loads, before main.
const base::TimePoint kLoaded = base::RealClock().Now();

TEST(StartupPhases, EachPhaseIsWrittenOnceWithTheMillisecondsSinceTheProcessStarted) {
  base::FakeClock clock;
  std::string out;
  std::mutex mu;
  base::Logger log(base::NewTextHandler(
                       [&](std::string_view line) {
                         std::lock_guard lock(mu);
                         out += line;
                       },
                       {.MinLevel = base::Level::Debug, .Zone = base::TimeZone::UTC}),
                   &clock);
  StartupPhases phases(log, clock.Now() - 250ms, &clock);
  phases.Reached("log-open");
  clock.Advance(80ms);
  // Several threads reach the same phase: one record.
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { phases.Reached("online"); });
  for (std::thread& t : threads) t.join();
  phases.Reached("log-open");
  EXPECT_EQ(out,
            "time=2026-01-01T00:00:00.000Z level=DEBUG msg=startup phase=log-open ms=250\n"
            "time=2026-01-01T00:00:00.080Z level=DEBUG msg=startup phase=online ms=330\n");
}

// The start is a fixed instant before the program loaded, not the time of
// asking: asked again once the clock has moved on, it stays.
TEST(StartupPhases, TheProcessStartIsTheSystemsAndPrecedesLoading) {
  base::TimePoint started = ProcessStart();
  // The system counts in ticks of 10 ms at worst.
  EXPECT_LE(started, kLoaded + 10ms);
  EXPECT_GT(started, kLoaded - 24h);
  // An answer that followed the time of asking would move by the whole wait;
  // a fixed instant moves only by the little the two clocks' readings differ.
  while (base::RealClock().Now() < started + 10ms + 250ms) std::this_thread::sleep_for(1ms);
  base::TimePoint again = ProcessStart();
  EXPECT_LT(again - started, 100ms);
  EXPECT_GT(again - started, -100ms);
}

TEST(ParseLevel, NamesInAnyCaseAndAClearErrorOtherwise) {
  struct Case {
    const char* text;
    std::optional<base::Level> level;
  };
  const Case cases[] = {{"debug", base::Level::Debug},
                        {"DEBUG", base::Level::Debug},
                        {"Info", base::Level::Info},
                        {"warn", base::Level::Warn},
                        {"error", base::Level::Error},
                        {"verbose", std::nullopt},
                        {"", std::nullopt},
                        {"debug ", std::nullopt}};
  for (const Case& c : cases) {
    base::Result<base::Level> got = ParseLevel(c.text);
    if (c.level) {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, *c.level) << c.text;
    } else {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error().Message(), std::string("applog: unknown log level \"") + c.text +
                                           "\" (debug, info, warn or error)");
    }
  }
}

// A log opened at debug level keeps the phases; one opened as by default
// leaves them out.
TEST(StartupPhases, OnlyALogOpenedAtDebugLevelKeepsThem) {
  for (base::Level level : {base::Level::Debug, base::Level::Info}) {
    char folder[] = "/tmp/kuvo-applog-startup-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    base::FakeClock clock;
    base::Result<std::shared_ptr<Logs>> logs = Open(folder, "b", "", &clock, level);
    ASSERT_TRUE(logs) << logs.error().Message();
    StartupPhases phases((*logs)->Log(), clock.Now() - 1s, &clock);
    phases.Reached("first-frame");
    std::ifstream in(std::string(folder) + "/kuvo.log");
    std::stringstream text;
    text << in.rdbuf();
    bool kept = text.str().find(" level=DEBUG msg=startup phase=first-frame ms=1000\n") !=
                std::string::npos;
    EXPECT_EQ(kept, level == base::Level::Debug) << text.str();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

}  // namespace
}  // namespace kuvo::applog
