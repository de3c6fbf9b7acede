#pragma once

// Application is the framework's one process-wide application object, App().
// It exists before the program's entry runs, with everything empty. The entry
// configures it and then calls Run on the main thread, which makes and
// initialises the native backend, enters the native run loop and returns only
// when the application quits:
//
//   orvo::InitProcess(argc, argv);
//   orvo::Application& app = orvo::App();
//   app.SetName("Kuvo");
//   app.OnBeforeQuit([&](orvo::QuitEvent&) { quitting = true; });
//   app.WhenReady([&] { openMainWindow(); });
//   if (base::Result<void> ran = app.Run(); !ran) fail(ran.error());
//
// Everything set or registered before Run takes effect: the name goes to the
// backend's Init, the menu is installed when the application is ready, and
// listeners and ready callbacks stay registered.
//
// Quitting: Quit (or the first interrupt or terminate signal, or the last
// window closing with no window-all-closed listener) fires the before-quit
// listeners, asks each window to close, fires the will-quit listeners (any of
// them may cancel), flushes the clipboard, fails pending native requests and
// stops the loop; if the loop has not come back 3 seconds later the process
// finishes and exits with status 0. After the loop returns, the finish step
// fails native requests again, stops file watches, closes the clipboard,
// saves window states, fires the quit listeners, relaunches when asked, and
// runs and shuts the main-thread queue.
//
// Thread contract: Run and the framework-internal life-cycle steps are main
// thread only; the public operations below say which thread they allow. The
// object's mutex is never held while a listener, a callback or a backend
// operation runs. Operations that need the native backend, called on the main
// thread before Run initialised it, stop the program (needsApp).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/go.h"
#include "orvo/app_parts.h"
#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/i18n/region.h"
#include "orvo/internal/platform/app_handler.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/loop.h"
#include "orvo/modules.h"
#include "orvo/paths.h"

namespace orvo {

class Application {
 public:
  // What an application is made with. The process-wide App() uses the
  // defaults; tests make applications of their own over a test backend.
  struct Options {
    // Makes the native backend on first use (not initialised).
    std::function<std::unique_ptr<platform::Backend>()> newBackend;
    base::Clock* clock = nullptr;    // the forced-exit timer; null: the real clock
    WindowLayer* windows = nullptr;  // null: no windows
    Updater* updater = nullptr;      // null: no relaunch, nothing to clean
    ModuleHooks modules;
    std::function<void(int status)> exit;  // ends the process; null: std::_Exit
    SignalHandling signals = SignalHandling::kLeave;
    base::Duration forcedExitDelay = std::chrono::seconds(3);  // <= 0 disables it
  };

