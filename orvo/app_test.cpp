/*
 * Drives an Application over the in-memory backend through its quit checks, whole runs, ready
 * callbacks and properties, and judges mostly by the order of entries in the shared log. Tests of
 * the checks call prepareQuit directly and need no loop. Tests that let the loop run queue their
 * steps with WhenReady beforehand and have to reach Quit or StopLoop, because run blocks the test
 * thread until the loop ends. That thread is the application's main thread, so the log needs no
 * lock.
 */
#include "orvo/app.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/testing/patience.h"
#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::FakeWindow;
using testing::TestApp;
using testing::TestBackend;
using namespace std::chrono_literals;

// The window is shared with the fake layer, so a test can change refuses or read closed
// afterwards. Close requests follow the order of these calls.
std::shared_ptr<FakeWindow> window(TestApp& t, std::string name, bool refuses = false) {
  auto made = std::make_shared<FakeWindow>(FakeWindow{.name = std::move(name), .refuses = refuses});
  t.windows().open.push_back(made);
  return made;
}

// Registers logging before-quit and will-quit listeners.
void logQuitEvents(TestApp& t) {
  t.app().OnBeforeQuit([&](QuitEvent&) { t.log.push_back("before quit"); });
  t.app().OnWillQuit([&](QuitEvent&) { t.log.push_back("will quit"); });
  // Quit listeners belong to the finishing step after the loop, so a test that calls prepareQuit
  // alone does not see this entry.
  t.app().OnQuit([&] { t.log.push_back("quit"); });
}

// ---- The quit checks ----

TEST(PrepareQuit, ABeforeQuitVetoAsksNoWindow) {
  TestApp t;
  window(t, "first");
  int called = 0;
  // A veto does not cut the listener list short. The second listener still runs and sees the
  // prevented default, but the windows and the will-quit listeners are not reached.
  t.app().OnBeforeQuit([&](QuitEvent& e) {
    ++called;
    e.PreventDefault();
  });
  t.app().OnBeforeQuit([&](QuitEvent& e) {
    ++called;
    EXPECT_TRUE(e.DefaultPrevented());  // the same record reaches every listener
  });
  t.app().OnWillQuit([&](QuitEvent&) { t.log.push_back("will quit"); });

  EXPECT_FALSE(t.app().prepareQuit());
  EXPECT_EQ(called, 2);
  EXPECT_EQ(t.windows().closeRequestsMade, 0);
  EXPECT_TRUE(t.log.empty());
  // Not left quitting: the next attempt asks the listeners again.
  EXPECT_FALSE(t.app().prepareQuit());
  // Two listeners run per attempt, so the count goes from 2 to 4.
  EXPECT_EQ(called, 4);
}

// Windows are asked one at a time and the first refusal ends the round: the first is closed for
// good, the second stays open and the third is not asked at all.
TEST(PrepareQuit, TheFirstWindowVetoStopsTheQuitAndEarlierWindowsStayClosed) {
  TestApp t;
  logQuitEvents(t);
  auto first = window(t, "first");
  auto second = window(t, "second", /*refuses=*/true);
  auto third = window(t, "third");

  EXPECT_FALSE(t.app().prepareQuit());
  EXPECT_TRUE(first->closed);
  EXPECT_FALSE(second->closed);
  EXPECT_FALSE(third->closed);
  EXPECT_EQ(t.log, (std::vector<std::string>{"before quit", "first closed", "second refuses"}));

  // Quitting was cleared, so a later quit runs the whole sequence again.
  second->refuses = false;
  t.log.clear();
  EXPECT_TRUE(t.app().prepareQuit());
  // The first window is still in the list, but a closed window agrees without logging, so the
  // second round shows just the other two.
  EXPECT_EQ(t.log, (std::vector<std::string>{"before quit", "second closed", "third closed",
                                             "will quit"}));
}

TEST(PrepareQuit, AWillQuitVetoCancelsAfterTheWindowsClosed) {
  TestApp t;
  auto only = window(t, "only");
  int vetoes = 1;
  t.app().OnWillQuit([&](QuitEvent& e) {
    // The first attempt tests 1 > 0, vetoes and leaves 0. The second tests 0 > 0 and lets the quit
    // through.
    if (vetoes-- > 0) e.PreventDefault();
  });
  EXPECT_FALSE(t.app().prepareQuit());
  EXPECT_TRUE(only->closed);
  EXPECT_TRUE(t.app().prepareQuit());
  // Once quitting, further attempts are refused without asking anyone.
  EXPECT_FALSE(t.app().prepareQuit());
}

