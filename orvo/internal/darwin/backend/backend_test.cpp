// The backend's start, its native loop and the two main-thread queues on the
// stand-in.

#include "orvo/internal/darwin/backend/backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "base/clock.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/app_services.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/notification.h"

namespace orvo::darwin::backend {
namespace {

using namespace std::chrono_literals;
using testing::theBackend;
using testing::theHandler;

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theHandler();
    theHandler().events.clear();
    theHandler().allowQuit = true;
  }
  void TearDown() override { standin::appkit::SetClock(base::RealClock()); }

  // Runs the native loop with fn as its first piece of work; fn must Quit.
  void runWith(std::function<void()> fn) {
    // The post also signals the source, so the closure is already due when the loop starts.
    theBackend().post(std::move(fn));
    ASSERT_TRUE(theBackend().Run());
  }
};

TEST_F(BackendTest, NameAndMainThread) {
  EXPECT_EQ(theBackend().Name(), "darwin/wkwebview");
  EXPECT_TRUE(theBackend().IsMainThread());
  // Starts as true so that the check fails if the thread never writes its answer. The join makes
  // the plain bool fit to read.
  bool elsewhere = true;
  std::thread([&] { elsewhere = theBackend().IsMainThread(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST_F(BackendTest, ActivationPolicyTextsCompareExactly) {
  EXPECT_EQ(activationPolicyOf("accessory"), 1);
  EXPECT_EQ(activationPolicyOf("prohibited"), 2);
  // Matching is case-sensitive, and a text that is not recognised, the empty one included, falls
  // back to 0 like "regular".
  EXPECT_EQ(activationPolicyOf("Accessory"), 0);
  EXPECT_EQ(activationPolicyOf("regular"), 0);
  EXPECT_EQ(activationPolicyOf(""), 0);
}

TEST_F(BackendTest, InitRegistersDefaultsAndSwitchesTabbingOff) {
  withPool([] {
    Id defaults = send(classNamed("NSUserDefaults"), "standardUserDefaults");
    // Presence is checked through the object, because boolForKey: also answers false for a key
    // that was never registered.
    EXPECT_NE(send(defaults, "objectForKey:", nsString("NSAutoFillHeuristicControllerEnabled")),
              0u);
    EXPECT_FALSE(sendBool(defaults, "boolForKey:", nsString("NSAutoFillHeuristicsEnabled")));
  });
  EXPECT_FALSE(sendBool(classNamed("NSWindow"), "allowsAutomaticWindowTabbing"));
  EXPECT_NE(theBackend().source.load(), 0u);
  EXPECT_EQ(send(theBackend().app.load(), "delegate"), theBackend().delegate.get());
}

// Launching delivers the launch's documents, activates a regular application
// and then reports Ready; the activation itself is reported later, through
// the loop.
TEST_F(BackendTest, LaunchingOpensDocumentsActivatesThenReportsReady) {
  standin::appkit::OpenURLs({"file:///tmp/doc.md", "kuvo://task/7"});
  runWith([] { theBackend().Quit(); });
  // The activation report comes through the loop after the launch, so a second run gives it a turn
  // before the events are read.
  runWith([] { theBackend().Quit(); });
  EXPECT_TRUE(sendBool(theBackend().app, "isActive"));
  const std::vector<std::string>& events = theHandler().events;
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e); };
  ASSERT_NE(at("OpenFile:/tmp/doc.md"), events.end());
  EXPECT_LT(at("OpenFile:/tmp/doc.md"), at("OpenURL:kuvo://task/7"));
  // Only the first Run of the process launches (CTest runs each test alone).
  if (at("Ready") != events.end()) {
    EXPECT_LT(at("OpenURL:kuvo://task/7"), at("Ready"));
    EXPECT_LT(at("Ready"), at("DidBecomeActive"));
  }
}

TEST_F(BackendTest, EightThreadsPostToBothQueuesAndEveryClosureRunsOnMainInOrder) {
  constexpr int kThreads = 8, kEach = 10000;
  std::array<std::vector<int>, kThreads> backendSeen, frameworkSeen;
  int total = 0;
  bool offMain = false;
  // The closures are expected on the main thread alone, so total and the vectors have no lock;
  // offMain records any breach. The last of 2 * 8 * 10000 = 160000 closures quits the loop.
  auto record = [&](std::vector<int>& seen, int i) {
    offMain = offMain || !onMainThread();
    seen.push_back(i);
    if (++total == 2 * kThreads * kEach) theBackend().Quit();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        theBackend().post([&, t, i] { record(backendSeen[t], i); });
        ASSERT_TRUE(theHandler().loop.post([&, t, i] { record(frameworkSeen[t], i); }));
      }
    });
  }
  // The threads are still posting while the loop runs, so posts race with drains.
  ASSERT_TRUE(theBackend().Run());
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(offMain);
  EXPECT_EQ(total, 2 * kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(backendSeen[t].size(), std::size_t(kEach));
    ASSERT_EQ(frameworkSeen[t].size(), std::size_t(kEach));
    for (int i = 0; i < kEach; ++i) {
      // Order is promised per posting thread and per queue: each vector must read 0, 1, 2 and so
      // on. How different threads interleave is left open.
      ASSERT_EQ(backendSeen[t][i], i);
      ASSERT_EQ(frameworkSeen[t][i], i);
    }
  }
}

