/*
 * Drives the application from start to exit. Run makes and initialises the backend, then blocks in
 * its loop; the backend calls back through the handler, and handleReady releases what was queued
 * for readiness. Work from other threads reaches the main thread through the queue in loop_, by
 * post or the waiting onMain. A quit passes through prepareQuit, which may be vetoed, then
 * stopLoop, and ends in finish, which runs once whichever path gets there first. Configuration
 * fields are read and written under mu, which is released before hooks, listeners or the backend
 * are called, since mu is not recursive and those may call back in.
 */
#include "orvo/app.h"

#include <cstdio>
#include <cstdlib>

#include "base/error.h"
#include "orvo/app_handler.h"
#include "orvo/i18n/catalog.h"
#include "orvo/locale.h"
#include "orvo/menus/recent_docs.h"
#include "orvo/process.h"
#include "orvo/selfupdate/updater.h"
#include "orvo/selfupdate/updater_module.h"
#include "orvo/system/clipboard.h"
#include "orvo/system/dialog.h"
#include "orvo/system/file_watcher.h"
#include "orvo/system/global_shortcut.h"
#include "orvo/system/network.h"
#include "orvo/system/power.h"
#include "orvo/system/screen.h"
#include "orvo/system/shell.h"
#include "orvo/system/theme.h"
#include "orvo/window_layer.h"

