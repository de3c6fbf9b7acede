#pragma once

// WindowHandler is how a native window (or an embedded web view) reports its
// events: window state changes, page loading and navigation, questions the
// page asks (permissions, authentication, new windows, context menus),
// downloads, scheme requests and every event of a drawing surface. The
// framework's window layer implements it.
//
// Thread contract: every method is called on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "orvo/internal/platform/context_menu.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/page.h"

namespace base {
class HttpBody;
}  // namespace base

namespace orvo::platform {

struct Navigation {
  std::string URL;
  bool IsMainFrame = false;
  bool UserInitiated = false;
  bool Unasked = false;
  bool Reload = false;
};

struct NewWindowRequest {
  std::string URL;
  std::string FrameName;
  std::string Disposition;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool UserInitiated = false;
  // The web view configuration the new window must use.
  uintptr_t Native = 0;
};

struct AuthRequest {
  std::string Host;
  int Port = 0;
  std::string Realm;
  std::string Scheme;
  bool IsProxy = false;
};

struct AuthResponse {
  bool Default = false;  // let the system handle the challenge
  std::string Username;
  std::string Password;
};

struct CertificateError {
  std::string URL;
  std::string Host;
  std::string Error;
  Bytes Certificate;  // the leaf certificate, DER
};

// Header fields by name, each with its values in order.
using HeaderMap = std::map<std::string, std::vector<std::string>>;

// Answers one scheme request: Respond once, then any number of Write, then
// Finish; or Fail at any point instead.
class SchemeResponder {
 public:
  virtual ~SchemeResponder() = default;
  virtual void Respond(int status, const HeaderMap& headers) = 0;
  virtual void Write(const Bytes& bytes) = 0;
  virtual void Finish() = 0;
  virtual void Fail(base::Error err) = 0;
};

// Optional capability of a responder that takes body bytes with back-pressure;
// the macOS responder does not offer it.
class SchemeBodyWriter {
 public:
  virtual ~SchemeBodyWriter() = default;
  [[nodiscard]] virtual base::Result<void> WriteBody(const Bytes& bytes) = 0;
};

// A request of a page for one of the application's URL schemes.
struct SchemeRequest {
  // Ends when the page abandons the request.
  base::Context Context;
  std::string Method;
  std::string URL;
  HeaderMap Header;
  // The request body as a readable, closable stream; null for none.
  std::unique_ptr<base::HttpBody> Body;
  std::shared_ptr<SchemeResponder> Responder;
};

class WindowHandler {
 public:
  virtual ~WindowHandler() = default;

  // Window state.
  virtual void Focused() = 0;
  virtual void Blurred() = 0;
  virtual void Moved() = 0;
  virtual void Resized() = 0;
  virtual void Maximized() = 0;
  virtual void Unmaximized() = 0;
  virtual void Minimized() = 0;
  virtual void Restored() = 0;
  virtual void EnteredFullScreen() = 0;
  virtual void LeftFullScreen() = 0;
  virtual void TitleBarChanged() = 0;
  // The user asked to close the window; true lets it close.
  virtual bool ShouldClose() = 0;
  // The window closed.
  virtual void Closed() = 0;
  // The page asked to close its window.
  virtual void ClosedByPage() = 0;

  // An event of the window's drawing surface; true when handled (what that
  // means depends on the kind, see surface_event.h).
  virtual bool SurfaceEvent(const platform::SurfaceEvent& event) = 0;
  // An item of a menu shown for this window's page was chosen.
  virtual void MenuItemClicked(int id) = 0;

  // Page loading and navigation.
  virtual bool WillNavigate(const Navigation& navigation) = 0;  // true allows it
  virtual void NavigationStarted(const std::string& url) = 0;
  virtual void NavigationCommitted(const std::string& url) = 0;
  virtual void LoadFinished() = 0;  // the main frame
  virtual void LoadFailed(const std::string& url, int code, const std::string& description) = 0;
  virtual void TitleChanged(const std::string& title) = 0;
  virtual void AudibleChanged(bool audible) = 0;
  virtual void CaptureStateChanged(CaptureKind kind, platform::CaptureState state) = 0;
  virtual void RenderProcessGone(const std::string& reason) = 0;
  // A message the page posted to the application (the page bridge).
  virtual void Message(const std::string& message) = 0;

  // Questions of the page.
  // The page asked to open a window: the created window, or null to refuse.
  virtual std::shared_ptr<platform::Window> NewWindow(const NewWindowRequest& request) = 0;
  // True grants the permissions.
  virtual bool PermissionRequested(const std::vector<std::string>& permissions,
                                   const std::string& origin) = 0;
  virtual AuthResponse AuthRequested(const AuthRequest& request) = 0;
  // Whether the framework wants CertificateError and ContextMenu asked.
  virtual bool HandlesCertificateErrors() = 0;
  virtual bool HandlesContextMenu() = 0;
  // True proceeds despite the failed validation.
  virtual bool CertificateError(const platform::CertificateError& error) = 0;
  virtual ContextMenuResponse ContextMenu(const platform::ContextMenu& menu) = 0;

  // Downloads: the destination path (empty cancels), then the outcome.
  virtual std::string DownloadStarted(const std::string& url, const std::string& suggestedName) = 0;
  virtual void DownloadFinished(const std::string& url, const std::string& path,
                                base::Error err) = 0;

  // Application schemes: a request to answer through its responder, and a
  // download the page asked for.
  virtual void SchemeRequest(platform::SchemeRequest& request) = 0;
  virtual void SchemeDownload(const std::string& url) = 0;
};

}  // namespace orvo::platform
