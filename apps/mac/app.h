#pragma once

// App is the one application object: it owns the main window, the engine
// state model, the preference values and drafts, and the members that other
// parts of the application fill (members.h). Background work reaches the UI
// thread through uiUpdate; the UI thread starts background work with run;
// the state model's change hook is stateChanged.
//
//   std::unique_ptr<App> app = newAppWith(deps, options);
//   orvo::App().WhenReady([&] { app->ready(); });
//
// Thread contract: view state (every field without a note) belongs to the UI
// thread. `mu` guards ctx, cancel, win, settingsWin, guideWin and quitting
// and is never held while a window is called, except by createMainWindow.
// frames and signedOut are atomics. Operations say which threads may call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "apps/mac/drafts.h"
#include "apps/mac/frame_watch.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/members.h"
#include "apps/mac/preferences.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/log.h"

namespace orvo {
class Window;
}
namespace orvo::ui {
class Context;
}
namespace kuvo::zibapi {
class Store;
}

namespace kuvo::mac {

// What newAppWith takes beyond the state model's Deps.
struct appOptions {
  members parts;
  std::string home;  // the home folder; empty: unknown (no preference is read or written)
  base::Clock* clock = nullptr;  // null: the real clock
  // The framework's setters; null: orvo::App()'s theme source and locale.
  std::function<void(const std::string&)> setSource;
  std::function<void(const std::string&)> setLocale;
};

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- Hand-off (any thread unless noted) ----
  // Starts fn in the background through dispatch; never waits.
  void run(std::function<void()> fn);
  // Before the main window exists runs fn at once on this thread; afterwards
  // posts it to the UI thread, where the settings and main windows redraw
  // after it. Dropped once the framework's queue has shut.
  void uiUpdate(std::function<void()> fn);
  // The state model's change hook.
  void stateChanged();
  void invalidateWindows();
  base::Context context();
  void setQuitting(bool quitting);
  bool quittingNow();
  std::shared_ptr<orvo::Window> mainWindow();
  void setSettingsWindow(std::shared_ptr<orvo::Window> w);
  // UI thread.
  void setFront(bool front);
  void setSettingsFront(bool front);
  void dropMainQuestion();

  // ---- Start-up and the listeners (main thread) ----
  void ready();
  void registerListeners();
  void onSignals();
  void watchFrames(const base::Context& ctx);
  // Starts watchFrames on a thread of its own when the log store is open;
  // whether it did.
  bool startWatchFrames();

  // ---- The main window ----
  void createMainWindow();
  void openMain();
  void notificationClicked(const std::string& id);
  void focusCard(int64_t eventID);
  void openNotificationPage(std::function<void()> select);
  void mainView(const orvo::ui::Context& ctx);

  // ---- Preferences and drafts (UI thread) ----
  void loadLanguage();
  void setLanguage(const std::string& tag);
  localStamp localSettingsStamp();
  void watchLocalSettings(const base::Context& ctx);
  void reloadLocalSettings();
  void loadDrafts();
  draftsSaved savedDrafts() const;
  void keepDrafts();

  // ---- Core fields ----
  std::shared_ptr<logStore> logs;  // null when opening it failed
  base::Logger log;                // discards until the log store opened
  frameWatch frames;
  std::unique_ptr<appstate::State> state;
  std::function<void(std::function<void()>)> dispatch;
  std::function<base::TimePoint()> now;
  std::atomic<bool> signedOut = false;
  bool desktop = false;
  members parts;
  base::Clock* clock = nullptr;
  std::shared_ptr<zibapi::Store> credStore;
  std::shared_ptr<cloudState> cloud;
  std::shared_ptr<firstRunGuide> guide;

  // Navigation.
  std::string sel = "new";

  // Preferences.
  prefPaths files;
  std::string appearance = "system";
  std::string language;
  std::function<void(const std::string&)> setSource;
  std::function<void(const std::string&)> setLocale;

  // Drafts.
  std::string chatDraft;
  std::string newDraft;
  std::map<int64_t, std::string> taskDrafts;
  std::map<std::string, std::string> sessionDrafts;
  std::map<std::string, std::string> cardDraft;
  std::shared_ptr<draftFile> drafts;

  // Window state.
  bool front = false;
  bool settingsOpen = false;
  bool settingsFront = false;
  int64_t imageFrame = 0;
  bool terminalHidden = false;
  // The pending in-app question's answer; empty: none.
  std::function<void(bool)> asking;
  bool askingOpen = false;
  int64_t focusEventID = 0;

 private:
  friend std::unique_ptr<App> newAppWith(appstate::Deps deps, appOptions options);
  friend std::unique_ptr<App> newApp(members parts);
  App() = default;
  void alertBars(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void rightPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  bool gate(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void columns(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);

  std::mutex mu;  // guards the fields below; taken alone
  base::Context ctx_;
  base::CancelFunc cancel_;
  std::shared_ptr<orvo::Window> win;
  std::shared_ptr<orvo::Window> settingsWin;
  std::shared_ptr<orvo::Window> guideWin;
  bool quitting = false;
};

// An App from deps: empty tables, the preference paths under options.home,
// the state model with stateChanged as its change hook.
std::unique_ptr<App> newAppWith(appstate::Deps deps, appOptions options);

// The desktop App: the home folder from the environment, the log store when
// it opens ("kuvo: logs: <error>" on the standard logger when it does not),
// the credential store, the account client state when that part is built.
std::unique_ptr<App> newApp(members parts);

// The credential store: the file store of "credentials.json" in the
// preference folder when the file stores are on and home is absolute, else
// the keychain's.
std::shared_ptr<zibapi::Store> credentialStore(const std::string& home);

}  // namespace kuvo::mac
