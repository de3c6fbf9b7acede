#pragma once

// An application over the in-memory test backend that is App() while it
// lives, for tests of the window layer.

#include <functional>
#include <memory>
#include <vector>

#include "orvo/app.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/window.h"

namespace orvo::testing {

// What drawn content was told through its surface connection.
struct ContentLog {
  ui::Conn* conn = nullptr;
  int changed = 0;
  int themeChanged = 0;
  int localeChanged = 0;
  int activeChanged = 0;
  int titleBarChanged = 0;
  int detached = 0;
  int devToolsToggled = 0;
  // The kinds of the events delivered, in order.
  std::vector<int> events;
  // Whether the content consumes an event; none: it consumes nothing.
  std::function<bool(const platform::SurfaceEvent&)> consume;
  // What a capture returns.
  ui::ContentPicture picture;
};

// Content that records what its window tells it instead of drawing.
class RecordingContent final : public ui::Content {
 public:
  explicit RecordingContent(std::shared_ptr<ContentLog> log) : log_(std::move(log)) {}
  void AttachContent(ui::Conn& conn) const override;

 private:
  std::shared_ptr<ContentLog> log_;
};

// A window with recording content, and the log it fills.
struct ContentWindow {
  std::shared_ptr<Window> window;
  std::shared_ptr<ContentLog> log;
};
ContentWindow NewContentWindow(WindowOptions options = {});

using platform::testbackend::TestBackend;
using platform::testbackend::TestWindow;

// Main thread, inside runWith: runs what is queued for the main thread now,
// and what that queues in turn, until a marker posted after it has run.
void RunPending();

class WindowApp {
 public:
  WindowApp();
  ~WindowApp();

  Application& app() { return *app_; }
  TestBackend& backend() { return *backend_; }
  // The test window behind a framework window.
  TestWindow& native(Window& w);
  // Lets go of the test's own reference to a window, so that the framework's
  // references alone keep it, as for a window the application keeps none of.
  void forget(const Window& w);

  // Runs the application: once it is ready, calls fn on the main thread,
  // lets whatever fn posted run and every hold end, then destroys the
  // windows still open and quits.
  void runWith(std::function<void()> fn);
  // Main thread, inside runWith: runs fn after what is posted now has run.
  void later(std::function<void()> fn);
  // Main thread, inside runWith: declares work the main thread's queue does
  // not show, such as a background task that reaches the main thread now
  // and then; runWith keeps the loop running until the returned function
  // has been called (from any thread; calls after the first do nothing).
  std::function<void()> hold();

 private:
  void finish();

  int pending_ = 0;         // later steps not yet run
  int held_ = 0;            // holds not yet ended
  bool finishing_ = false;  // runWith's steps are done; the last hold's end finishes
  TestBackend* backend_ = nullptr;
  std::unique_ptr<Application> app_;
  std::unique_ptr<ScopedApp> scoped_;
  // Gone before the application.
  std::vector<std::shared_ptr<Window>> made_;
};

}  // namespace orvo::testing