namespace orvo {
namespace {

// Built on first call and never destroyed, so a maker can be installed from another file's static
// initialiser and is still there while the process exits.
std::function<std::unique_ptr<platform::Backend>()>& backendMaker() {
  static auto* maker = new std::function<std::unique_ptr<platform::Backend>()>();
  return *maker;
}

Application::Options processOptions() {
  Application::Options options;
  // The maker is looked up when the backend is first needed, not here, so it may be installed
  // after the application object exists.
  options.newBackend = [] {
    std::function<std::unique_ptr<platform::Backend>()>& maker = backendMaker();
    if (!maker) base::Fatal("orvo: no native backend is linked into this program");
    return maker();
  };
  options.signals = SignalHandling::kInstall;
  return options;
}

}  // namespace

// Answers a shared pointer, so the menu stays alive for the caller even if SetMenu replaces it
// meanwhile.
std::shared_ptr<orvo::Menu> Dock::Menu() {
  std::lock_guard<std::mutex> lock(mu);
  return menu;
}

// Only stores the menu; Run takes the snapshot for the backend after Init.
void Dock::SetMenu(std::shared_ptr<orvo::Menu> newMenu) {
  std::lock_guard<std::mutex> lock(mu);
  menu = std::move(newMenu);
}

// The queue's signal callback goes through backend(), so signalling from a post made before Run
// creates the backend at that moment, on the posting thread.
Application::Application(Options options)
    : options_(std::move(options)), loop_([this] { backend().Signal(); }) {
  if (options_.clock == nullptr) options_.clock = &base::RealClock();
  handler_ = std::make_unique<appHandler>(*this);
  shell_ = std::make_unique<ShellModule>(*this);
  clipboard_ = std::make_unique<ClipboardModule>(*this);
  screen_ = std::make_unique<ScreenModule>(*this);
  theme_ = std::make_unique<ThemeModule>(*this);
  locale_ = std::make_unique<LocaleModule>(*this);
  recent_ = std::make_unique<RecentDocumentList>(*this);
  power_ = std::make_unique<PowerModule>(*this);
  network_ = std::make_unique<NetworkModule>(*this);
  dialog_ = std::make_unique<DialogModule>(*this);
  shortcuts_ = std::make_unique<GlobalShortcutModule>(*this);
  fileWatches_ = std::make_unique<FileWatchRegistry>(*this);
  // readyCh is a context whose cancellation means "ready": handleReady cancels it through
  // closeReady_.
  auto [ctx, cancel] = base::WithCancel(base::Background());
  readyCh = ctx;
  closeReady_ = cancel;
}

Application::~Application() {
  // A thread may be signalling the backend from a post right now; the backend
  // goes away with this object, so the queue closes first.
  loop_.close();
  // The timer's callback captures this object, so it must not outlive it. Cancelling the ready
  // context afterwards releases waiters when the application never became ready.
  if (forcedExit_) forcedExit_->Stop();
  closeReady_();
}

// call_once lets threads race for the first use: one makes the backend, the others wait for it.
// The maker must not call backend() on this object itself, because re-entering the same once_flag
// never completes.
platform::Backend& Application::backend() {
  std::call_once(backendOnce_, [this] {
    if (!options_.newBackend) base::Fatal("orvo: the application has no backend maker");
    backend_ = options_.newBackend();
    if (!backend_) base::Fatal("orvo: the backend maker made no backend");
  });
  return *backend_;
}

platform::AppHandler& Application::handler() { return *handler_; }

// ---- Run ----

base::Result<void> Application::Run() {
  // Checked before anything else, so generating needs neither the main thread nor a backend. A
  // variable set to an empty value counts as unset, and without a window layer the call succeeds
  // having written nothing.
  if (const char* generate = std::getenv("ORVO_GENERATE"); generate != nullptr && *generate) {
    if (options_.windows == nullptr) return base::Ok();
    return options_.windows->writeClient(generate);
  }
  // This question already makes the backend, which is what knows the main thread; Init comes
  // later.
  if (!isMainThread()) {
    return base::Fail(base::Error::New("orvo: App.Run must be called from the main thread"));
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    if (running) return base::Fail(base::Error::New("orvo: App.Run called twice"));
    // Never reset, so a second Run is refused even when the first one failed in Init.
    running = true;
  }
  // Runs in the background so that start-up does not wait for the clean-up.
  if (Updater* updater = options_.updater) base::Go([updater] { updater->cleanUpdateLeftovers(); });

  // Name() and ActivationPolicy() each lock mu themselves, so they are called before the block
  // below takes it.
  platform::AppOptions appOptions{.Name = Name(), .ActivationPolicy = ActivationPolicy()};
  {
    std::lock_guard<std::mutex> lock(mu);
    appOptions.DMABUFRenderer = dmabuf;
  }
  if (base::Result<void> init = backend().Init(*handler_, appOptions); !init) return init;
  // Set only after Init succeeded: needsApp lets main-thread calls through from here on, and
  // offMain starts using background tasks.
  initialized = true;

  if (options_.modules.applyTheme) options_.modules.applyTheme();
  if (options_.modules.startLocale) options_.modules.startLocale();
  if (std::shared_ptr<orvo::Menu> dockMenu = Dock.Menu();
      dockMenu && options_.modules.snapshotMenu) {
    if (std::shared_ptr<const platform::Menu> snapshot = options_.modules.snapshotMenu(*dockMenu)) {
      backend().App().SetDockMenu(snapshot.get());
    }
  }
  if (options_.signals == SignalHandling::kInstall) quitOnSignals();
  // Work posted before this point runs as soon as the loop starts.
  backend().Signal();
  base::Result<void> ran = backend().Run();
  // Runs even when the loop returned an error. If Terminating or forceStop already finished the
  // application, this does nothing.
  finish();
  return ran;
}

// ---- Ready ----

void Application::WhenReady(std::function<void()> fn) {
  {
    // Testing ready and queueing happen under one lock, and handleReady sets ready and takes the
    // queue under the same lock. A callback is therefore either in that batch or posted below,
    // never lost between the two.
    std::lock_guard<std::mutex> lock(mu);
    if (!ready) {
      whenReady.push_back(std::move(fn));
      return;
    }
  }
  post(std::move(fn));
}

bool Application::IsReady() {
  std::lock_guard<std::mutex> lock(mu);
  return ready;
}

void Application::handleReady() {
  bool hasMenu;
  {
    std::lock_guard<std::mutex> lock(mu);
    hasMenu = menuSet;
  }
  std::shared_ptr<orvo::Menu> fallback;
  // The hook runs without mu held, as it may call back into the application.
  if (!hasMenu && options_.modules.defaultMenu) fallback = options_.modules.defaultMenu();

  std::vector<std::function<void()>> callbacks;
  std::shared_ptr<orvo::Menu> appMenu;
  {
    std::lock_guard<std::mutex> lock(mu);
    ready = true;
    callbacks.swap(whenReady);
    // menuSet is tested again because another thread may have called SetMenu while the default was
    // being built. Then hasMenu is false but menuSet is now true, so that menu is kept; SetMenu
    // saw ready as false and left the installing to this function.
    if (!menuSet) menu = fallback;
    appMenu = menu;
  }
  closeReady_();
  if (appMenu && options_.modules.snapshotMenu) {
    if (std::shared_ptr<const platform::Menu> snapshot = options_.modules.snapshotMenu(*appMenu)) {
      backend().SetApplicationMenu(*snapshot);
    }
  }
  lists_.onReady.fire();
  for (const std::function<void()>& fn : callbacks) fn();
  // Posted, not called, so launch arguments are handled after the ready listeners and the queued
  // callbacks have had their turn to register for them.
  if (options_.modules.launchArgs) post(options_.modules.launchArgs);
}

// ---- Names and menus ----

std::string Application::Name() {
  {
    std::lock_guard<std::mutex> lock(mu);
    // An empty name counts as not set, so SetName("") goes back to the package's or executable's
    // name.
    if (!name.empty()) return name;
  }
  if (options_.modules.packageInfo) {
    std::optional<platform::PackageInfo> info = options_.modules.packageInfo();
    if (info && !info->Name.empty()) return info->Name;
  }
  return nameFromExecutable(Process().executable, Process().workingDir);
}

void Application::SetName(std::string newName) {
  std::lock_guard<std::mutex> lock(mu);
  name = std::move(newName);
}

std::string Application::Version() {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!version.empty()) return version;
  }
  if (options_.modules.packageInfo) {
    // Package information settles the answer even when its version is empty; there is no further
    // fallback as there is for the name.
    if (std::optional<platform::PackageInfo> info = options_.modules.packageInfo())
      return info->Version;
  }
  return "";
}

