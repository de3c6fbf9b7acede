/*
 * Turns callbacks into data a test can compare: simple ones become strings in events, and requests
 * with more content are copied into their own vectors. Callbacks that need a reply take it from
 * public fields or function objects, which a test sets before it triggers the callback. The
 * application handler is one per process and reached through theHandler, while a window handler is
 * passed in by the test for each newWindow call. A window handler is passed by reference, so the
 * test keeps ownership of it.
 */
#pragma once

// Test support: the process's one backend, started once on the stand-in with
// a recording application handler whose Dispatch drains a framework queue,
// and a window handler that records what the window reports.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/http_body.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/platform/window_handler.h"
#include "orvo/loop.h"

namespace orvo::darwin::backend::testing {

// Records application callbacks in arrival order. Dispatch is the exception: it does work, and
// leaves no entry of its own.
class RecordingAppHandler final : public platform::AppHandler {
 public:
  RecordingAppHandler();

  void Ready() override { events.push_back("Ready"); }
  // The second half of a wake-up: the callback given to loop in the constructor signals the
  // backend, and here the queued work is run.
  void Dispatch() override { loop.drain(); }
  bool QuitRequested() override;
  void Terminating() override { events.push_back("Terminating"); }
  void Activated(bool visible) override {
    // The suffix carries the argument, so Activated(true) is recorded as "Activated:1".
    events.push_back(visible ? "Activated:1" : "Activated:0");
  }
  void DidBecomeActive() override { events.push_back("DidBecomeActive"); }
  void DidResignActive() override { events.push_back("DidResignActive"); }
  void OpenFiles(const std::vector<std::string>& paths) override;
  void OpenURLs(const std::vector<std::string>& urls) override;
  void MenuItemClicked(int id) override {
    events.push_back("MenuItemClicked:" + std::to_string(id));
  }
  void HotkeyPressed(int id) override { events.push_back("HotkeyPressed:" + std::to_string(id)); }
  void NotificationClicked(const std::string& id) override {
    // The suffix appears just when the call arrives off the main thread, so a test that compares
    // with plain "NotificationClicked:<id>" also checks the thread.
    events.push_back("NotificationClicked:" + id +
                     (onMainThread() ? "" : " (off the main thread)"));
  }
  void DisplaysChanged() override { events.push_back("DisplaysChanged"); }
  void LocaleChanged() override { events.push_back("LocaleChanged"); }
  void ThemeChanged() override { events.push_back("ThemeChanged"); }
  void NetworkChanged(platform::NetworkStatus s) override {
    // An online, metered network gives "NetworkChanged:online,metered"; an offline, unmetered one
    // gives "NetworkChanged:offline". The std::string is needed because two character pointers
    // cannot be added.
    events.push_back(std::string("NetworkChanged:") + (s.Online ? "online" : "offline") +
                     (s.Metered ? ",metered" : ""));
  }
  void PowerEvent(const std::string& name) override { events.push_back("PowerEvent:" + name); }
  void MediaCommand(platform::MediaCommand, base::Duration) override {}

