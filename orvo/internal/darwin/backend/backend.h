#pragma once

// Backend is the macOS implementation of the platform contract: it opens the
// system frameworks when made, defines the backend's Objective-C classes once,
// runs AppKit's loop on the main thread and carries work onto it through one
// run-loop source, which drains the backend's own queue and then the
// framework's (Dispatch of the handler). AppKit's application events reach
// the handler through the application delegate (app_delegate.cpp); windows,
// the application controller and the other services live in their own files
// and find the backend through the process-wide reference, current().
//
//   std::unique_ptr<platform::Backend> b = newBackend();   // once per process
//   b->Init(handler, options);  b->Run();                   // on the main thread
//
// Thread contract: main thread, except IsMainThread, Signal, Wake, post,
// runOnMain and callOnMain, which any thread may call at any time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvo/internal/darwin/backend/app_controller.h"
#include "orvo/internal/darwin/backend/work_queue.h"
#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/darwin/owned.h"
#include "orvo/internal/platform/backend.h"

namespace orvo::darwin::backend {

class window;
class surface;
struct accessElement;
class power;
class network;
class nowPlaying;
class dialogs;
class tray;
class clipboard;
class screen;
class theme;
class shell;

// The wake event's subtype, posted by Wake and passed over by Step.
inline constexpr std::int16_t kWakeSubtype = 28007;

class Backend final : public platform::Backend {
 public:
  Backend();
  ~Backend() override;

  // ---- The platform contract ----
  platform::AppController& App() override { return controller_; }
  base::Result<std::vector<platform::Application>> Applications() override;  // applications.h
  base::Result<void> Init(platform::AppHandler& handler,
                          const platform::AppOptions& options) override;
  bool IsMainThread() override;
  std::string Name() override { return "darwin/wkwebview"; }
  base::Result<void> Run() override;
  void Quit() override;
  void Signal() override;
  void Step() override;
  void Wake() override;
  base::Result<std::shared_ptr<platform::Window>> NewWindow(
      const platform::WindowOptions& options, platform::WindowHandler& handler) override;
  base::Result<std::shared_ptr<platform::Tray>> NewTray(platform::TrayHandler& handler) override;
  base::Result<std::shared_ptr<platform::FileWatch>> NewFileWatch(
      std::function<void(const platform::FileWatchNotice&)> notice) override;
  void SetApplicationMenu(const platform::Menu& menu) override;
  void UpdateMenuItem(const platform::MenuItem& item) override;
  void PopupMenu(const platform::Menu& menu, platform::Window* window,
                 const platform::Point* point) override;
  base::Result<void> RegisterHotkey(int id, const std::string& accelerator) override;
  void UnregisterHotkey(int id) override;
  bool NotificationsSupported() override;
  void ShowNotification(const platform::Notification& notification,
                        std::function<void(base::Error)> done) override;
  void RemoveNotification(const std::string& id) override;
  void RemoveAllNotifications() override;
  // A missing target is a plain rename; otherwise the file manager replaces it.
  base::Result<void> ReplaceFile(const std::string& target, const std::string& source) override;
  bool WebViewAvailable() override;
  std::optional<std::map<char32_t, char32_t>> RadicalIdeographs(
      const std::string& postScriptName, const std::vector<char32_t>& radicals) override;
  platform::Clipboard* Clipboard() override;  // clipboard.h
  platform::Dialogs* Dialogs() override;
  platform::Network* Network() override;
  platform::NowPlaying* NowPlaying() override;
  platform::Power* Power() override;
  platform::Screen* Screen() override;
  platform::Secrets* Secrets() override;  // keychain.h
  platform::Shell* Shell() override;
  platform::Theme* Theme() override;

  // ---- Used by the backend's other parts ----