TEST_F(BackendTest, AClosureThatPostsRunsTheNewOneInTheSameDrain) {
  int signals = 0;
  std::vector<std::string> ran;
  // A queue of its own with a counting callback, so the drain is called by hand and no run loop
  // takes part.
  WorkQueue queue([&] { ++signals; });
  queue.post([&] {
    ran.push_back("first");
    queue.post([&] { ran.push_back("second"); });
  });
  queue.drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  // One signal per post: the queue signals on every post, not only when empty.
  EXPECT_EQ(signals, 2);
}

TEST_F(BackendTest, PostFromMainDefersButRunOnMainRunsAtOnce) {
  bool posted = false, inline_ = false;
  theBackend().post([&] { posted = true; });
  theBackend().runOnMain([&] { inline_ = true; });
  EXPECT_TRUE(inline_);
  EXPECT_FALSE(posted);
  // The queued closure refers to a local of this test, so the loop must run it before the test
  // returns.
  runWith([] { theBackend().Quit(); });
  EXPECT_TRUE(posted);
}

TEST_F(BackendTest, StepWaitsHalfASecondOnTheClock) {
  base::FakeClock clock;
  standin::appkit::SetClock(clock);
  std::atomic<bool> returned = false;
  std::thread advancer([&] {
    // Waits until Step is blocked on the fake clock; advancing earlier would not count towards its
    // timeout.
    clock.BlockUntilPending(1);
    clock.Advance(499ms);
    EXPECT_FALSE(returned.load());
    // 499 ms + 1 ms reaches the 0.5 s limit exactly, so Step times out here and not a millisecond
    // sooner.
    clock.Advance(1ms);
  });
  theBackend().Step();
  returned = true;
  advancer.join();
}

TEST_F(BackendTest, WakeFromAnotherThreadEndsAStepAtOnce) {
  base::FakeClock clock;
  standin::appkit::SetClock(clock);
  std::thread waker([&] {
    clock.BlockUntilPending(1);
    theBackend().Wake();
  });
  auto start = clock.Now();
  theBackend().Step();
  waker.join();
  // Nobody advances the fake clock, so the timeout cannot end this Step. An unchanged time shows
  // that the wake event did.
  EXPECT_EQ(clock.Now(), start);
}

TEST_F(BackendTest, StepRunsQueuedWorkOfBothQueues) {
  bool backendRan = false, frameworkRan = false;
  theBackend().post([&] { backendRan = true; });
  theHandler().loop.post([&] {
    frameworkRan = true;
    // Wake ends the Step as soon as both queues have had their turn; without it the Step would
    // wait out its half second.
    theBackend().Wake();
  });
  theBackend().Step();
  EXPECT_TRUE(backendRan);
  EXPECT_TRUE(frameworkRan);
}

TEST_F(BackendTest, SignalAndWakeBeforeInitDoNothing) {
  // A second backend without Init: its source and application are both 0, which is what Signal and
  // Wake test for. Its destructor leaves the shared backend registered as the current one.
  Backend fresh;
  fresh.Signal();
  fresh.Wake();
  EXPECT_EQ(fresh.source.load(), 0u);
}

// A quit that arrives while a modal panel runs aborts the panel; the code that
// ran it then stops the loop.
TEST_F(BackendTest, QuitDuringAModalSessionAbortsItAndStopsTheLoop) {
  std::int64_t response = 0;
  bool quitSeenDuringModal = false;
  runWith([&] {
    Id panel = sendTyped<Id(NSRect, Word, Word, bool)>(
        send(classNamed("NSPanel"), "alloc"),
        "initWithContentRect:styleMask:backing:defer:", NSRect{{0, 0}, {200, 100}}, Word{1},
        Word{2}, false);
    // Queued before the modal session starts, so it runs inside that session, which depends on the
    // source being in the common modes.
    theBackend().post([&] {
      theBackend().Quit();
      quitSeenDuringModal = theBackend().quitAfterModal;
    });
    response = sendInt(theBackend().app, "runModalForWindow:", panel);
    send(panel, "close");
    // Carries out the deferred quit. The abort ended the panel's session alone, so without this
    // call the outer Run would go on.
    theBackend().afterModal();
  });
  EXPECT_TRUE(quitSeenDuringModal);
  // The modal response AppKit gives for an aborted session.
  EXPECT_EQ(response, -1001);
  EXPECT_FALSE(theBackend().quitAfterModal);
}