TEST(PrepareQuit, FlushesTheClipboardAndFailsPendingNativeRequests) {
  TestApp t(TestBackend::Options{},
            [](Application::Options& options) { options.modules.flushClipboard = [] {}; });
  base::Error pending;
  // The completion is called from within prepareQuit, so its error can be read as soon as that
  // returns.
  t.app().registerNativeCompletion([&](NativeResult result) { pending = result.Err; });
  EXPECT_TRUE(t.app().prepareQuit());
  EXPECT_TRUE(base::Is(pending, ErrEventLoopStopped()));
  EXPECT_EQ(pending.Message(), "orvo: the event loop has stopped");
  // A request started afterwards fails at once.
  base::Error late;
  // Once native calls have stopped, the completion runs inside this call and the returned id is 0,
  // meaning that nothing was registered.
  EXPECT_EQ(t.app().registerNativeCompletion([&](NativeResult result) { late = result.Err; }), 0u);
  EXPECT_TRUE(base::Is(late, ErrEventLoopStopped()));
}

TEST(NativeCompletions, AnAnsweredRequestIsNotFailedAtQuit) {
  TestApp t;
  int calls = 0;
  uint64_t id = t.app().registerNativeCompletion([&](NativeResult) { ++calls; });
  // Taking a completion removes it, so the second take comes back empty and stopNativeCalls finds
  // nothing left to fail. The count therefore stays at 1.
  std::function<void(NativeResult)> done = t.app().takeNativeCompletion(id);
  ASSERT_TRUE(done);
  done(NativeResult{});
  EXPECT_FALSE(t.app().takeNativeCompletion(id));
  t.app().stopNativeCalls();
  EXPECT_EQ(calls, 1);
}

// ---- Run and the whole quit ----

TEST(Run, QuitsInOrderAndReturns) {
  // Window states are saved and the quit listeners run after the checks have passed. The empty
  // exitStatus shows that the loop ended by itself and not through the forced exit.
  TestApp t;
  logQuitEvents(t);
  window(t, "main");
  t.app().OnReady([&] { t.log.push_back("ready"); });
  t.app().WhenReady([&] { t.app().Quit(); });
  t.run();

  EXPECT_EQ(t.log, (std::vector<std::string>{"ready", "before quit", "main closed", "will quit",
                                             "save window states", "quit"}));
  EXPECT_EQ(t.backend().quitCalls(), 1);
  EXPECT_TRUE(t.backend().handler() != nullptr);
  EXPECT_EQ(t.backend().initOptions().ActivationPolicy, "regular");
  EXPECT_TRUE(t.app().loop().stopped());
  EXPECT_FALSE(t.exitStatus.has_value());
}

TEST(Run, HandsTheNameToInitAndStartsTheLeftoverCleanUp) {
  TestApp t;
  // The updater is shared by the whole test binary, so the count is compared with its value here
  // and not with zero.
  int cleanupsBefore = t.updater().cleanups.load();
  t.app().SetName("Kuvo");
  t.app().WhenReady([&] { t.app().Quit(); });
  t.run();
  EXPECT_EQ(t.backend().initOptions().Name, "Kuvo");
  // The clean-up runs on a background task; it may still be on its way.
  EXPECT_TRUE(
      base::testing::Eventually([&] { return t.updater().cleanups.load() != cleanupsBefore; }));
}

TEST(Run, RefusesASecondRunAndARunOffTheMainThread) {
  TestApp t;
  base::Result<void> offMain;
  // The join makes offMain readable on this thread. A refused call does not use up the one
  // permitted Run, as the successful run below shows.
  std::thread([&] { offMain = t.app().Run(); }).join();
  ASSERT_FALSE(offMain.has_value());
  EXPECT_EQ(offMain.error().Message(), "orvo: App.Run must be called from the main thread");

  t.app().WhenReady([&] { t.app().Quit(); });
  t.run();
  base::Result<void> again = t.app().Run();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().Message(), "orvo: App.Run called twice");
}

// A failed Init hands back the very same error, unwrapped. The quit listeners stay silent and the
// loop does not count as stopped, because it did not start.
TEST(Run, AFailedInitIsReturnedAndNothingFinishes) {
  base::Error refused = base::Error::New("darwin: no display");
  TestApp t(TestBackend::Options{.initError = refused});
  logQuitEvents(t);
  base::Result<void> ran = t.app().Run();
  ASSERT_FALSE(ran.has_value());
  EXPECT_TRUE(ran.error().SameAs(refused));
  EXPECT_TRUE(t.log.empty());
  EXPECT_FALSE(t.app().loop().stopped());
}

