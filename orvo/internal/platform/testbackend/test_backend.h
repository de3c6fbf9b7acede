#pragma once

// TestBackend implements the platform contract in memory, for tests of the
// framework: a main-thread loop with a run-loop source, native events and a
// queue of its own, plus recording windows, surfaces and an application
// controller. It behaves as the contract says a backend does:
//
// - The main thread is the thread that made the backend (BindMainThread moves
//   it). Contract methods other than IsMainThread, Signal and Wake stop the
//   program when called elsewhere, so contract breaches show in tests.
// - Signal marks the run-loop source; when it fires, the backend's own queue
//   (PostInternal) is drained first, then the handler's Dispatch runs. Signals
//   that arrive before it fires fold into one firing.
// - Run reports Ready first (unless the options hold launching back until
//   FinishLaunching), then handles native events until Quit. Step handles the
//   source or one native event, waiting at most half a second; Wake posts an
//   empty event so that a waiting Step returns at once.
// - Menus set, updated and popped up are kept as copies for tests to read;
//   the system services are in-memory or recording ones (test_services.h),
//   except now playing, which is absent (null).
// - Injected closures (Inject) are native events: a test uses them to play
//   system events (open requests, a quit request, theme changes) through the
//   handler on the main thread.
//
//   TestBackend backend;                                   // on the test's thread
//   backend.Inject([&] { backend.handler()->OpenURLs({"kuvo://x"}); });
//
// Thread contract: as the platform contract; the test controls (Inject,
// PostInternal, FinishLaunching and the counters) are for any thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/testbackend/test_app_controller.h"
#include "orvo/internal/platform/testbackend/test_page.h"
#include "orvo/internal/platform/testbackend/test_services.h"
#include "orvo/internal/platform/testbackend/test_tray.h"
#include "orvo/internal/platform/testbackend/test_window.h"

namespace orvo::platform::testbackend {

class TestBackend final : public Backend {
 public:
  struct Options {
    // Report Ready when Run starts, as the system does; false: the test calls FinishLaunching.
    bool readyAtStart = true;
    // Quit stops the loop; false plays a loop that never comes back.
    bool honourQuit = true;
    // What Init answers.
    base::Error initError;
  };

  TestBackend();
  explicit TestBackend(Options options);
  ~TestBackend() override;

  // ---- The platform contract ----
  AppController& App() override { return controller_; }
  base::Result<std::vector<platform::Application>> Applications() override;
  base::Result<void> Init(AppHandler& handler, const AppOptions& options) override;
  bool IsMainThread() override;
  std::string Name() override { return "test"; }
  base::Result<void> Run() override;
  void Quit() override;
  void Signal() override;
  void Step() override;
  void Wake() override;
  base::Result<std::shared_ptr<platform::Window>> NewWindow(const WindowOptions& options,
                                                            WindowHandler& handler) override;
  base::Result<std::shared_ptr<Tray>> NewTray(TrayHandler& handler) override;
  base::Result<std::shared_ptr<FileWatch>> NewFileWatch(
      std::function<void(const FileWatchNotice&)> notice) override;
  void SetApplicationMenu(const Menu& menu) override;
  void UpdateMenuItem(const MenuItem& item) override;
  void PopupMenu(const Menu& menu, platform::Window* window, const Point* point) override;
  base::Result<void> RegisterHotkey(int id, const std::string& accelerator) override;
  void UnregisterHotkey(int id) override;
  bool NotificationsSupported() override;
  void ShowNotification(const Notification& notification,
                        std::function<void(base::Error)> done) override;
  void RemoveNotification(const std::string& id) override;
  void RemoveAllNotifications() override;
  base::Result<void> ReplaceFile(const std::string& target, const std::string& source) override;
  bool WebViewAvailable() override { return false; }
  std::optional<std::map<char32_t, char32_t>> RadicalIdeographs(
      const std::string& postScriptName, const std::vector<char32_t>& radicals) override;
  platform::Clipboard* Clipboard() override;
  platform::Dialogs* Dialogs() override;
  platform::Network* Network() override;
  platform::NowPlaying* NowPlaying() override { return nullptr; }
  platform::Power* Power() override;
  platform::Screen* Screen() override;
  platform::Secrets* Secrets() override;
  platform::Shell* Shell() override;
  platform::Theme* Theme() override;

  // ---- Test controls ----

  // Makes the calling thread the main thread.
  void BindMainThread();
  // Runs fn on the main thread as one native event. Any thread.
  void Inject(std::function<void()> fn);
  // Queues fn on the backend's own queue, drained before Dispatch whenever
  // the source fires. Any thread; signals the source.
  void PostInternal(std::function<void()> fn);
  // Reports that launching finished (Ready of the handler) as a native event.
  void FinishLaunching();
  // Ends Run after the current event even when Quit is not honoured. Any thread.
  void StopLoop();

