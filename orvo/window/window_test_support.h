#pragma once

// An application over the in-memory test backend that is App() while it
// lives, for tests of the window layer.

#include <functional>
#include <memory>

#include "orvo/app.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/window/window.h"

namespace orvo::testing {

using platform::testbackend::TestBackend;
using platform::testbackend::TestWindow;

class WindowApp {
 public:
  WindowApp();
  ~WindowApp();

  Application& app() { return *app_; }
  TestBackend& backend() { return *backend_; }
  // The test window behind a framework window.
  TestWindow& native(Window& w);

  // Runs the application: once it is ready, calls fn on the main thread,
  // lets whatever fn posted run, then destroys the windows still open and quits.
  void runWith(std::function<void()> fn);
  // Main thread, inside runWith: runs fn after what is posted now has run.
  void later(std::function<void()> fn);

 private:
  void finish();

  int pending_ = 0;  // later steps not yet run
  TestBackend* backend_ = nullptr;
  std::unique_ptr<Application> app_;
  std::unique_ptr<ScopedApp> scoped_;
};

}  // namespace orvo::testing