  // The handler outlives single tests, so entries stay until a test clears them.
  std::vector<std::string> events;
  // The reply of QuitRequested. It is shared by the tests of the process too, so a test that sets
  // it to false has to set it back.
  bool allowQuit = true;
  // The framework's main-thread queue, signalling the backend.
  orvo::MainLoop loop;
};

// Not final, unlike the application handler, so a test can derive from it and override single
// callbacks.
class RecordingWindowHandler : public platform::WindowHandler {
 public:
  void Focused() override { events.push_back("Focused"); }
  void Blurred() override { events.push_back("Blurred"); }
  void Moved() override { events.push_back("Moved"); }
  void Resized() override { events.push_back("Resized"); }
  void Maximized() override { events.push_back("Maximized"); }
  void Unmaximized() override { events.push_back("Unmaximized"); }
  void Minimized() override { events.push_back("Minimized"); }
  void Restored() override { events.push_back("Restored"); }
  void EnteredFullScreen() override { events.push_back("EnteredFullScreen"); }
  void LeftFullScreen() override { events.push_back("LeftFullScreen"); }
  void TitleBarChanged() override { events.push_back("TitleBarChanged"); }
  bool ShouldClose() override {
    // Recorded before the reply, so a refused close still leaves "ShouldClose" in events.
    events.push_back("ShouldClose");
    return allowClose;
  }
  void Closed() override { events.push_back("Closed"); }
  void ClosedByPage() override { events.push_back("ClosedByPage"); }
  // Records the event; answers with `answer` when set, else false.
  bool SurfaceEvent(const platform::SurfaceEvent& e) override {
    // Copied before answer runs, so answer finds the current event at surfaceEvents.back(). The
    // copy is shallow: a data drag's Drag pointer refers to a local of the sender and must be
    // read, or written to reply, inside answer and not from surfaceEvents later.
    surfaceEvents.push_back(e);
    return answer ? answer(e) : false;
  }
  void MenuItemClicked(int) override {}
  // The page: navigations and questions are recorded and answered from the
  // fields below; the rest become events ("LoadFailed:<url>|<code>|<text>").
  bool WillNavigate(const platform::Navigation& n) override {
    // Refused navigations are recorded as well; allowNavigation changes just the reply.
    navigations.push_back(n);
    return allowNavigation;
  }
  void NavigationStarted(const std::string& url) override {
    events.push_back("NavigationStarted:" + url);
  }
  void NavigationCommitted(const std::string& url) override {
    events.push_back("NavigationCommitted:" + url);
  }
  void LoadFinished() override { events.push_back("LoadFinished"); }
  void LoadFailed(const std::string& url, int code, const std::string& text) override {
    events.push_back("LoadFailed:" + url + "|" + std::to_string(code) + "|" + text);
  }
  void TitleChanged(const std::string& title) override {
    events.push_back("TitleChanged:" + title);
  }
  void AudibleChanged(bool) override {}
  void CaptureStateChanged(platform::CaptureKind, platform::CaptureState) override {}
  void RenderProcessGone(const std::string& reason) override {
    events.push_back("RenderProcessGone:" + reason);
  }
  void Message(const std::string& message) override { messages.push_back(message); }
  std::shared_ptr<platform::Window> NewWindow(const platform::NewWindowRequest& r) override {
    // The request is stored first, then passed to onNewWindow when one is set. Without it the
    // reply is a null window.
    newWindowRequests.push_back(r);
    return onNewWindow ? onNewWindow(r) : nullptr;
  }
  bool PermissionRequested(const std::vector<std::string>& names,
                           const std::string& origin) override {
    std::string text = "PermissionRequested:";
    // A comma follows each name, the last one too: names "a" and "b" from origin "o" give
    // "PermissionRequested:a,b,o", and no names give "PermissionRequested:o".
    for (const std::string& n : names) text += n + ",";
    events.push_back(text + origin);
    return grantPermissions;
  }
  platform::AuthResponse AuthRequested(const platform::AuthRequest& r) override {
    authRequests.push_back(r);
    // A default-constructed response until the test fills authAnswer.
    return authAnswer;
  }
  bool HandlesCertificateErrors() override { return handlesCertificateErrors; }
  bool HandlesContextMenu() override { return false; }
  bool CertificateError(const platform::CertificateError& e) override {
    certificateErrors.push_back(e);
    return acceptCertificate;
  }
  platform::ContextMenuResponse ContextMenu(const platform::ContextMenu&) override { return {}; }
  std::string DownloadStarted(const std::string& url, const std::string& name) override {
    events.push_back("DownloadStarted:" + url + "|" + name);
    return downloadPath;
  }
  void DownloadFinished(const std::string& url, const std::string& path, base::Error err) override {
    // The part after the last bar is the error text and is empty on success, as in
    // "DownloadFinished:u|p|".
    events.push_back("DownloadFinished:" + url + "|" + path + "|" + (err ? err.Message() : ""));
  }
  void SchemeRequest(platform::SchemeRequest& request) override {
    // With a callback set the request is lent to it and nothing is stored. Otherwise it is moved
    // into schemeRequests, which leaves the caller's object moved-from and lets the test work on
    // the request after this call has returned.
    if (onSchemeRequest) {
      onSchemeRequest(request);
    } else {
      schemeRequests.push_back(std::move(request));
    }
  }
  void SchemeDownload(const std::string& url) override {
    events.push_back("SchemeDownload:" + url);
  }

  int count(const std::string& name) const;
  std::vector<std::string> events;
  // By default closing and navigating are allowed, while permissions and certificates with errors
  // are refused.
  bool allowClose = true;
  std::vector<platform::SurfaceEvent> surfaceEvents;
  // Called during the event itself, so anything it captures must live as long as this handler can
  // receive events.
  std::function<bool(const platform::SurfaceEvent&)> answer;
  std::vector<platform::Navigation> navigations;
  bool allowNavigation = true;
  std::vector<std::string> messages;
  bool grantPermissions = false;
  std::string downloadPath;
  std::vector<platform::SchemeRequest> schemeRequests;
  std::function<void(platform::SchemeRequest&)> onSchemeRequest;
  std::vector<platform::AuthRequest> authRequests;
  platform::AuthResponse authAnswer;
  bool handlesCertificateErrors = false;
  bool acceptCertificate = false;
  std::vector<platform::CertificateError> certificateErrors;
  std::vector<platform::NewWindowRequest> newWindowRequests;
  std::function<std::shared_ptr<platform::Window>(const platform::NewWindowRequest&)> onNewWindow;
};

// The backend, made and started on the first call (on the main thread).
Backend& theBackend();
// The first call also runs Init on the backend with the "regular" activation policy, and ends in
// base::Fatal when that fails.
RecordingAppHandler& theHandler();

// A menu's items, and a menu item's title, read back from the stand-in.
inline std::vector<Id> itemsOf(Id menu) { return arrayItems(send(menu, "itemArray")); }
// Returns a std::string, so the text can be kept after the menu item is gone.
inline std::string titleOf(Id item) { return goString(send(item, "title")); }

// A new window of the backend reporting to handler.
std::shared_ptr<window> newWindow(const platform::WindowOptions& options,
                                  platform::WindowHandler& handler);

}  // namespace orvo::darwin::backend::testing