  // Appends fn to the backend's queue and signals the source (on every post).
  void post(std::function<void()> fn);
  // Runs fn at once on the main thread, else posts it without waiting.
  void runOnMain(std::function<void()> fn);
  // Runs fn on the main thread and waits for it to return: at once on the
  // main thread, else through the backend's queue while the native loop runs
  // (Run). Off the main thread while the loop is not running (before Run, or
  // once it returned) it neither runs fn nor waits, and answers false; a
  // caller still waiting when the loop returns gets false then, and fn never
  // runs.
  bool callOnMain(const std::function<void()>& fn);
  // The code that ran a modal session calls this after it returns: a quit
  // that arrived meanwhile is carried out now.
  void afterModal();
  // The next menu owner number (process-wide, never reused).
  static std::int64_t nextMenuOwner();
  // Releases the native menu items tracked for owner and forgets them.
  void dropOwner(std::int64_t owner);
  // Records a native item (retained) as showing the framework item id under owner.
  void track(std::int64_t owner, int id, Id item);
  // An autoreleased NSMenu or NSMenuItem built from a snapshot, each native
  // item tracked under owner (menus.cpp).
  Id buildMenu(const platform::Menu& menu, const std::string& title, std::int64_t owner);
  Id buildItem(const platform::MenuItem& item, std::int64_t owner);
  // Applies a snapshot's state (subtitle, enabled, hidden, check, tool tip).
  void applyItemState(Id native, const platform::MenuItem& item);
  void applyItemSubtitle(Id native, const platform::MenuItem& item);
  // Re-applies the system backing colour of every rounded window that
  // follows it (after an appearance or system-colour change).
  void refreshSystemBackings();

  // The window registered under a delegate, web view or NSWindow; null when none.
  std::shared_ptr<window> windowByDelegate(Id delegate) const;
  std::shared_ptr<window> windowByNSWindow(Id nsWindow) const;
  std::shared_ptr<window> windowByWebView(Id webView) const;

  platform::AppHandler* h = nullptr;
  // app and source are read by Signal and Wake on any thread, set once by Init.
  std::atomic<Id> app{0};
  // The application delegate; the backend's destructor detaches it from the
  // application before it goes.
  Owned delegate;
  std::atomic<Id> source{0};  // 0 until Init
  Id mainLoop = 0;
  Owned menuTarget;  // the menu services' target (empty until they define it)
  std::map<Id, std::shared_ptr<window>> byDelegate;
  std::map<Id, std::shared_ptr<window>> byWebView;
  std::map<Id, std::shared_ptr<window>> byNSWindow;
  // Surface views to their surfaces (owned by their windows).
  std::map<Id, surface*> bySurface;
  // Accessibility elements of all surfaces by their objects (owned by their surfaces).
  std::unordered_map<Id, accessElement*> byAccess;
  // Installs, once, the monitor that catches key releases AppKit withholds
  // from views while Command is held.
  void watchCommandKeyUps();
  Owned commandKeyUpMonitor;
  // The native items that show each framework menu item, with their owners.
  struct nativeItem {
    std::int64_t owner = 0;
    Id item = 0;
  };
  std::map<int, std::vector<nativeItem>> nativeItems;
  bool quitAfterModal = false;
  // Set while the backend orders windows itself, so that the ordering hooks
  // do not answer its own ordering (child_window.cpp).
  bool orderingChildren = false;
  // The application's windows on all Spaces, front to back (borrowed).
  std::vector<Id> windowsFrontToBack();
  bool openedAtLogin = false;
  Owned dockMenu;  // empty when the Dock menu has no extra items
  // Global hot keys: the Carbon registration of each id; whether the press
  // handler is installed (once set, it stays).
  std::map<int, void*> hotkeys;
  bool hkInstalled = false;
  // The views of the Dock tile's progress bar; all empty while none is shown.
  struct DockProgress {
    Owned view;
    Owned icon;
    Owned track;
    Owned fill;
  } dockProgress;
  // Shows, moves or (with an empty mode) removes the bar over the Dock icon.
  void updateDockProgress(const std::string& mode, double value);
  std::int64_t dockMenuOwner = 0;
  // ---- Desktop notifications (notifications.cpp) ----
  // Installs the delegate on the notification centre when notifications are supported.
  void attachNotificationDelegate();
  // The authorization request was answered: every waiting notification is added, in order.
  void authorizationAnswered();
  void addNotification(const platform::Notification& n, std::function<void(base::Error)> done);
  void submitNotification(const platform::Notification& n, Id content,
                          std::function<void(base::Error)> done);
  Owned notifyDelegate;
  // Once true, notifications go straight to the centre; until then they wait.
  bool notifyAnswered = false;
  struct waitingNotification {
    platform::Notification n;
    std::function<void(base::Error)> done;
  };
  std::vector<waitingNotification> notifyWaiting;
  // Communication notifications whose interaction is being donated, by
  // identifier; each completes once, submitted or withdrawn.
  struct preparingNotification;
  std::map<std::string, std::shared_ptr<preparingNotification>> notifyPreparing;
  // Takes n over as a communication notification when the system allows
  // them and the sender can be shown (done is then moved from); false: the
  // caller submits it plainly.
  bool addCommunicationNotification(const platform::Notification& n, Id content,
                                    std::function<void(base::Error)>& done);
  // Completes a preparing notification with that identifier without error.
  void withdrawPreparing(const std::string& id);

