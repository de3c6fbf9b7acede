// The power and network services over the stand-in's notification centres,
// process activities, input clock and path monitor.

#include "orvo/internal/darwin/backend/system/system_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/clock.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "standin/appkit/notification.h"
#include "standin/darwin/core_graphics.h"
#include "standin/darwin/network.h"
#include "standin/darwin/process_info.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;
using testing::theHandler;

// Backend and handler are shared by the tests, so recorded events are cleared before each one.
// allowQuit has to be true for the Quit in drainLoop to end the loop.
class SystemServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theHandler().events.clear();
    theHandler().allowQuit = true;
  }
  // Runs the native loop until what was posted to it has run.
  void drainLoop() {
    // Quit is posted behind the tasks already waiting, so Run returns after they have run.
    theBackend().post([] { theBackend().Quit(); });
    ASSERT_TRUE(theBackend().Run());
  }
  int count(const std::string& event) {
    return static_cast<int>(
        std::count(theHandler().events.begin(), theHandler().events.end(), event));
  }
};

TEST_F(SystemServicesTest, TheFourPowerNotificationsBecomePowerEvents) {
  theBackend().Power()->Watch();
  using standin::appkit::PostNotification;
  PostNotification(standin::appkit::WorkspaceCenter(), "NSWorkspaceWillSleepNotification", 0);
  PostNotification(standin::appkit::WorkspaceCenter(), "NSWorkspaceDidWakeNotification", 0);
  PostNotification(standin::appkit::DistributedCenter(), "com.apple.screenIsLocked", 0);
  PostNotification(standin::appkit::DistributedCenter(), "com.apple.screenIsUnlocked", 0);
  // Nobody observes this one. Comparing the whole list below shows that it adds no event and that
  // the four others keep their order.
  PostNotification(standin::appkit::DistributedCenter(), "com.apple.screensaver.didstart", 0);
  EXPECT_EQ(theHandler().events,
            (std::vector<std::string>{"PowerEvent:suspend", "PowerEvent:resume",
                                      "PowerEvent:lock-screen", "PowerEvent:unlock-screen"}));
}

TEST_F(SystemServicesTest, KeepAwakeChoosesItsOptionsAndEndsTheActivityOnce) {
  std::function<void()> release = theBackend().Power()->KeepAwake(false, "syncing");
  std::vector<standin::darwin::ProcessActivity> live = standin::darwin::LiveActivities();
  ASSERT_EQ(live.size(), 1u);
  // Bit 20 alone, 1 << 20 = 0x100000: the system stays awake but the display may sleep.
  EXPECT_EQ(live[0].options, 0x100000u);
  EXPECT_EQ(live[0].reason, "syncing");
  // Activities ended earlier are counted too, so the check compares with this starting number.
  int ended = standin::darwin::EndedActivities();
  release();
  release();
  EXPECT_EQ(standin::darwin::EndedActivities(), ended + 1);
  EXPECT_TRUE(standin::darwin::LiveActivities().empty());
  std::function<void()> display = theBackend().Power()->KeepAwake(true, "presenting");
  // Bits 40 and 20 together: 0x10000000000 + 0x100000.
  EXPECT_EQ(standin::darwin::LiveActivities().at(0).options, 0x10000100000u);
  display();
}