TEST(Run, WithGenerateSetOnlyWritesTheClient) {
  TestApp t;
  // The variable is set around this one Run, so later tests in the same process do not take the
  // generating path. That path returns before the backend is initialised, which the null handler
  // below confirms.
  setenv("ORVO_GENERATE", "/tmp/client.ts", /*overwrite=*/1);
  base::Result<void> ran = t.app().Run();
  unsetenv("ORVO_GENERATE");
  EXPECT_TRUE(ran.has_value());
  EXPECT_EQ(t.windows().clientsWritten, (std::vector<std::string>{"/tmp/client.ts"}));
  EXPECT_EQ(t.backend().handler(), nullptr);
}

TEST(Run, ASecondQuitWhileStoppingOnlyAsksTheBackendAgain) {
  // With honourQuit off, the backend counts quit requests but keeps looping, so the posted task
  // has to stop it. Both Quit calls reach the backend, while the listeners are asked once.
  TestApp t(TestBackend::Options{.honourQuit = false});
  logQuitEvents(t);
  t.app().WhenReady([&] {
    t.app().Quit();
    t.app().Quit();
    t.app().post([&] {
      t.log.push_back("stopping");
      t.backend().StopLoop();
    });
  });
  t.run();
  EXPECT_EQ(t.backend().quitCalls(), 2);
  EXPECT_EQ(t.log, (std::vector<std::string>{"before quit", "will quit", "stopping",
                                             "save window states", "quit"}));
}

TEST(Run, AHungLoopIsForcedOutAfterTheDelay) {
  TestApp t(TestBackend::Options{.honourQuit = false});
  t.app().OnQuit([&] { t.log.push_back("quit"); });
  t.app().WhenReady([&] { t.app().Quit(); });
  // The test thread is blocked in run, so another thread has to move the clock. It first waits for
  // the timer to be armed, since time advanced before that would not count towards the delay.
  std::thread timer([&] {
    t.clock().BlockUntilPending(1);
    t.clock().Advance(2999ms);
    // The two steps add up to 3000 ms, which is the whole delay.
    t.clock().Advance(1ms);
  });
  t.run();
  timer.join();
  EXPECT_EQ(t.exitStatus, 0);
  EXPECT_EQ(t.log, (std::vector<std::string>{"save window states", "quit"}));
}

TEST(Run, TheForcedExitNeverFiresAfterANormalFinish) {
  TestApp t;
  t.app().WhenReady([&] { t.app().Quit(); });
  t.run();
  ASSERT_EQ(t.clock().Pending(), 1);  // armed when the loop was asked to stop
  // The timer outlives the run and falls due here, but finds the application finished and does not
  // exit.
  t.clock().Advance(3s);
  EXPECT_FALSE(t.exitStatus.has_value());
}

TEST(Run, TheLastWindowClosingQuitsOnlyWithoutAWindowAllClosedListener) {
  TestApp quits;
  quits.app().WhenReady([&] { quits.app().lastWindowClosed(); });
  quits.run();  // returns: the application quit

  TestApp stays;
  int allClosed = 0;
  stays.app().OnWindowAllClosed([&] { ++allClosed; });
  stays.app().WhenReady([&] {
    stays.app().lastWindowClosed();
    // Posting the check gives a quit request from lastWindowClosed the chance to reach the backend
    // first. The explicit Quit is needed because the listener has taken over the decision.
    stays.app().post([&] {
      EXPECT_EQ(stays.backend().quitCalls(), 0);
      stays.app().Quit();
    });
  });
  stays.run();
  EXPECT_EQ(allClosed, 1);
}

TEST(Run, RelaunchStartsTheNewInstanceAfterTheQuitListeners) {
  TestApp t;
  t.app().OnQuit([&] { t.log.push_back("quit"); });
  // Relaunch goes through the ordinary quit, and the new instance starts as the last step, after
  // the quit listeners have run.
  t.app().WhenReady([&] { t.app().Relaunch(); });
  t.run();
  EXPECT_EQ(t.log, (std::vector<std::string>{"save window states", "quit", "relaunch"}));
  EXPECT_EQ(t.backend().controller().allowForegroundCalls, 1);
}

TEST(Run, AVetoedRelaunchDoesNotRelaunchALaterQuit) {
  TestApp t;
  bool veto = true;
  t.app().OnBeforeQuit([&](QuitEvent& e) {
    if (veto) e.PreventDefault();
  });
  t.app().WhenReady([&] {
    t.app().Relaunch();
    // The veto is lifted in a later task so that the quit begun by Relaunch meets it first. The
    // refusal also drops the wish to relaunch, so the plain Quit here ends the application without
    // starting a new one.
    t.app().post([&] {
      veto = false;
      t.app().Quit();
    });
  });
  t.run();
  EXPECT_EQ(std::ranges::count(t.log, "relaunch"), 0);
}

// ---- Ready ----

