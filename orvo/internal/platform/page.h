#pragma once

// Page holds the page operations that a web window and an embedded web view
// have in common; WebView adds what an embedded one needs. A Window of the
// contract (window.h) is a Page too, acting on the window's page.
//
// Thread contract: main thread only. Completions are called once, on the main
// thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/window_options.h"

namespace orvo::platform {

enum CaptureKind : int {
  CaptureCamera = 0,
  CaptureMicrophone = 1,
  CaptureDisplay = 2,
};

// As the web view reports it.
enum CaptureState : int {
  CaptureNone = 0,
  CaptureActive = 1,
  CaptureMuted = 2,
};

struct PDFOptions {
  bool Landscape = false;
  double PageWidth = 0;
  double PageHeight = 0;
  double MarginTop = 0;
  double MarginRight = 0;
  double MarginBottom = 0;
  double MarginLeft = 0;
  bool Background = false;  // print backgrounds
};

// How Reload treats the caches.
enum class ReloadCaches {
  kUse,
  kIgnore,
};

// Where TabInto puts keyboard focus inside a web view.
enum class TabDirection {
  kFirst,  // the first focusable element, as Tab does
  kLast,   // the last one, as Shift-Tab does
};

class Page {
 public:
  virtual ~Page() = default;

  // Loading and navigation.
  virtual void LoadURL(const std::string& url) = 0;
  // Loads markup with the given base URL.
  virtual void LoadHTML(const std::string& markup, const std::string& baseURL) = 0;
  // Loads a local file, granting the page read access to the folder.
  virtual void LoadFile(const std::string& path, const std::string& folder) = 0;
  virtual void Reload(ReloadCaches caches) = 0;
  virtual void StopLoading() = 0;
  virtual bool IsLoading() = 0;
  virtual bool CanGoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual std::string URL() = 0;
  // Opaque history state, and its restoration (false when refused).
  virtual Bytes SessionState() = 0;
  virtual bool RestoreSessionState(const Bytes& state) = 0;

  // Scripts. CallAsyncFunction runs the script as the body of an asynchronous
  // function in the page's own script world; `done` gets the result as text
  // or the error ("orvo: Eval requires macOS 11 or later" on older systems).
  virtual void Eval(const std::string& script) = 0;
  virtual void CallAsyncFunction(const std::string& script,
                                 std::function<void(std::string, base::Error)> done) = 0;
  virtual void SetUserScripts(const std::vector<UserScript>& scripts) = 0;
  // Applies rule lists compiled by CompileContentRules of the AppController.
  virtual void SetContentRules(const std::vector<std::shared_ptr<ContentRuleList>>& rules) = 0;
  virtual std::string UserAgent() = 0;
  virtual void SetUserAgent(const std::string& agent) = 0;

  // Zoom factor: 1 is actual size.
  virtual double Zoom() = 0;
  virtual void SetZoom(double zoom) = 0;

  // Output: a PNG snapshot of the visible page, PDF, and the print panel.
  virtual void CapturePage(std::function<void(Bytes, base::Error)> done) = 0;
  virtual void PrintToPDF(const PDFOptions& options,
                          std::function<void(Bytes, base::Error)> done) = 0;
  virtual void Print() = 0;

  // Media.
  virtual bool IsAudible() = 0;
  virtual bool IsAudioMuted() = 0;
  virtual void SetAudioMuted(bool muted) = 0;
  virtual platform::CaptureState CaptureState(CaptureKind kind) = 0;
  // Sets a capture to active or muted; nothing happens while that kind is off.
  virtual void SetCaptureState(CaptureKind kind, platform::CaptureState state) = 0;
  virtual void PictureInPictureActive(std::function<void(bool)> done) = 0;
  virtual void TogglePictureInPicture() = 0;

  // The inspector.
  virtual void OpenDevTools() = 0;
  virtual void CloseDevTools() = 0;
  virtual bool IsDevToolsOpened() = 0;

  // Paths of the files dropped last on the page.
  virtual std::vector<std::string> DroppedFiles() = 0;
  // The web content process id.
  virtual int ProcessID() = 0;
  // The native web view object.
  virtual uintptr_t WebViewHandle() = 0;
};

// A web view embedded in a drawing surface (`NewWebView` of Surface).
class WebView : public Page {
 public:
  // Removes the web view; nothing else is called on it afterwards.
  virtual void Close() = 0;
  // Makes it the key view.
  virtual void Focus() = 0;
  virtual void SetBackgroundColor(Color color) = 0;
  // Moves keyboard focus into the web view.
  virtual void TabInto(TabDirection direction) = 0;
};

}  // namespace orvo::platform