  explicit Application(Options options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Main thread, once: runs the application until it quits. Fails when called
  // off the main thread ("orvo: App.Run must be called from the main thread"),
  // a second time ("orvo: App.Run called twice"), or with the backend's Init
  // error. With "ORVO_GENERATE" set it only writes the typed page client there.
  [[nodiscard]] base::Result<void> Run();

  // Any thread. Before ready, fn is queued and runs on the main thread after
  // the ready listeners, in order; after ready, it is posted to the
  // main-thread queue (never run inside this call).
  void WhenReady(std::function<void()> fn);
  bool IsReady();
  // Done once the application is ready.
  base::Context readySignal() const { return readyCh; }
  // Any thread; returns at once, the quit runs on the main thread.
  void Quit();
  // As Quit, then a new instance starts after the finish step.
  void Relaunch();

  // Any thread. The name: the one set, else the package's, else the
  // executable's base name without ".exe", else "OrVo".
  std::string Name();
  void SetName(std::string name);
  // The version set, else the package's (when there is package information), else "".
  std::string Version();
  // The policy handed to the backend; "regular" unless set otherwise.
  std::string ActivationPolicy();
  // The application identifier: the package's identifier, else Name().
  std::string appID();

  // Any thread. The application menu; after ready, the default menu when none
  // was set. Setting it after ready installs it on the main thread.
  void SetMenu(std::shared_ptr<orvo::Menu> menu);
  std::shared_ptr<orvo::Menu> Menu();
  orvo::Dock Dock;

  // Any thread, after Run: brings the application to the front / whether it is active.
  void Focus();
  bool IsActive();

  // The modules: the shell, the displays and the appearance (shell.h,
  // screen.h, theme.h).
  ShellModule& Shell() { return *shell_; }
  // The system clipboard (clipboard.h).
  ClipboardModule& Clipboard() { return *clipboard_; }
  ScreenModule& Screen() { return *screen_; }
  ThemeModule& Theme() { return *theme_; }

  // Sleep, wake and screen-lock events; network status; the open panel;
  // system-wide shortcuts (power.h, network.h, dialog.h, global_shortcut.h).
  PowerModule& Power() { return *power_; }
  NetworkModule& Network() { return *network_; }
  DialogModule& Dialog() { return *dialog_; }
  GlobalShortcutModule& GlobalShortcut() { return *shortcuts_; }
  // Follows a folder's changes until the watcher is closed or the
  // application quits (file_watcher.h). Any thread.
  [[nodiscard]] base::Result<std::shared_ptr<FileWatcher>> WatchFiles(const std::string& folder,
                                                                      FileWatchOptions options);

  // The language and region the application shows (locale.h). Any thread.
  // SetLanguages declares the languages the application has catalogs for.
  // SetLocale sets the language (a blank tag follows the system); a tag that
  // is not a language tag stops the program ("orvo: SetLocale: <tag> is not a
  // language tag"). The change applies on the main thread and is saved.
  void SetLanguages(std::vector<std::string> languages);
  void SetLocale(std::string_view tag);
  std::string Locale();
  i18n::Region Region();
  Unsubscribe OnLocaleChanged(std::function<void(const std::string&)> fn);
  Unsubscribe OnRegionChanged(std::function<void(const i18n::Region&)> fn);

  // Standard locations by name (paths.h). Any thread. An explicit path set
  // with SetPath is returned unchanged (and never created).
  [[nodiscard]] base::Result<std::string> Path(std::string_view name);
  void SetPath(std::string_view name, std::string path);

  // The recent documents (recent_docs.h). Any thread.
  std::vector<std::string> RecentDocuments();
  [[nodiscard]] base::Result<void> ClearRecentDocuments();
  [[nodiscard]] base::Result<void> AddRecentDocument(const std::string& path);

  // Listener registrations; each adds a persistent listener.
  Unsubscribe OnReady(std::function<void()> fn);
  // Fired when the last window closed outside a quit. Without any listener the
  // application quits instead: register one, even empty, to stay alive.
  Unsubscribe OnWindowAllClosed(std::function<void()> fn);
  Unsubscribe OnBeforeQuit(std::function<void(QuitEvent&)> fn);
  Unsubscribe OnWillQuit(std::function<void(QuitEvent&)> fn);
  Unsubscribe OnQuit(std::function<void()> fn);
  // The user reopened the running application; the argument tells whether a window is visible.
  Unsubscribe OnActivate(std::function<void(bool)> fn);
  Unsubscribe OnDidBecomeActive(std::function<void()> fn);
  Unsubscribe OnDidResignActive(std::function<void()> fn);
  Unsubscribe OnOpenURL(std::function<void(const std::string&)> fn);
  Unsubscribe OnOpenFile(std::function<void(const std::string&)> fn);
  Unsubscribe OnWindowCreated(std::function<void(const std::shared_ptr<Window>&)> fn);
  Unsubscribe OnNotificationClick(std::function<void(const std::string&)> fn);

  // ---- Framework-internal: the main-thread queue (loop.h) ----

  // Any thread: `post` of the queue (false once it is shut).
  bool post(std::function<void()> fn) { return loop_.post(std::move(fn)); }
  bool isMainThread() { return backend().IsMainThread(); }
  // Runs fn on the main thread and waits: inline on the main thread; from
  // another thread, posted and waited for, or not run at all when the queue
  // is already shut.
  void onMain(std::function<void()> fn);
  // As onMain, returning fn's result; the zero value when it could not run.
  template <class F>
  auto onMainValue(F&& fn);
  // Waits for the one result of a completion; on the main thread it keeps
  // the native loop turning meanwhile (Step of the backend). No time-out.
  template <class T>
  T await(const Completion<T>& completion);
  // Any thread: hands over the result and wakes a waiting await.
  template <class T>
  void deliver(const Completion<T>& completion, T result);
  // Runs fn on a background task while the main thread keeps the native loop
  // turning, when called on the main thread of a running application; else
  // calls fn directly.
  template <class F>
  auto offMain(F&& fn);
  MainLoop& loop() { return loop_; }

  // ---- Framework-internal: backend, life cycle and native requests ----

  // Fills every module hook with the framework's own modules bound to this
  // application (the process-wide App() has them from the start).
  void useFrameworkModules();
  LocaleModule& locale() { return *locale_; }
  RecentDocumentList& recentDocuments() { return *recent_; }
  // Whether Run has started. Any thread.
  bool hasStarted();
  // Main thread: whether Run has initialised the backend.
  bool isInitialized() const { return initialized; }

  // The native backend, made on first use; any thread.
  platform::Backend& backend();
  platform::AppHandler& handler();
  // The neighbours the core calls. The window layer, the updater and the
  // modules hand themselves over before Run; afterwards they are read-only.
  ModuleHooks& modules() { return options_.modules; }
  void useWindowLayer(WindowLayer& windows) { options_.windows = &windows; }
  void useUpdater(Updater& updater) { options_.updater = &updater; }
  ApplicationLists& lists() { return lists_; }
  WindowLayer* windows() { return options_.windows; }
  // Stops the program when called on the main thread before Run initialised
  // the backend; op names the operation as the application sees it ("App.Focus").
  void needsApp(std::string_view op);

  // Main thread. The steps of the life cycle; see the file comment.
  void handleReady();
  void quitRequest();
  bool prepareQuit();
  void stopLoop();
  void loopStopping();
  void forceStop();
  void finish();
  // Called by the window layer after the last open window closed.
  void lastWindowClosed();
  bool isStopping() const { return stopping; }

  // Pending native requests: a completion registered here gets an empty
  // result with ErrEventLoopStopped when the application quits. Registering
  // after that calls it at once and answers 0.
  uint64_t registerNativeCompletion(std::function<void(NativeResult)> done);
  // Takes the completion out (null when it is gone), for its native answer.
  std::function<void(NativeResult)> takeNativeCompletion(uint64_t id);
  bool nativeCallsStopped() const { return nativeStopped_.load(); }
  void stopNativeCalls();

 private:
  void quitOnSignals();
  void exitProcess(int status);

  Options options_;
  MainLoop loop_;
  std::once_flag backendOnce_;
  std::unique_ptr<platform::Backend> backend_;
  std::unique_ptr<platform::AppHandler> handler_;

  std::unique_ptr<ShellModule> shell_;
  std::unique_ptr<ClipboardModule> clipboard_;
  std::unique_ptr<ScreenModule> screen_;
  std::unique_ptr<ThemeModule> theme_;
  std::unique_ptr<LocaleModule> locale_;
  std::unique_ptr<RecentDocumentList> recent_;
  std::unique_ptr<PowerModule> power_;
  std::unique_ptr<NetworkModule> network_;
  std::unique_ptr<DialogModule> dialog_;
  std::unique_ptr<GlobalShortcutModule> shortcuts_;
  std::unique_ptr<FileWatchRegistry> fileWatches_;

  std::mutex mu;  // guards the fields below up to paths
  std::string name;
  std::string version;
  std::string policy;
  std::string dmabuf;
  bool running = false;
  bool ready = false;
  std::vector<std::function<void()>> whenReady;
  std::shared_ptr<orvo::Menu> menu;
  bool menuSet = false;
  std::map<PathName, std::string> paths;

  base::Context readyCh;
  base::CancelFunc closeReady_;

  // Main thread only.
  std::once_flag finished;
  bool quitting = false;
  bool stopping = false;
  bool ended = false;
  bool relaunch = false;
  bool initialized = false;
  std::shared_ptr<base::Timer> forcedExit_;

  std::mutex nativeMu_;  // guards nativeCompletions_ and nextNative_
  std::map<uint64_t, std::function<void(NativeResult)>> nativeCompletions_;
  uint64_t nextNative_ = 0;
  std::atomic<bool> nativeStopped_ = false;

  ApplicationLists lists_;
};

// The process-wide application.
Application& App();

// For tests: App() answers `app` while this lives. Make it before any other
// thread may call App() and drop it after they are done.
class ScopedApp {
 public:
  explicit ScopedApp(Application& app);
  ~ScopedApp();
  ScopedApp(const ScopedApp&) = delete;
  ScopedApp& operator=(const ScopedApp&) = delete;

