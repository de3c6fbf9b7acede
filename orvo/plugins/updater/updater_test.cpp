#include "orvo/plugins/updater/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/plugins/updater/updater_test_support.h"

namespace orvo::updater {
namespace {

using namespace std::chrono_literals;
using testing::Harness;

// 2026-03-10T00:00:00Z.
constexpr base::TimePoint kDay{std::chrono::hours(24 * 20522)};

TEST(Schedule, AutomaticChecksFollowOptionsUnlessTheFileSays) {
  struct Case {
    std::string file;  // empty: no state file
    bool disable;
    bool want;
  };
  const Case cases[] = {
      {"", false, true},
      {"", true, false},
      {R"({"automaticChecks":false})", false, false},
      {R"({"automaticChecks":true})", true, true},
      {R"({"AutomaticChecks":false})", false, true},  // names match exactly
      {"not json", true, false},
  };
  for (const Case& c : cases) {
    Harness h({.DisableAutomaticChecks = c.disable});
    if (!c.file.empty()) h.writeState(c.file);
    h.u().start();
    EXPECT_EQ(h.clock.Pending(), c.want ? 1 : 0) << c.file << c.disable;
  }
}

// A pipe or a huge file in place of the state reads as no state, rather than
// holding the first check and every caller of the state; the next save
// replaces it.
TEST(Schedule, APipeOrAHugeStateFileReadsAsNone) {
  const std::string off = R"({"automaticChecks":false,"skippedVersion":"2.0"})";
  const struct {
    const char* name;
    std::function<void(Harness&)> make;
  } cases[] = {
      {"a pipe", [](Harness& h) { ASSERT_EQ(mkfifo(h.statePath().c_str(), 0600), 0); }},
      {"longer than any state",
       [&](Harness& h) { h.writeState(off + std::string(64 << 10, ' ')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    c.make(h);
    h.u().start();
    EXPECT_EQ(h.clock.Pending(), 1) << "the default, automatic checks";
    EXPECT_EQ(encodeState(h.u().savedState()), "{}");
  }
}

TEST(Schedule, NextCheck) {
  const base::TimePoint noon = kDay + 12h;
  struct Case {
    std::string name;
    std::optional<base::TimePoint> last;
    std::optional<base::TimePoint> failed;
    base::Duration interval;
    base::TimePoint now;
    base::TimePoint want;
  };
  const Case cases[] = {
      {"success at noon", noon, std::nullopt, 24h, noon, noon + 24h},
      {"failure at 13:00, success two days before", noon + 1h - 48h, noon + 1h, 24h, noon + 1h,
       noon + 2h},
      {"last check in the future", noon + 5h, std::nullopt, 24h, noon, noon + 24h},
      {"never checked, failed", std::nullopt, noon, 24h, noon, noon + 1h},
      {"short interval retries at the interval", noon, noon + 10min, 30min, noon + 10min,
       noon + 40min},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nextCheck(c.last, c.failed, c.interval, c.now), c.want) << c.name;
}

TEST(Schedule, FirstCheckTenSecondsAfterStartThenOnTheInterval) {
  Harness h({}, kDay + 12h - 10s);
  h.writeState(R"({"lastCheck":")" + formatTime(kDay + 12h - 70s) + R"("})");
  h.u().start();
  EXPECT_EQ(h.clock.AdvanceToNext(), 10s);  // even though the last check was a minute ago
  h.waitIdle();
  EXPECT_EQ(h.checks, 1);
  // Succeeded at noon: the next is at noon tomorrow.
  EXPECT_EQ(h.clock.AdvanceToNext(), 24h);
  h.waitIdle();

  // A failure at noon the next day, after that success, retries an hour later.
  h.outcome = [] {
    return base::Result<std::optional<release>>(base::Fail(base::Error::New("offline")));
  };
  EXPECT_EQ(h.clock.AdvanceToNext(), 24h);
  h.waitIdle();
  EXPECT_EQ(h.clock.AdvanceToNext(), 1h);
  h.waitIdle();
  EXPECT_EQ(h.checks, 4);
}

TEST(Schedule, WakeFromSleepSchedulesFromNow) {
  Harness h({}, kDay);
  h.writeState(R"({"lastCheck":")" + formatTime(kDay - 23h) + R"("})");
  h.outcome = [] {
    return base::Result<std::optional<release>>(base::Fail(base::Error::New("offline")));
  };
  h.u().start();
  h.clock.AdvanceToNext();
  h.waitIdle();
  // Failed at 00:00:10 with the last success at 01:00 yesterday: next at 01:00:10.
  h.clock.Advance(30min);
  h.resume();
  h.waitIdle();
  EXPECT_EQ(h.clock.Pending(), 1);  // the old timer is gone
  EXPECT_EQ(h.clock.AdvanceToNext(), 30min);
  h.waitIdle();
  EXPECT_EQ(h.checks, 2);
}

TEST(Schedule, UserCheckDuringAnAutomaticOnePromotesIt) {
  Harness h;
  h.gateOpen = false;
  h.u().start();
  h.clock.AdvanceToNext();
  View checking = h.waitView("Checking for updates…");
  EXPECT_TRUE(checking.Bar);
  EXPECT_EQ(h.openedCount(), 0u);  // an automatic check stays hidden
  h.beginAsync(true);
  EXPECT_EQ(h.waitOpened(1), 1u);
  h.openGate();
  h.waitView("You’re up to date!");
  h.respond("ok");
  h.waitIdle();
  EXPECT_EQ(h.checks, 1);
  EXPECT_EQ(h.openedCount(), 1u);
  EXPECT_EQ(h.windows.size(), 1u);
}

TEST(Schedule, SkippedVersionIsSilentForAutomaticChecksOnly) {
  Harness h;
  h.writeState(R"({"skippedVersion":"2.0"})");
  h.outcome = [&] { return base::Result<std::optional<release>>(h.offer("2.0")); };
  h.u().start();
  h.clock.AdvanceToNext();
  h.waitIdle();
  EXPECT_EQ(h.checks, 1);
  EXPECT_EQ(h.openedCount(), 0u);
  h.beginAsync(true);
  View v = h.waitView("A new version of Kuvo is available!");
  EXPECT_EQ(v.Message, "Kuvo 2.0 is now available—you have 1.0. Would you like to install it now?");
  EXPECT_FALSE(v.Release);  // no notes: the small window
  h.respond("later");
  h.waitIdle();
}

TEST(Schedule, SkipStoresVersionAndCheckboxCloseStoresNothing) {
  const base::TimePoint at = kDay + 9h;
  {
    Harness h({}, at);
    h.outcome = [&] { return base::Result<std::optional<release>>(h.offer("2.0", "- fixes")); };
    h.beginAsync(true);
    View v = h.waitView("A new version of Kuvo is available!");
    EXPECT_TRUE(v.Release);
    h.respond("skip", true);
    h.waitIdle();
    EXPECT_EQ(h.stateBytes(), R"({"automaticDownloads":true,"skippedVersion":"2.0","lastCheck":")" +
                                  formatTime(at) + R"("})");
  }
  {
    Harness h({}, at);
    h.outcome = [&] { return base::Result<std::optional<release>>(h.offer("2.0")); };
    h.beginAsync(true);
    h.waitView("A new version of Kuvo is available!");
    h.windows.at(0)->Close();
    h.waitIdle();
    EXPECT_EQ(h.stateBytes(), R"({"lastCheck":")" + formatTime(at) + R"("})");
  }
}

TEST(Schedule, AutomaticDownloadsInstallSilentlyAndOfferTheRelaunchAtTheNextUserCheck) {
  Harness h;
  h.writeState(R"({"automaticChecks":true,"automaticDownloads":true,"unknown":[1]})");
  h.outcome = [&] { return base::Result<std::optional<release>>(h.offer("2.0")); };
  h.u().start();
  h.clock.AdvanceToNext();
  h.waitIdle();
  EXPECT_EQ(h.installs, 1);
  EXPECT_EQ(h.openedCount(), 0u);
  EXPECT_EQ(h.clock.Pending(), 0);  // nothing is scheduled after an install
  h.beginAsync(true);
  View ready = h.waitView("Ready to Relaunch");
  EXPECT_EQ(ready.Message,
            "Kuvo 2.0 is installed and starts the next time you open Kuvo. Relaunch now to start "
            "using it.");
  h.respond("relaunch");
  h.waitIdle();
  EXPECT_EQ(h.relaunches, 1);
  EXPECT_EQ(h.checks, 1);  // the relaunch offer needs no check
  EXPECT_EQ(h.clock.Pending(), 0);
  EXPECT_EQ(h.stateBytes().substr(0, 52),
            R"({"automaticChecks":true,"automaticDownloads":true,"l)");
}

TEST(Schedule, StateFileRoundTrip) {
  state s{.AutomaticChecks = false,
          .AutomaticDownloads = true,
          .SkippedVersion = "1.2.3",
          .LastCheck = kDay + 12h + 250ms};
  setenv("TZ", "UTC", 1);
  std::string bytes = encodeState(s);
  EXPECT_EQ(bytes, R"({"automaticChecks":false,"automaticDownloads":true,"skippedVersion":"1.2.3",)"
                   R"("lastCheck":"2026-03-10T12:00:00.25Z"})");
  base::Result<state> back = decodeState(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->LastCheck, s.LastCheck);
  EXPECT_EQ(encodeState({}), "{}");
  EXPECT_EQ(parseTime("2026-03-10T14:00:00+02:00"), kDay + 12h);
  EXPECT_EQ(parseTime("2026-03-10T12:00:00"), std::nullopt);
}

TEST(Plugin, OneActiveUpdater) {
  Harness first;
  Harness second;
  EXPECT_FALSE(first.u().setup());
  base::Error again = second.u().setup();
  ASSERT_TRUE(again);
  EXPECT_EQ(again.Message(), "another updater plugin is used");
  EXPECT_EQ(updater::active(), first.shared());
}

TEST(Plugin, BadStringsFailSetup) {
  Harness h({.Strings = {{"eo", {.Progress = "%s"}}}});
  base::Error err = h.u().setup();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), R"(strings of "eo": Progress "%s" is not a format of 2 strings)");
  EXPECT_EQ(updater::active(), nullptr);
}

TEST(PluginDeathTest, CheckForUpdatesWithoutThePlugin) {
  EXPECT_DEATH(CheckForUpdates(),
               "updater: the plugin is not used: call orvo.Use\\(updater.Plugin\\) before App.Run");
}

}  // namespace
}  // namespace orvo::updater
