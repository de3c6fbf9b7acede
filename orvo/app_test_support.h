#pragma once

// Test support for the application core: an Application over the in-memory
// test backend, a fake clock, and recording stand-ins for the window layer and
// the updater, with one shared log of what happened in which order.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/app.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/menus/menu.h"
#include "orvo/selfupdate/updater.h"
#include "orvo/window_layer.h"

namespace orvo::testing {

using platform::testbackend::TestBackend;

// One open window as the fake window layer keeps it.
struct FakeWindow {
  std::string name;
  bool refuses = false;  // its close listeners prevent closing
  bool closed = false;
};

class FakeWindows final : public WindowLayer {
 public:
  explicit FakeWindows(std::vector<std::string>& log) : log_(log) {}

  std::vector<std::function<bool()>> closeRequests() override;
  std::shared_ptr<Window> FocusedWindow() override { return nullptr; }
  void saveWindowStates() override { log_.push_back("save window states"); }
  void updateBackgrounds() override { log_.push_back("update backgrounds"); }
  void contentThemeChanged() override { log_.push_back("content theme changed"); }
  void sendPreferences() override { log_.push_back("send preferences"); }
  void contentLocaleChanged() override { log_.push_back("content locale changed"); }
  void pagesLocaleChanged(const std::string& tag) override {
    log_.push_back("pages locale " + tag);
  }
  std::vector<WindowMenu> windowMenus() override { return menus; }
  void setWindowMenu(Window& window, const platform::Menu& snapshot) override;
  platform::Window* nativeWindow(Window& window) override;
  std::shared_ptr<Window> hostWindow(Window& window) override;
  RoleTarget roleTarget(Window& window) override;
  base::Result<void> writeClient(const std::string& path) override;

  // A framework window as the fake layer sees it: a handle (the Window
  // pointer) standing for one of these.
  struct Target {
    platform::Window* native = nullptr;
    bool drawn = false;
    platform::WindowHandler* handler = nullptr;
    std::shared_ptr<Window> host;
    std::shared_ptr<const platform::Menu> menuInstalled;
  };
  // Makes a window handle; the Window type is opaque here, so the handle
  // points at its Target.
  std::shared_ptr<Window> addWindow(Target target);
  Target& target(Window& window);

  std::vector<std::shared_ptr<FakeWindow>> open;
  std::vector<WindowMenu> menus;
  int closeRequestsMade = 0;
  std::vector<std::string> clientsWritten;

 private:
  std::vector<std::string>& log_;
  std::vector<std::shared_ptr<Target>> targets_;
};

// The clean-up runs on a background task that may outlive a test, so there
// is one updater for the whole test binary; relaunches log to the current test.
class FakeUpdater final : public Updater {
 public:
  static FakeUpdater& Shared();

  void relaunchNow() override { log->push_back("relaunch"); }
  void cleanUpdateLeftovers() override { cleanups.fetch_add(1); }

  std::vector<std::string>* log = nullptr;  // main thread only
  std::atomic<int> cleanups = 0;
};

// An application over a test backend made on the constructing thread, which
// is then its main thread.
class TestApp {
 public:
  explicit TestApp(TestBackend::Options backendOptions = {},
                   std::function<void(Application::Options&)> adjust = nullptr);
  ~TestApp();

  Application& app() { return *app_; }
  TestBackend& backend() { return *backend_; }
  base::FakeClock& clock() { return clock_; }
  FakeWindows& windows() { return windows_; }
  FakeUpdater& updater() { return FakeUpdater::Shared(); }
  // What happened, in order; main thread only.
  std::vector<std::string> log;
  // The status the application tried to exit with.
  std::optional<int> exitStatus;

  // Runs the application until it quits, failing the test when Run fails.
  void run();

 private:
  base::FakeClock clock_;
  FakeWindows windows_;
  TestBackend* backend_ = nullptr;
  std::unique_ptr<Application> app_;
};

// A fresh home folder for one test: HOME points at a new temporary folder
// and the XDG folder variables are unset, so every user folder lies below
// it. The previous environment comes back and the folder is removed when the
// value dies.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  // Whether a TempHome is alive.
  static bool active();

 private:
  std::string path_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A TestApp with the framework's own modules (menus, theme, screen, locale,
// launch arguments, package information) that is App() while it lives. It
// keeps the user's folders in a TempHome of its own unless the test made one.
class FrameworkApp : public TestApp {
 public:
  explicit FrameworkApp(TestBackend::Options backendOptions = {});

  // Runs the application; once it is ready, calls fn on the main thread and
  // quits. Whatever fn posts runs before Run returns.
  void runWith(std::function<void()> fn);

 private:
  std::optional<TempHome> home_;
  ScopedApp scoped_;
};

// Sets an environment variable for the value's life (nullopt: unset).
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace orvo::testing