 private:
  Application* previous_;
};

// The native backend maker of the process-wide application, installed by the
// backend that is linked into the program (or by a test) before App() is
// first used. Without one, making the backend stops the program.
void SetBackendMaker(std::function<std::unique_ptr<platform::Backend>()> maker);

// ---- Templates ----

template <class F>
auto Application::onMainValue(F&& fn) {
  using R = std::invoke_result_t<F&>;
  std::optional<R> result;
  onMain([&] { result.emplace(fn()); });
  return result ? std::move(*result) : R{};
}

template <class T>
T Application::await(const Completion<T>& completion) {
  if (!isMainThread()) return completion.slot_->Take();
  for (;;) {
    if (std::optional<T> result = completion.slot_->TryTake()) return std::move(*result);
    backend().Step();
  }
}

template <class T>
void Application::deliver(const Completion<T>& completion, T result) {
  // Nothing of the application is touched once the waiter may go on.
  platform::Backend& wake = backend();
  completion.slot_->Put(std::move(result));
  wake.Wake();
}

template <class F>
auto Application::offMain(F&& fn) {
  using R = std::invoke_result_t<F&>;
  if (!isMainThread() || !initialized || loop_.stopped()) return fn();
  Completion<R> completion;
  auto task = std::make_shared<std::decay_t<F>>(std::forward<F>(fn));
  base::Go([this, completion, task] { deliver(completion, (*task)()); });
  return await(completion);
}

template <class F>
auto onMainValue(F&& fn) {
  return App().onMainValue(std::forward<F>(fn));
}

template <class T>
T await(const Completion<T>& completion) {
  return App().await(completion);
}

template <class T>
void deliver(const Completion<T>& completion, T result) {
  App().deliver(completion, std::move(result));
}

template <class F>
auto offMain(F&& fn) {
  return App().offMain(std::forward<F>(fn));
}

}  // namespace orvo