TEST(WhenReady, QueuedCallbacksRunAfterTheReadyListenersInOrder) {
  TestApp t;
  // The launch arguments are delivered behind the ready callbacks.
  t.app().modules().launchArgs = [&] { t.log.push_back("launch args"); };
  t.app().WhenReady([&] {
    t.log.push_back("first");
    // A callback added while the queue is being run goes to its end, behind "second", which was
    // already waiting.
    t.app().WhenReady([&] { t.log.push_back("added by first"); });
  });
  t.app().WhenReady([&] { t.log.push_back("second"); });
  t.app().OnReady([&] {
    t.log.push_back("ready listener");
    EXPECT_TRUE(t.app().IsReady());
    EXPECT_TRUE(t.app().readySignal().Done());
  });
  EXPECT_FALSE(t.app().IsReady());
  // This Quit is queued ahead of "added by first" and the launch arguments, yet both still run
  // before the window states are saved.
  t.app().WhenReady([&] { t.app().Quit(); });
  t.run();
  EXPECT_EQ(t.log, (std::vector<std::string>{"ready listener", "first", "second", "added by first",
                                             "launch args", "save window states"}));
}

TEST(WhenReady, AfterReadyRunsOnALaterPassNeverInsideTheCall) {
  TestApp t;
  t.app().WhenReady([&] {
    t.app().WhenReady([&] {
      t.log.push_back("later");
      t.app().Quit();
    });
    // The inner callback waits for a later pass even though the application is ready, so this
    // entry comes before "later".
    t.log.push_back("returned");
  });
  t.run();
  EXPECT_EQ(t.log, (std::vector<std::string>{"returned", "later", "save window states"}));
}

TEST(WhenReady, FromAnotherThreadRunsOnTheMainThread) {
  TestApp t;
  std::thread::id ranOn;
  t.app().WhenReady([&] {
    // The main thread waits in join here, so WhenReady must queue its callback without waiting for
    // the main thread, or both would hang.
    std::thread([&] {
      t.app().WhenReady([&] {
        ranOn = std::this_thread::get_id();
        t.app().Quit();
      });
    }).join();
  });
  t.run();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// ---- Properties ----

TEST(Application, NameAndVersionFallBackToThePackage) {
  std::optional<platform::PackageInfo> package;
  // The hook returns the variable's current value and the properties ask it afresh, so the changes
  // made to package below show up at once.
  TestApp t(TestBackend::Options{}, [&](Application::Options& options) {
    options.modules.packageInfo = [&] { return package; };
  });
  EXPECT_EQ(t.app().Version(), "");
  package = platform::PackageInfo{.Name = "Kuvo", .Version = "", .Identifier = "ai.kuvo"};
  EXPECT_EQ(t.app().Name(), "Kuvo");
  EXPECT_EQ(t.app().Version(), "");  // the package's, even when empty
  EXPECT_EQ(t.app().appID(), "ai.kuvo");
  package->Version = "1.2.3";
  EXPECT_EQ(t.app().Version(), "1.2.3");
  // An explicit name takes precedence over the one in the package.
  t.app().SetName("Explicit");
  EXPECT_EQ(t.app().Name(), "Explicit");
  EXPECT_EQ(t.app().ActivationPolicy(), "regular");
}

TEST(Application, FocusAndIsActiveNeedTheApplication) {
  // This style runs the test binary anew for each death test instead of continuing in a forked
  // copy, which matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TestApp t;
        t.app().Focus();
      },
      "orvo: App.Focus called before App.Run; call it once the application is ready "
      "\\(App.WhenReady\\)");
  EXPECT_DEATH(
      {
        TestApp t;
        t.app().IsActive();
      },
      "orvo: App.IsActive called before App.Run");
}

TEST(Application, FocusActivatesOnceRunning) {
  TestApp t;
  // Declared outside the callback, so that it can be joined after run. Reading active is sound
  // once that join has happened.
  std::thread other;
  bool active = false;
  t.app().WhenReady([&] {
    // The thread waits for the main thread, so the main thread must not wait for it.
    other = std::thread([&] {
      t.app().Focus();
      active = t.app().IsActive();
      t.app().Quit();
    });
  });
  t.run();
  other.join();
  EXPECT_TRUE(active);
  EXPECT_EQ(t.backend().controller().activations, 1);
}

TEST(Application, AScopedAppStandsInForTheProcessWideOne) {
  TestApp t;
  {
    ScopedApp scoped(t.app());
    EXPECT_EQ(&App(), &t.app());
    postMain([&] { t.log.push_back("posted through App()"); });
    // Runs the posted work on this thread without starting Run.
    t.app().loop().drain();
  }
  EXPECT_NE(&App(), &t.app());
  EXPECT_EQ(t.log, (std::vector<std::string>{"posted through App()"}));
}

}  // namespace
}  // namespace orvo
