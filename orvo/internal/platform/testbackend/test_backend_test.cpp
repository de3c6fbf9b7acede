/*
 * Checks the test backend's own behaviour: the order and folding of loop work, the main-thread
 * rule, and the recording of windows and page requests. Loop tests bind a RecordingHandler with
 * Init, queue work, turn the loop with Step or Run and compare the handler's log. Window and page
 * tests skip Init, as those calls need only the main thread.
 */
#include "orvo/internal/platform/testbackend/test_backend.h"

#include <gtest/gtest.h>

#include <thread>

#include "orvo/internal/platform/testbackend/quiet_app_handler.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::platform::testbackend {
namespace {

// Records the calls of the backend's handler; Dispatch and Ready run hooks.
class RecordingHandler final : public QuietAppHandler {
 public:
  void Ready() override { log.push_back("ready"); }
  void Dispatch() override {
    log.push_back("dispatch");
    // The hook is optional; calling an empty std::function would throw.
    if (onDispatch) onDispatch();
  }

  std::vector<std::string> log;
  std::function<void()> onDispatch;
};

TEST(TestBackend, SignalsBeforeTheSourceFiresFoldIntoOneFiring) {
  TestBackend backend;
  RecordingHandler handler;
  ASSERT_TRUE(backend.Init(handler, {}).has_value());
  std::thread([&] {
    backend.Signal();
    // Both signals are in before Step because the thread is joined first. The second finds the
    // flag already set, so signals() would be 2 while the source fires once.
    backend.Signal();
  }).join();
  backend.Step();
  EXPECT_EQ(backend.sourceFirings(), 1);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"dispatch"}));
}

TEST(TestBackend, ItsOwnQueueIsDrainedBeforeDispatch) {
  TestBackend backend;
  RecordingHandler handler;
  ASSERT_TRUE(backend.Init(handler, {}).has_value());
  // No separate Signal is needed, as PostInternal marks the source itself.
  backend.PostInternal([&] { handler.log.push_back("internal"); });
  backend.Step();
  EXPECT_EQ(handler.log, (std::vector<std::string>{"internal", "dispatch"}));
}

TEST(TestBackend, RunReportsReadyFirstAndEndsAtQuit) {
  TestBackend backend;
  RecordingHandler handler;
  ASSERT_TRUE(backend.Init(handler, {}).has_value());
  // Run waits without a timeout, so this Quit is what lets the test end. The signal below is
  // remembered until the loop starts, after Ready.
  handler.onDispatch = [&] { backend.Quit(); };
  backend.Signal();
  EXPECT_TRUE(backend.Run().has_value());
  EXPECT_EQ(handler.log, (std::vector<std::string>{"ready", "dispatch"}));
  EXPECT_FALSE(backend.running());
}

TEST(TestBackend, WakeEndsAWaitingStep) {
  TestBackend backend;
  RecordingHandler handler;
  ASSERT_TRUE(backend.Init(handler, {}).has_value());
  std::atomic<bool> stepped = false;
  std::thread waker([&] {
    // Keeps waking until the main thread's Step came back; no timing involved.
    while (!stepped.load()) {
      backend.Wake();
      std::this_thread::yield();
    }
  });
  backend.Step();
  // Must come before join, or the waker would loop forever.
  stepped = true;
  waker.join();
  EXPECT_GE(backend.wakes(), 1);
  // Wake goes through the event queue and not the source, so the handler hears nothing.
  EXPECT_TRUE(handler.log.empty());
}

TEST(TestBackend, ContractMethodsOffTheMainThreadStopTheProgram) {
  // Runs the death test by starting the test program afresh, which suits a statement that creates
  // threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TestBackend backend;
        std::thread([&] { backend.Quit(); }).join();
      },
      "testbackend: Quit called off the main thread");
}

TEST(TestBackend, WindowsRecordTheirOptionsAndReportClosedOnce) {
  TestBackend backend;
  QuietWindowHandler events;
  WindowOptions options{.Title = "Kuvo", .Width = 1120, .Height = 740, .Surface = true};
  base::Result<std::shared_ptr<platform::Window>> made = backend.NewWindow(options, events);
  ASSERT_TRUE(made.has_value());
  platform::Window& window = **made;
  EXPECT_EQ(window.Title(), "Kuvo");
  EXPECT_EQ(window.Bounds(), (Rect{0, 0, 1120, 740}));
  ASSERT_NE(window.Surface(), nullptr);
  window.Show();
  EXPECT_TRUE(window.IsVisible());
  window.Close();
  window.Close();
  // Both Close calls reach the log checked below, but the handler is told only of the first.
  EXPECT_EQ(events.closed, 1);
  EXPECT_FALSE(window.IsVisible());
  ASSERT_EQ(backend.windows().size(), 1u);
  EXPECT_EQ(backend.windows()[0]->calls, (std::vector<std::string>{"Show", "Close", "Close"}));
}

TEST(TestBackend, PageRequestsCompleteLaterAsNativeEvents) {
  TestBackend backend;
  QuietWindowHandler events;
  // The downcast holds because NewWindow creates every window as a TestWindow.
  auto window = std::static_pointer_cast<TestWindow>(*backend.NewWindow({}, events));
  window->page().scriptResult = "42";
  std::string result;
  window->CallAsyncFunction("return 42", [&](std::string value, base::Error) { result = value; });
  // Still empty because the answer, fixed at the time of the call, waits in the event queue until
  // Step runs it.
  EXPECT_EQ(result, "");
  backend.Step();
  EXPECT_EQ(result, "42");
  // A capture that is off stays off.
  window->SetCaptureState(CaptureCamera, CaptureActive);
  // Still none, as captures has no entry for the camera and SetCaptureState returns early. A test
  // must put one into page().captures before the state can change.
  EXPECT_EQ(window->CaptureState(CaptureCamera), CaptureNone);
}

TEST(TestBackend, ServicesItDoesNotModelAreUnsupported) {
  TestBackend backend;
  EXPECT_EQ(backend.NowPlaying(), nullptr);
  base::Error shown;
  backend.ShowNotification({}, [&](base::Error err) { shown = err; });
  // Gives the queued completion its turn before the error is read.
  backend.Step();
  EXPECT_TRUE(base::Is(shown, ErrUnsupported()));
}

}  // namespace
}  // namespace orvo::platform::testbackend