  // The handler Init bound; null before Init.
  AppHandler* handler() { return handler_; }
  const AppOptions& initOptions() const { return initOptions_; }
  TestAppController& controller() { return controller_; }
  // Every window made so far, in creation order (closed ones too).
  const std::vector<std::shared_ptr<TestWindow>>& windows() const { return windows_; }

  // Counters, readable from any thread.
  int signals() const { return signals_.load(); }
  int sourceFirings() const { return sourceFirings_.load(); }
  int quitCalls() const { return quitCalls_.load(); }
  int steps() const { return steps_.load(); }
  int wakes() const { return wakes_.load(); }
  bool running() const { return running_.load(); }
  int applicationMenus() const { return applicationMenus_; }
  // The last application menu set (a copy); null before the first.
  const std::shared_ptr<const Menu>& applicationMenu() const { return applicationMenu_; }
  // Every item update, in order.
  const std::vector<MenuItem>& updatedItems() const { return updatedItems_; }
  // Every menu popped up, with the window it was popped over (null for none)
  // and the point (nullopt for the mouse position).
  struct Popup {
    std::shared_ptr<const Menu> menu;
    platform::Window* window = nullptr;
    std::optional<Point> point;
  };
  const std::vector<Popup>& popups() const { return popups_; }
  // The system services; a test sets their answers.
  TestShell& shell() { return shell_; }
  TestScreen& screen() { return screen_; }
  TestTheme& theme() { return theme_; }
  TestClipboard& clipboard() { return clipboard_; }
  TestSecrets& secrets() { return secrets_; }
  TestDialogs& dialogs() { return dialogs_; }
  TestPower& power() { return power_; }
  TestNetwork& network() { return network_; }
  // Every tray made so far, in order; NewTray fails with trayError when it is set.
  std::vector<std::shared_ptr<TestTray>>& trays() { return trays_; }
  base::Error trayError;
  TestNotificationCentre& notifications() { return notifications_; }
  // The fonts RadicalIdeographs knows: by PostScript name, every radical's
  // ideograph (0: a glyph of its own). Set before the calls; any thread reads.
  std::map<std::string, std::map<char32_t, char32_t>> radicalFonts;
  // Every RadicalIdeographs call, as font name and radicals. Any thread.
  std::vector<std::pair<std::string, std::vector<char32_t>>> radicalCalls();
  // Every file watch made so far, in order; main thread only.
  const std::vector<std::shared_ptr<TestFileWatch>>& fileWatches() const { return fileWatches_; }

 private:
  friend class TestShell;
  friend class TestScreen;
  friend class TestTheme;
  friend class TestClipboard;
  friend class TestSecrets;
  friend class TestDialogs;
  friend class TestPower;
  friend class TestNetwork;

  // Stops the program when a main-thread method runs elsewhere.
  void requireMain(const char* method);
  // Waits for the source or a native event (at most `patience`, or until
  // Quit when `untilQuit`), then handles it. False when nothing came.
  bool handleOne(bool untilQuit);
  void fireSource();

  Options options_;
  std::atomic<std::thread::id> mainThread_;
  TestAppController controller_;
  AppHandler* handler_ = nullptr;
  AppOptions initOptions_;
  std::vector<std::shared_ptr<TestWindow>> windows_;
  int applicationMenus_ = 0;
  std::shared_ptr<const Menu> applicationMenu_;
  std::vector<MenuItem> updatedItems_;
  std::vector<Popup> popups_;
  TestShell shell_{*this};
  TestScreen screen_{*this};
  TestTheme theme_{*this};
  TestClipboard clipboard_{*this};
  TestSecrets secrets_{*this};
  TestDialogs dialogs_{*this};
  TestPower power_{*this};
  TestNetwork network_{*this};
  std::vector<std::shared_ptr<TestFileWatch>> fileWatches_;
  std::vector<std::shared_ptr<TestTray>> trays_;
  TestNotificationCentre notifications_{*this};

  std::mutex mu;  // guards the fields below; never held while an event runs
  std::condition_variable cv;
  std::deque<std::function<void()>> events;
  std::deque<std::function<void()>> internal;
  bool sourceSignalled = false;
  bool quitRequested = false;
  std::vector<std::pair<std::string, std::vector<char32_t>>> radicalCalls_;

  std::atomic<int> signals_ = 0;
  std::atomic<int> sourceFirings_ = 0;
  std::atomic<int> quitCalls_ = 0;
  std::atomic<int> steps_ = 0;
  std::atomic<int> wakes_ = 0;
  std::atomic<bool> running_ = false;
};

template <class Base>
void RecordingPage<Base>::complete(std::function<void()> answer) {
  backend_.Inject(std::move(answer));
}

}  // namespace orvo::platform::testbackend