TEST_F(SystemServicesTest, IdleTimeIsTruncatedToNanoseconds) {
  base::FakeClock clock;
  standin::darwin::SetInputClock(clock);
  clock.Advance(std::chrono::milliseconds(2500));
  EXPECT_EQ(theBackend().Power()->IdleTime(), std::chrono::nanoseconds(2'500'000'000));
  standin::darwin::SetInputClock(base::RealClock());
}

TEST_F(SystemServicesTest, NetworkStatusWaitsForTheFirstPathAndWatchGatesEvents) {
  base::FakeClock clock;
  // setClock is not part of the platform interface, hence the cast. This is the backend's own
  // service, and the wait below can be seen only while its monitor has not yet given a first
  // answer.
  auto& service = static_cast<network&>(*theBackend().Network());
  service.setClock(clock);
  standin::darwin::HoldNetworkUpdates(true);
  // A constrained path that is not expensive is metered.
  standin::darwin::SetNetworkPath(
      {.status = standin::darwin::kNWPathSatisfied, .expensive = false, .constrained = true});
  platform::NetworkStatus first;
  std::thread asking([&] { first = service.Status(); });
  // Returns once Status has its timer on the fake clock, which proves that it is waiting. The
  // clock is never advanced, so only the released update can end the wait.
  clock.BlockUntilPending(1);
  standin::darwin::HoldNetworkUpdates(false);
  asking.join();
  EXPECT_EQ(first, (platform::NetworkStatus{.Online = true, .Metered = true}));

  // Before Watch, updates are tracked but send nothing.
  standin::darwin::SetNetworkPath({.status = standin::darwin::kNWPathUnsatisfied});
  // The order matters: the monitor's queue is emptied first because its updates post to the main
  // loop, which is emptied next.
  standin::darwin::DrainNetworkUpdates();
  drainLoop();
  EXPECT_EQ(service.Status(), (platform::NetworkStatus{.Online = false, .Metered = false}));
  service.Watch();
  standin::darwin::SetNetworkPath({.status = standin::darwin::kNWPathSatisfied, .expensive = true});
  standin::darwin::DrainNetworkUpdates();
  drainLoop();
  EXPECT_EQ(count("NetworkChanged:online,metered"), 1);
  // The offline update came before Watch. It changed what Status answers but must not turn up
  // later as an event.
  EXPECT_EQ(count("NetworkChanged:offline"), 0);
  service.setClock(base::RealClock());
}

TEST_F(SystemServicesTest, NetworkStatusWaitsOneSecondAtMostAndAnswersOfflineWithoutAMonitor) {
  base::FakeClock clock;
  // The system gives no monitor: offline at once, with no wait.
  standin::darwin::SetPathMonitorsAvailable(false);
  // A service of its own, because one that has started keeps its monitor. The monitor is asked for
  // at the first Status, while none is available.
  network none(theBackend());
  none.setClock(clock);
  // Nothing advances the fake clock, so a Status that waited for its timeout would hang here.
  EXPECT_EQ(none.Status(), (platform::NetworkStatus{.Online = false, .Metered = false}));
  standin::darwin::SetPathMonitorsAvailable(true);

  // No update within the second: what is known then, offline.
  standin::darwin::HoldNetworkUpdates(true);
  standin::darwin::SetNetworkPath({.status = standin::darwin::kNWPathSatisfied});
  network late(theBackend());
  late.setClock(clock);
  std::atomic<bool> answered = false;
  // Starts with the opposite of the expected answer, so the comparison below cannot pass unless
  // Status has written to it.
  platform::NetworkStatus first{.Online = true, .Metered = true};
  std::thread asking([&] {
    first = late.Status();
    answered = true;
  });
  clock.BlockUntilPending(1);
  // One millisecond short of the limit, so no answer may have come; the next step makes it exactly
  // 1000.
  clock.Advance(std::chrono::milliseconds(999));
  EXPECT_FALSE(answered.load());
  clock.Advance(std::chrono::milliseconds(1));
  asking.join();
  EXPECT_EQ(first, (platform::NetworkStatus{.Online = false, .Metered = false}));
  // The late first update is taken in when it comes.
  standin::darwin::HoldNetworkUpdates(false);
  standin::darwin::DrainNetworkUpdates();
  // The clock stands still here as well, so this answer comes from the late update having raised
  // ready, not from another timeout.
  EXPECT_EQ(late.Status(), (platform::NetworkStatus{.Online = true, .Metered = false}));
}

}  // namespace
}  // namespace orvo::darwin::backend