bool Application::hasStarted() {
  std::lock_guard<std::mutex> lock(mu);
  return running;
}

std::string Application::ActivationPolicy() {
  std::lock_guard<std::mutex> lock(mu);
  return policy.empty() ? "regular" : policy;
}

std::string Application::appID() {
  if (options_.modules.packageInfo) {
    std::optional<platform::PackageInfo> info = options_.modules.packageInfo();
    if (info && !info->Identifier.empty()) return info->Identifier;
  }
  return Name();
}

// Before ready the menu is only stored. Setting null then still counts as a choice, since menuSet
// keeps handleReady from installing the default menu.
void Application::SetMenu(std::shared_ptr<orvo::Menu> newMenu) {
  bool isReady;
  {
    std::lock_guard<std::mutex> lock(mu);
    menu = newMenu;
    menuSet = true;
    // Read in the same critical section that stores the menu: either handleReady finds the new
    // menu, or this call sees ready and installs it.
    isReady = ready;
  }
  if (!isReady || !newMenu || !options_.modules.snapshotMenu) return;
  onMain([this, newMenu] {
    if (std::shared_ptr<const platform::Menu> snapshot = options_.modules.snapshotMenu(*newMenu)) {
      backend().SetApplicationMenu(*snapshot);
    }
  });
}

std::shared_ptr<orvo::Menu> Application::Menu() {
  std::lock_guard<std::mutex> lock(mu);
  return menu;
}

void Application::Focus() {
  needsApp("App.Focus");
  onMain([this] { backend().App().Activate(); });
}

bool Application::IsActive() {
  needsApp("App.IsActive");
  return onMainValue([this] { return backend().App().IsActive(); });
}

void Application::needsApp(std::string_view op) {
  // The thread is tested first because initialized belongs to the main thread. Calls from other
  // threads pass, since their onMain work waits in the queue until the loop runs.
  if (!isMainThread() || initialized) return;
  base::Fatal(fmt::format(
      "orvo: {} called before App.Run; call it once the application is ready (App.WhenReady)", op));
}

// ---- Quitting ----

void Application::Quit() {
  // Posted even from the main thread, so a listener or window callback that calls Quit returns
  // before the quit begins.
  post([this] { quitRequest(); });
}

void Application::Relaunch() {
  post([this] {
    relaunch = true;
    // A quit already under way is not prepared again; the flag alone is enough, as finish reads it
    // later.
    if (stopping) {
      backend().Quit();
      return;
    }
    backend().App().AllowForeground();
    if (prepareQuit()) {
      stopLoop();
    } else {
      // A vetoed relaunch must clear the flag, or a later plain Quit would start a new instance.
      relaunch = false;
    }
  });
}

void Application::quitRequest() {
  if (stopping) {
    backend().Quit();
    return;
  }
  if (prepareQuit()) stopLoop();
}

