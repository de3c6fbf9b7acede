/*
 * Implements the fakes around an Application under test and the guards for its environment.
 * TestApp hands the fake window layer, updater, clock and exit function to the Application, and
 * they report into its one log, so that tests can compare order across layers. FrameworkApp adds
 * the real modules and a temporary home. TempHome and ScopedEnv change the environment of the
 * whole process and put the earlier values back when they die.
 */
#include "orvo/app_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "base/files.h"
#include "base/go.h"
#include "orvo/internal/platform/menu.h"

namespace orvo::testing {

std::vector<std::function<bool()>> FakeWindows::closeRequests() {
  std::vector<std::function<bool()>> requests;
  for (const std::shared_ptr<FakeWindow>& window : open) {
    // Nothing is decided while the list is built: refuses and closed are read when a request is
    // called. The captured pointer keeps the window alive even if it leaves the open list.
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

std::shared_ptr<Window> FakeWindows::addWindow(Target target) {
  // The handle shares ownership with the Target but carries its address as a Window pointer. It
  // must not be dereferenced as a Window.
  auto made = std::make_shared<Target>(std::move(target));
  targets_.push_back(made);
  // The framework only passes Window handles around; this one is the target.
  return std::shared_ptr<Window>(made, reinterpret_cast<Window*>(made.get()));
}

FakeWindows::Target& FakeWindows::target(Window& window) {
  // Valid just for handles made by addWindow, whose address is that of a Target.
  return *reinterpret_cast<Target*>(&window);
}

void FakeWindows::setWindowMenu(Window& window, const platform::Menu& snapshot) {
  // Keeps a copy, because the snapshot is merely borrowed for the call.
  target(window).menuInstalled = std::make_shared<const platform::Menu>(snapshot);
  log_.push_back("window menu");
}

platform::Window* FakeWindows::nativeWindow(Window& window) { return target(window).native; }

std::shared_ptr<Window> FakeWindows::hostWindow(Window& window) { return target(window).host; }

RoleTarget FakeWindows::roleTarget(Window& window) {
  Target& t = target(window);
  return RoleTarget{
      .Native = t.native,
      .Drawn = t.drawn,
      .Handler = t.handler,
      .ToggleContentDevTools =
          t.drawn ? std::function<void()>([this] { log_.push_back("content devtools"); }) : nullptr,
      .Close = [this] { log_.push_back("close window"); },
      .ZoomChanged = [this] { log_.push_back("zoom changed"); }};
}

base::Result<void> FakeWindows::writeClient(const std::string& path) {
  clientsWritten.push_back(path);
  return base::Ok();
}

FakeUpdater& FakeUpdater::Shared() {
  // Deliberately not deleted, so a background clean-up can still use it while the process exits.
  static FakeUpdater* updater = new FakeUpdater();
  return *updater;
}

TestApp::TestApp(TestBackend::Options backendOptions,
                 std::function<void(Application::Options&)> adjust)
    : windows_(log) {
  // The newest TestApp receives the relaunch entries. With two alive in one test, the earlier one
  // gets none from here on.
  FakeUpdater::Shared().log = &log;
  Application::Options options;
  options.newBackend = [this, backendOptions] {
    auto made = std::make_unique<TestBackend>(backendOptions);
    // The application owns the backend and this is a plain pointer to it. It is null until the
    // factory runs, which the backend call at the end of the constructor brings about.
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
  // Runs after the defaults are set, so a test can replace any of them.
  if (adjust) adjust(options);
  app_ = std::make_unique<Application>(std::move(options));
  // Made here, so this thread is the main thread.
  app_->backend();
}

TestApp::~TestApp() {
  // Background tasks of the application (offMain, the leftover clean-up) may
  // still be finishing a call into the backend after their result was taken.
  for (;;) {
    // This wait happens before the members are destroyed, so the application and backend are still
    // there for the remaining tasks.
    base::GoPoolStats stats = base::GoStats();
    if (stats.idle == stats.threads) break;
    std::this_thread::yield();
  }
}

void TestApp::run() {
  base::Result<void> ran = app_->Run();
  // A failed assertion leaves this function but not the calling test, which carries on.
  ASSERT_TRUE(ran.has_value()) << ran.error().Message();
}

FrameworkApp::FrameworkApp(TestBackend::Options backendOptions)
    : TestApp(std::move(backendOptions)), scoped_(app()) {
  // A home made by the test is kept, so its files stay visible. The home has to exist before the
  // modules are installed, so that folders they look up lie inside it.
  if (!TempHome::active()) home_.emplace();
  app().useFrameworkModules();
}

void FrameworkApp::runWith(std::function<void()> fn) {
  app().WhenReady([this, fn = std::move(fn)] {
    fn();
    app().Quit();
  });
  run();
}

namespace {

std::optional<std::string> getEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // Keeps unset apart from empty, so that restoring can unset a variable again.
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

void setEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

namespace {
// A count and not a flag, so that with nested homes active stays true until the last one is gone.
std::atomic<int> liveHomes = 0;
}  // namespace

bool TempHome::active() { return liveHomes.load() > 0; }

TempHome::TempHome() {
  liveHomes.fetch_add(1);
  base::Result<std::string> made = base::MkdirTemp("", "orvo-home-*");
  if (!made) base::Fatal("test: " + made.error().Message());
  path_ = *made;
  for (const char* name :
       {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
    // All values are saved before the first one is changed.
    saved_.emplace_back(name, getEnv(name));
  }
  setEnv("HOME", path_);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
    setEnv(name, std::nullopt);
}

TempHome::~TempHome() {
  for (const auto& [name, value] : saved_) setEnv(name, value);
  (void)base::RemoveAll(path_);
  liveHomes.fetch_sub(1);
}

// The old value is looked up through name_, since the parameter has been moved from. This relies
// on name_ being declared before previous_.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(getEnv(name_)) {
  setEnv(name_, value);
}

// Nested guards for one variable unwind in reverse order, so the outermost brings back the
// original value.
ScopedEnv::~ScopedEnv() { setEnv(name_, previous_); }

}  // namespace orvo::testing
