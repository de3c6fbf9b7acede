#pragma once

// Test support: an App made through newAppWith on a temporary home folder,
// a fake clock and the state model over a file credential store (never
// started), with recording doubles of the framework's theme-source and
// locale setters, of the log store, a log that keeps its lines, and the
// list of the parts not built yet that the App reached.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/shell/app.h"
#include "base/clock.h"
#include "base/queue.h"
#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {
class engine;
}  // namespace orvo::ui

namespace kuvo::mac::testing {

// Input to a drawn window in tests of the shell's views, each followed by a
// frame: a key pressed and released, and a primary click at a point.
void pressKey(orvo::ui::engine& rt, orvo::platform::Key k,
              orvo::platform::Modifiers mods = orvo::platform::ModNone);
void clickAt(orvo::ui::engine& rt, float x, float y);

// Log lines (slog text form), kept in order.
class logLines {
 public:
  base::Logger logger();
  std::vector<std::string> lines();
  // Lines holding text.
  int count(const std::string& text);

 private:
  std::mutex mu;
  std::vector<std::string> lines_;
};

// A log store whose reports and profiles are numbered paths; failing makes
// Hang fail.
class fakeLogStore final : public applog::Logs {
 public:
  explicit fakeLogStore(base::Logger log) : log_(std::move(log)) {}
  base::Logger Log() override { return log_; }
  base::Result<std::string> Hang(std::string_view detail) override;
  base::Result<std::string> Heap() override;

  std::mutex mu;
  std::vector<std::string> hangs;  // the details asked for
  int heaps = 0;

 private:
  base::Logger log_;
};

// The absent parts reached, each as absent gives it ("member" or "member
// detail"), in order; shared so that a late background task still finds it.
class reachedLog {
 public:
  void add(std::string_view reached);
  std::vector<std::string> all();
  // The reaches of the given members, in order.
  std::vector<std::string> of(const std::vector<std::string>& members);
  void clear();

 private:
  std::mutex mu;
  std::vector<std::string> reached_;
};

class appFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes app with options as set up so far.
  void make(bool withHome = true);
  // Joins the application's background work, and the work it started
  // meanwhile, outside the lock that new work takes to start.
  void joinTasks();
  // Keeps the application's dispatched work in `queued` instead of starting
  // it, so that the test runs it on its own thread when it asks; results then
  // land through uiUpdate at once while there is no main window.
  void holdDispatch();
  // Runs the held work in order, and the work it dispatches meanwhile.
  void runQueued();
  // Runs the oldest held work only.
  void runFirst();
  std::string pref(const std::string& name) const;
  // The file's content; "<missing>" when it cannot be read.
  std::string read(const std::string& path) const;
  void write(const std::string& path, const std::string& text) const;

  std::string home;
  base::FakeClock clock;
  std::function<std::shared_ptr<firstrun::Guide>(firstrun::Options)> firstRun;
  // Changes the state model's dependencies before make builds the App.
  std::function<void(appstate::Deps&)> tuneDeps;
  // Whether make gives the App an agreement already accepted, so that the
  // main view shows what lies behind the agreement gate.
  bool agreed = true;
  std::shared_ptr<reachedLog> reached = std::make_shared<reachedLog>();
  std::unique_ptr<App> app;
  logLines logged;
  std::mutex mu;  // guards the two lists below
  std::vector<std::string> sources;
  std::vector<std::string> locales;
  std::shared_ptr<base::Slot<std::string>> applied =
      std::make_shared<base::Slot<std::string>>(base::WhenFull::kKeepLatest);
  // The application's background work (App::run) in tests: threads joined
  // before the application goes, since the work reads the application.
  std::mutex tasksMu;
  std::vector<std::thread> tasks;
  std::vector<std::function<void()>> queued;  // see holdDispatch
};

}  // namespace kuvo::mac::testing