// Answers whether the quit may go on. After success quitting stays true, so a further call answers
// false without firing anything; callers test stopping first for that reason.
bool Application::prepareQuit() {
  if (quitting) return false;
  QuitEvent before;
  lists_.onBeforeQuit.fire(before);
  if (before.DefaultPrevented()) return false;
  // Set before windows are asked to close, so that lastWindowClosed does not start a second quit
  // when the last one goes.
  quitting = true;

  if (options_.windows != nullptr) {
    // The first refusal ends the quit. With three windows where the second refuses, the first was
    // already asked, the third never is, and quitting returns to false so a later quit starts
    // afresh.
    for (const std::function<bool()>& close : options_.windows->closeRequests()) {
      if (close()) continue;
      quitting = false;
      return false;
    }
  }

  QuitEvent will;
  lists_.onWillQuit.fire(will);
  if (will.DefaultPrevented()) {
    quitting = false;
    return false;
  }
  // The flush comes before stopNativeCalls, after which newly registered native requests fail at
  // once.
  if (options_.modules.flushClipboard) options_.modules.flushClipboard();
  stopNativeCalls();
  return true;
}

void Application::stopLoop() {
  // The timer is armed before the backend is told to quit, so it already covers a loop that does
  // not come back.
  loopStopping();
  backend().Quit();
}

// Also called by the handler when the platform itself asked to quit. An existing timer is kept, so
// repeated calls do not extend the delay.
void Application::loopStopping() {
  stopping = true;
  if (options_.forcedExitDelay <= base::Duration::zero() || forcedExit_) return;
  // Whatever thread the timer fires on, forceStop is posted, because it uses fields that belong to
  // the main thread.
  forcedExit_ = options_.clock->AfterFunc(options_.forcedExitDelay,
                                          [this] { post([this] { forceStop(); }); });
}

void Application::forceStop() {
  // A timer that fires after a normal finish has nothing left to do.
  if (ended) return;
  finish();
  exitProcess(0);
}

void Application::finish() {
  std::call_once(finished, [this] {
    // Set first: a forceStop that runs from inside this block returns at once and does not
    // re-enter the same once_flag.
    ended = true;
    // Repeated because the loop can end, or the platform terminate, without prepareQuit having
    // run.
    stopNativeCalls();
    if (options_.modules.stopFileWatches) options_.modules.stopFileWatches();
    if (options_.modules.closeClipboard) options_.modules.closeClipboard();
    if (options_.windows != nullptr) options_.windows->saveWindowStates();
    lists_.onQuit.fire();
    if (relaunch && options_.updater != nullptr) options_.updater->relaunchNow();
    // Last, so quit listeners can still post work.
    loop_.shutdown();
  });
}

void Application::lastWindowClosed() {
  // Windows closing as part of a quit are expected; prepareQuit carries on by itself.
  if (quitting) return;
  if (lists_.onWindowAllClosed.len() > 0) {
    lists_.onWindowAllClosed.fire();
    return;
  }
  post([this] { quitRequest(); });
}

void Application::exitProcess(int status) {
  if (options_.exit) {
    // Flushes every open C output stream before the replacement exit function takes over.
    std::fflush(nullptr);
    options_.exit(status);
    return;
  }
  EndProcess(status);
}

// ---- Native requests ----

uint64_t Application::registerNativeCompletion(std::function<void(NativeResult)> done) {
  {
    std::lock_guard<std::mutex> lock(nativeMu_);
    // Tested under the lock that stopNativeCalls holds while setting it, so a completion is either
    // in the map when that is emptied or refused here. Identifiers start at 1, which leaves 0 to
    // mean refused.
    if (!nativeStopped_.load()) {
      uint64_t id = ++nextNative_;
      nativeCompletions_.emplace(id, std::move(done));
      return id;
    }
  }
  done(NativeResult{.Err = ErrEventLoopStopped()});
  return 0;
}

// Taking the entry out makes each completion run once: the native answer and stopNativeCalls
// compete for it, and the loser finds nothing. Callers must therefore expect null.
std::function<void(NativeResult)> Application::takeNativeCompletion(uint64_t id) {
  std::lock_guard<std::mutex> lock(nativeMu_);
  auto found = nativeCompletions_.find(id);
  if (found == nativeCompletions_.end()) return nullptr;
  std::function<void(NativeResult)> done = std::move(found->second);
  nativeCompletions_.erase(found);
  return done;
}

void Application::stopNativeCalls() {
  std::map<uint64_t, std::function<void(NativeResult)>> pending;
  {
    std::lock_guard<std::mutex> lock(nativeMu_);
    nativeStopped_.store(true);
    pending.swap(nativeCompletions_);
  }
  // Called without the lock, since a completion may register another request, which is then
  // refused. A second stopNativeCalls finds an empty map.
  for (auto& [id, done] : pending) done(NativeResult{.Err = ErrEventLoopStopped()});
}

// ---- Queue ----