TEST_F(BackendTest, TerminateAsksTheFrameworkAndStopsTheLoopInstead) {
  // No Quit is called here: Run returning shows that the terminate request stopped the loop, and
  // the test carrying on shows that the process was not ended.
  runWith([] { send(theBackend().app, "terminate:", Id{0}); });
  EXPECT_EQ(theHandler().events.back(), "QuitRequested");
}

TEST_F(BackendTest, ARefusedQuitAppleEventAnswersUserCancelled) {
  runWith([] { theBackend().Quit(); });  // launching installs the handler
  theHandler().allowQuit = false;
  // Sent outside the loop, since a refused quit has no loop to stop.
  auto [handled, errn] = withPool([] { return standin::appkit::SendQuitAppleEvent(); });
  EXPECT_TRUE(handled);
  EXPECT_EQ(errn, -128);
  theHandler().allowQuit = true;
  // The accepted quit has to end this run by itself, as the closure does not call Quit.
  runWith([] {
    auto [again, code] = standin::appkit::SendQuitAppleEvent();
    EXPECT_TRUE(again);
    EXPECT_EQ(code, 0);
  });
}

TEST_F(BackendTest, OpenRequestsReportFilesBeforeLinks) {
  withPool([] {
    // The link is listed first on purpose: the expected events put the files ahead of it, with
    // a.txt and b.txt in their given order.
    Id urls[] = {nsURL("kuvo://task/1"), fileURL("/tmp/a.txt"), fileURL("/tmp/b.txt")};
    send(theBackend().delegate.get(), "application:openURLs:", theBackend().app.load(),
         nsArray(urls));
  });
  EXPECT_EQ(theHandler().events,
            (std::vector<std::string>{"OpenFile:/tmp/a.txt", "OpenFile:/tmp/b.txt",
                                      "OpenURL:kuvo://task/1"}));
}

TEST_F(BackendTest, SystemNotificationsReachTheHandler) {
  standin::appkit::PostNotification(standin::appkit::DefaultCenter(),
                                    "NSApplicationDidChangeScreenParametersNotification", 0);
  standin::appkit::PostNotification(standin::appkit::DistributedCenter(),
                                    "AppleLanguagePreferencesChangedNotification", 0);
  standin::appkit::PostNotification(standin::appkit::WorkspaceCenter(),
                                    "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification",
                                    0);
  standin::appkit::NotifyKeyPath(theBackend().app, "effectiveAppearance");
  // ThemeChanged is expected twice because two separate sources lead to it: the accessibility
  // display options and the application's effective appearance.
  EXPECT_EQ(theHandler().events, (std::vector<std::string>{"DisplaysChanged", "LocaleChanged",
                                                           "ThemeChanged", "ThemeChanged"}));
}

TEST_F(BackendTest, PowerNotificationNamesMapToEventWords) {
  EXPECT_EQ(powerEventFor("NSWorkspaceWillSleepNotification"), "suspend");
  EXPECT_EQ(powerEventFor("com.apple.screenIsUnlocked"), "unlock-screen");
  EXPECT_EQ(powerEventFor("NSWorkspaceDidWakeNotification"), "resume");
  // A name outside the table gives an empty word rather than an error.
  EXPECT_EQ(powerEventFor("something else"), "");
}

TEST_F(BackendTest, ReopenReportsVisibleWindows) {
  withPool([] {
    EXPECT_TRUE(sendBool(theBackend().delegate.get(),
                         "applicationShouldHandleReopen:hasVisibleWindows:",
                         theBackend().app.load(), boolArg(true)));
    EXPECT_FALSE(
        sendBool(theBackend().delegate.get(),
                 "applicationShouldTerminateAfterLastWindowClosed:", theBackend().app.load()));
  });
  // The 1 is the hasVisibleWindows argument passed above. The question about the last closed
  // window adds no event of its own.
  EXPECT_EQ(theHandler().events, (std::vector<std::string>{"Activated:1"}));
}

}  // namespace
}  // namespace orvo::darwin::backend
