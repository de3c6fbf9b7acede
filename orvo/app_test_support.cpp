#include "orvo/app_test_support.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/go.h"

namespace orvo::testing {

std::vector<std::function<bool()>> FakeWindows::closeRequests() {
  std::vector<std::function<bool()>> requests;
  for (const std::shared_ptr<FakeWindow>& window : open) {
    requests.push_back([this, window] {
      ++closeRequestsMade;
      if (window->closed) return true;
      if (window->refuses) {
        log_.push_back(window->name + " refuses");
        return false;
      }
      window->closed = true;
      log_.push_back(window->name + " closed");
      return true;
    });
  }
  return requests;
}

base::Result<void> FakeWindows::writeClient(const std::string& path) {
  clientsWritten.push_back(path);
  return base::Ok();
}

FakeUpdater& FakeUpdater::Shared() {
  static FakeUpdater* updater = new FakeUpdater();
  return *updater;
}

TestApp::TestApp(TestBackend::Options backendOptions,
                 std::function<void(Application::Options&)> adjust)
    : windows_(log) {
  FakeUpdater::Shared().log = &log;
  Application::Options options;
  options.newBackend = [this, backendOptions] {
    auto made = std::make_unique<TestBackend>(backendOptions);
    backend_ = made.get();
    return made;
  };
  options.clock = &clock_;
  options.windows = &windows_;
  options.updater = &FakeUpdater::Shared();
  options.exit = [this](int status) {
    exitStatus = status;
    // The process would be gone: nothing more runs.
    backend_->StopLoop();
  };
  if (adjust) adjust(options);
  app_ = std::make_unique<Application>(std::move(options));
  // Made here, so this thread is the main thread.
  app_->backend();
}

TestApp::~TestApp() {
  // Background tasks of the application (offMain, the leftover clean-up) may
  // still be finishing a call into the backend after their result was taken.
  for (;;) {
    base::GoPoolStats stats = base::GoStats();
    if (stats.idle == stats.threads) break;
    std::this_thread::yield();
  }
}

void TestApp::run() {
  base::Result<void> ran = app_->Run();
  ASSERT_TRUE(ran.has_value()) << ran.error().Message();
}

}  // namespace orvo::testing