void Application::onMain(std::function<void()> fn) {
  // Inline here, because waiting for the queue on the thread that drains it would never end.
  if (isMainThread()) {
    fn();
    return;
  }
  auto done = std::make_shared<base::Slot<>>();
  // Released when the closure is destroyed, run or not: a queue closed with
  // the closure still in it must not leave this thread waiting for ever.
  std::shared_ptr<void> release(nullptr, [done](void*) { done->Put(); });
  // A shared_ptr holding null still runs its deleter when its last owner goes. It is moved into
  // the closure because a copy left here would keep the slot empty and Take would block. Capturing
  // fn by reference works because this frame waits until the closure is gone.
  bool posted = post([&fn, release = std::move(release)] { fn(); });
  if (posted) done->Take();
}

// ---- Listener registrations ----

Unsubscribe Application::OnReady(std::function<void()> fn) {
  // A listener added after the ready listeners have fired has missed them; WhenReady still runs
  // its function then.
  return lists_.onReady.add(std::move(fn));
}
Unsubscribe Application::OnWindowAllClosed(std::function<void()> fn) {
  return lists_.onWindowAllClosed.add(std::move(fn));
}
Unsubscribe Application::OnBeforeQuit(std::function<void(QuitEvent&)> fn) {
  // Runs before any window is asked to close, so preventing the quit here leaves them untouched.
  return lists_.onBeforeQuit.add(std::move(fn));
}
Unsubscribe Application::OnWillQuit(std::function<void(QuitEvent&)> fn) {
  // Runs once every window has agreed to close; it is the last point where a quit can be
  // cancelled.
  return lists_.onWillQuit.add(std::move(fn));
}
Unsubscribe Application::OnQuit(std::function<void()> fn) {
  return lists_.onQuit.add(std::move(fn));
}
Unsubscribe Application::OnActivate(std::function<void(bool)> fn) {
  return lists_.onActivate.add(std::move(fn));
}
Unsubscribe Application::OnDidBecomeActive(std::function<void()> fn) {
  return lists_.onDidBecomeActive.add(std::move(fn));
}
Unsubscribe Application::OnDidResignActive(std::function<void()> fn) {
  return lists_.onDidResignActive.add(std::move(fn));
}
Unsubscribe Application::OnOpenURL(std::function<void(const std::string&)> fn) {
  return lists_.onOpenURL.add(std::move(fn));
}
Unsubscribe Application::OnOpenFile(std::function<void(const std::string&)> fn) {
  return lists_.onOpenFile.add(std::move(fn));
}
Unsubscribe Application::OnWindowCreated(std::function<void(const std::shared_ptr<Window>&)> fn) {
  return lists_.onWindowCreated.add(std::move(fn));
}
Unsubscribe Application::OnNotificationClick(std::function<void(const std::string&)> fn) {
  return lists_.onNotificationClick.add(std::move(fn));
}

// ---- The process-wide application ----

namespace detail {
// Set only by tests (ScopedApp); read on every App().
std::atomic<Application*> appOverride = nullptr;
}  // namespace detail

Application& App() {
  if (Application* override = detail::appOverride.load(std::memory_order_acquire)) return *override;
  // Allocated and never deleted, so threads still running at exit do not find it destroyed. Code
  // run by this initialiser must use made and not App(), since re-entering a static's
  // initialisation is undefined.
  static Application* app = [] {
    auto* made = new Application(processOptions());
    made->useFrameworkModules();
    // The self-updater relaunches after a relaunch request, updated or not.
    made->useUpdater(Updates());
    // Catalog lookups without a language follow the application's locale.
    i18n::SetLocaleFunc(&currentLocale);
    return made;
  }();
  return *app;
}

// Unlocked, so it must not overlap with a first use of the backend. A backend already made is not
// replaced.
void SetBackendMaker(std::function<std::unique_ptr<platform::Backend>()> maker) {
  backendMaker() = std::move(maker);
}

// Keeps the previous override so that scopes nest: with A then B, dropping B brings back A, and
// dropping A brings back the process-wide application. They must end in reverse order.
ScopedApp::ScopedApp(Application& app) : previous_(detail::appOverride.exchange(&app)) {}
ScopedApp::~ScopedApp() { detail::appOverride.store(previous_); }

// These look up App() on each call, so they follow a ScopedApp.
bool isMainThread() { return App().isMainThread(); }
void postMain(std::function<void()> fn) { App().post(std::move(fn)); }
void onMain(std::function<void()> fn) { App().onMain(std::move(fn)); }
void RunOnMain(std::function<void()> fn) { App().onMain(std::move(fn)); }

}  // namespace orvo
