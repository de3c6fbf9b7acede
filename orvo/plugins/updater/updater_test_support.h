#pragma once

// A plug-in record over stand-in hooks for the plug-in's tests: a fake clock,
// a temporary userData folder, a check the test answers, windows that record
// what is done to them, and background tasks the test can wait for.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/window/window.h"

namespace orvo::updater::testing {

// A window that records what the session and the show functions do.
class FakeWindow final : public sessionWindow {
 public:
  void Focus() override;
  bool IsVisible() override;
  std::function<void()> OnClosed(std::function<void()> fn) override;
  void Show() override;
  void ShowInactive() override;
  void SetContentSize(int width, int height) override;
  void Center() override;
  void Close() override;
  std::shared_ptr<orvo::Window> framework() override { return nullptr; }

  // The calls made, in order: "show", "focus", "size 480x148", "center", ...
  std::vector<std::string> calls();
  std::optional<orvo::WindowOptions> options;

 private:
  std::mutex mu;
  std::vector<std::string> calls_;
  bool visible = false;
  std::vector<std::shared_ptr<std::function<void()>>> closed;
};

class Harness {
 public:
  explicit Harness(Options options = {},
                   base::TimePoint start = base::TimePoint(std::chrono::hours(24 * 20454)));
  ~Harness();

  // The record under test; made on first use so that a test may set the
  // file first.
  updater& u();
  std::shared_ptr<updater> shared();
  // The state file's path and bytes ("" when missing).
  std::string statePath() const;
  std::string stateBytes() const;
  void writeState(const std::string& bytes);

  // Blocks until every background task started so far has finished.
  void waitIdle();
  // Blocks until the open session shows a view with this title; returns it.
  View waitView(const std::string& title);
  // Answers the current view of the open session.
  void respond(const Action& action, bool automaticDownloads = false);
  // Blocks until n windows have been opened; returns how many were.
  size_t waitOpened(size_t n);
  size_t openedCount() { return waitOpened(0); }
  // Calls begin on a background task.
  void beginAsync(bool user);
  // Fires the resume listeners.
  void resume();

  base::FakeClock clock;
  bool enabled = true;
  // The outcome of every check; the check blocks while gate is closed.
  std::function<base::Result<std::optional<release>>()> outcome;
  bool gateOpen = true;
  void openGate();
  int checks = 0;
  int relaunches = 0;
  int installs = 0;
  std::vector<std::shared_ptr<FakeWindow>> windows;
  std::vector<std::shared_ptr<frontend::Session>> opened;
  std::string locale = "en-US";
  std::string version = "1.0";  // the running application's
  // Set before the record is made: changes to the stand-in hooks (real
  // windows, the application's activation), and an opener used in place of
  // the recording windows'; a session it opened counts once it returns.
  std::function<void(hooks&)> adjustHooks;
  Opener opener;

  // A release whose install reports the given progress steps and succeeds.
  release offer(const std::string& version, const std::string& notes = "");

 private:
  hooks makeHooks();

  Options options_;
  std::string dir_;
  std::shared_ptr<updater> u_;
  std::mutex mu_;
  std::condition_variable cv_;
  int running_ = 0;
  std::vector<std::function<void()>> resumeListeners_;
};

}  // namespace orvo::updater::testing