  // ---- Flyouts (popover.cpp) ----
  // Each monitor is installed once and kept for the process.
  void watchModalInput();
  void watchOutsideClicks();
  void watchAnchorPresses();
  // The visible focusable panel flyout whose anchor holds the event's
  // location in its parent; the first in window order; null when none.
  std::shared_ptr<window> flyoutAnchoredAt(Id event);
  // Closes held popovers that a press elsewhere dismisses (except = nil:
  // none excepted).
  void closeHeldPopovers(Id except);
  Owned modalInputMonitor;
  Owned outsideClickMonitor;
  Owned anchorPressMonitor;
  Word swallowedUp = 0;  // the mouse-up type ending the press being swallowed; 0: none

  // Each tray under its status button, from NewTray until its Destroy (tray.cpp).
  std::map<Id, tray*> trays;

 private:
  friend void performSource(void* info);
  void perform();

  appController controller_{*this};
  // Held by pointer so that this header stays free of the services' header
  // (X11's headers, which some includers need, define Status as a macro).
  std::unique_ptr<power> power_;
  std::unique_ptr<network> network_;
  std::unique_ptr<nowPlaying> nowPlaying_;
  std::unique_ptr<dialogs> dialogs_;
  std::unique_ptr<clipboard> clipboard_;
  std::unique_ptr<screen> screen_;
  std::unique_ptr<theme> theme_;
  std::unique_ptr<shell> shell_;
  WorkQueue queue_;
  // Callers of callOnMain waiting for the main thread.
  struct hop {
    bool done = false;
    bool abandoned = false;
  };
  void abandonHops();
  std::mutex hopMu;  // guards looping and hops; never held while a closure runs
  std::condition_variable hopCv;
  bool looping = false;
  std::vector<std::shared_ptr<hop>> hops;
};

// The backend Init stored; null before Init and after that backend is gone.
Backend* current();

// The backend constructor: prepares the system libraries (the stand-in's on
// machines other than macOS), loads the bridge, installs the Core Text engine
// as the text system's engine maker and makes the record.
std::unique_ptr<platform::Backend> newBackend();

// Defines the backend's Objective-C classes on the first call; later calls
// return at once.
void registerClasses();

// Whether this launch was an open at login (the current Apple event says so).
bool launchedAsLoginItem();

// Power-notification names to power-event words; empty when not listed.
std::string powerEventFor(const std::string& notification);

namespace detail {
// Makes the system libraries reachable before the bridge loads: nothing on
// macOS, the stand-in's AppKit elsewhere.
void prepareSystem();
}  // namespace detail

}  // namespace orvo::darwin::backend
