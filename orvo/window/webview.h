#pragma once

// WebView is a web page shown inside a window's drawn content. The window
// makes it (Window::NewWebView); the content shows it with an element's
// WebView, and each frame the toolkit says where it lies, which the window
// records before the platform moves, clips and rounds the native web view:
//
//   std::shared_ptr<orvo::WebView> help = win->NewWebView({.URL = "https://example.com/"}).value();
//   n->WebView(help);  // in the content's view function
//
// A web view is a full page of its own (bridge, bound services, navigation,
// downloads): it has its own Window record, which is never registered as a
// top-level window but hangs off its host. It lives until Destroy or until its
// host closes; the handle stays valid afterwards, its operations then do
// nothing.
//
// Thread contract: Focus, Destroy and the page operations on any thread (they
// run on the main thread); Page, Window and IsDestroyed read what creation set;
// SurfaceWebView on the main thread (the toolkit asks it while placing).

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/platform/window.h"
#include "orvo/ui/host/web_view.h"
#include "orvo/window/window.h"

namespace orvo {

class WebView final : public ui::WebView {
 public:
  // The web view's own page.
  orvo::Page* Page() { return w->Page(); }
  // The window whose content shows the web view; null once that is gone.
  std::shared_ptr<orvo::Window> Window() { return w->host(); }
  // Gives the page keyboard focus.
  void Focus();
  // A colour or a light and dark pair; a parse error is returned unchanged.
  [[nodiscard]] base::Result<void> SetBackgroundColor(std::string_view text) {
    return w->SetBackgroundColor(text);
  }
  // The visible page as PNG bytes.
  [[nodiscard]] base::Result<std::string> CapturePage() { return w->Page()->CapturePage(); }
  void Destroy();
  bool IsDestroyed() const { return w->IsDestroyed(); }

  platform::WebView* SurfaceWebView(const ui::Conn& conn) override;

  // The web view's own window record.
  std::shared_ptr<orvo::Window> w;
};

// The web view standing where the page machinery expects a platform window:
// the web view's own operations go to the platform web view, every other
// window operation to the host's platform window. Its placement fields change
// only under the registry lock.
class webViewNative final : public platform::Window {
 public:
  webViewNative(std::shared_ptr<platform::Window> host, std::shared_ptr<platform::WebView> web)
      : Window(std::move(host)), web(std::move(web)) {}

  // Page.
  void LoadURL(const std::string& url) override { web->LoadURL(url); }
  void LoadHTML(const std::string& markup, const std::string& baseURL) override {
    web->LoadHTML(markup, baseURL);
  }
  void LoadFile(const std::string& path, const std::string& folder) override {
    web->LoadFile(path, folder);
  }
  void Reload(platform::ReloadCaches caches) override { web->Reload(caches); }
  void StopLoading() override { web->StopLoading(); }
  bool IsLoading() override { return web->IsLoading(); }
  bool CanGoBack() override { return web->CanGoBack(); }
  bool CanGoForward() override { return web->CanGoForward(); }
  void GoBack() override { web->GoBack(); }
  void GoForward() override { web->GoForward(); }
  std::string URL() override { return web->URL(); }
  platform::Bytes SessionState() override { return web->SessionState(); }
  bool RestoreSessionState(const platform::Bytes& state) override {
    return web->RestoreSessionState(state);
  }
  void Eval(const std::string& script) override { web->Eval(script); }
  void CallAsyncFunction(const std::string& script,
                         std::function<void(std::string, base::Error)> done) override {
    web->CallAsyncFunction(script, std::move(done));
  }
  void SetUserScripts(const std::vector<platform::UserScript>& scripts) override {
    web->SetUserScripts(scripts);
  }
  void SetContentRules(
      const std::vector<std::shared_ptr<platform::ContentRuleList>>& rules) override {
    web->SetContentRules(rules);
  }
  std::string UserAgent() override { return web->UserAgent(); }
  void SetUserAgent(const std::string& agent) override { web->SetUserAgent(agent); }
  double Zoom() override { return web->Zoom(); }
  void SetZoom(double zoom) override { web->SetZoom(zoom); }
  void CapturePage(std::function<void(platform::Bytes, base::Error)> done) override {
    web->CapturePage(std::move(done));
  }
  void PrintToPDF(const platform::PDFOptions& options,
                  std::function<void(platform::Bytes, base::Error)> done) override {
    web->PrintToPDF(options, std::move(done));
  }
  void Print() override { web->Print(); }
  bool IsAudible() override { return web->IsAudible(); }
  bool IsAudioMuted() override { return web->IsAudioMuted(); }
  void SetAudioMuted(bool muted) override { web->SetAudioMuted(muted); }
  platform::CaptureState CaptureState(platform::CaptureKind kind) override {
    return web->CaptureState(kind);
  }
  void SetCaptureState(platform::CaptureKind kind, platform::CaptureState state) override {
    web->SetCaptureState(kind, state);
  }
  void PictureInPictureActive(std::function<void(bool)> done) override {
    web->PictureInPictureActive(std::move(done));
  }
  void TogglePictureInPicture() override { web->TogglePictureInPicture(); }
  void OpenDevTools() override { web->OpenDevTools(); }
  void CloseDevTools() override { web->CloseDevTools(); }
  bool IsDevToolsOpened() override { return web->IsDevToolsOpened(); }
  std::vector<std::string> DroppedFiles() override { return web->DroppedFiles(); }
  int ProcessID() override { return web->ProcessID(); }
  uintptr_t WebViewHandle() override { return web->WebViewHandle(); }

  // The web view's own window operations.
  void Close() override { web->Close(); }
  void Focus() override { web->Focus(); }
  void SetBackgroundColor(platform::Color color) override { web->SetBackgroundColor(color); }
  void SetTitle(const std::string&) override {}
  platform::TitleBar TitleBar() override { return {}; }
  platform::Surface* Surface() override { return nullptr; }

  // The host's.
  void Show() override { Window->Show(); }
  void ShowInactive() override { Window->ShowInactive(); }
  void Hide() override { Window->Hide(); }
  bool IsVisible() override { return Window->IsVisible(); }
  void Blur() override { Window->Blur(); }
  bool IsFocused() override { return Window->IsFocused(); }
  void SetActiveAppearance(bool active) override { Window->SetActiveAppearance(active); }
  void FlashFrame(bool flash) override { Window->FlashFrame(flash); }
  platform::Rect Bounds() override { return Window->Bounds(); }
  void SetBounds(platform::Rect bounds) override { Window->SetBounds(bounds); }
  platform::Rect ContentBounds() override { return Window->ContentBounds(); }
  void SetContentBounds(platform::Rect bounds) override { Window->SetContentBounds(bounds); }
  void Center() override { Window->Center(); }
  void SetMinimumSize(platform::Size size) override { Window->SetMinimumSize(size); }
  void SetMaximumSize(platform::Size size) override { Window->SetMaximumSize(size); }
  void PlaceFlyout(const platform::Flyout& flyout, platform::Size size) override {
    Window->PlaceFlyout(flyout, size);
  }
  void Maximize() override { Window->Maximize(); }
  void Unmaximize() override { Window->Unmaximize(); }
  bool IsMaximized() override { return Window->IsMaximized(); }
  void Minimize() override { Window->Minimize(); }
  void Restore() override { Window->Restore(); }
  bool IsMinimized() override { return Window->IsMinimized(); }
  void SetFullScreen(bool on) override { Window->SetFullScreen(on); }
  bool IsFullScreen() override { return Window->IsFullScreen(); }
  void SetAlwaysOnTop(bool on) override { Window->SetAlwaysOnTop(on); }
  bool IsAlwaysOnTop() override { return Window->IsAlwaysOnTop(); }
  void SetVisibleOnAllWorkspaces(bool on) override { Window->SetVisibleOnAllWorkspaces(on); }
  void SetSkipTaskbar(bool skip) override { Window->SetSkipTaskbar(skip); }
  void SetIgnoreMouseEvents(bool ignore) override { Window->SetIgnoreMouseEvents(ignore); }
  void SetContentProtection(bool on) override { Window->SetContentProtection(on); }
  void SetDocumentEdited(bool edited) override { Window->SetDocumentEdited(edited); }
  void SetAutoHideMenu(bool hide) override { Window->SetAutoHideMenu(hide); }
  void SetResizable(bool on) override { Window->SetResizable(on); }
  bool IsResizable() override { return Window->IsResizable(); }
  void SetMovable(bool on) override { Window->SetMovable(on); }
  bool IsMovable() override { return Window->IsMovable(); }
  void SetMinimizable(bool on) override { Window->SetMinimizable(on); }
  bool IsMinimizable() override { return Window->IsMinimizable(); }
  void SetMaximizable(bool on) override { Window->SetMaximizable(on); }
  bool IsMaximizable() override { return Window->IsMaximizable(); }
  void SetClosable(bool on) override { Window->SetClosable(on); }
  bool IsClosable() override { return Window->IsClosable(); }
  std::string Title() override { return Window->Title(); }
  void SetRepresentedFile(const std::string& path) override { Window->SetRepresentedFile(path); }
  double Opacity() override { return Window->Opacity(); }
  void SetOpacity(double opacity) override { Window->SetOpacity(opacity); }
  bool HasShadow() override { return Window->HasShadow(); }
  void SetHasShadow(bool on) override { Window->SetHasShadow(on); }
  void SetVibrancy(const std::string& material) override { Window->SetVibrancy(material); }
  void SetVibrancyTint(const platform::Color* tint) override { Window->SetVibrancyTint(tint); }
  void SetWindowButtonsTheme(const std::string& theme) override {
    Window->SetWindowButtonsTheme(theme);
  }
  [[nodiscard]] base::Result<void> SetIcon(const platform::Bytes& picture) override {
    return Window->SetIcon(picture);
  }
  void SetProgressBar(const std::string& state, double value) override {
    Window->SetProgressBar(state, value);
  }
  void SetMenu(const platform::Menu* menu) override { Window->SetMenu(menu); }
  void TitleBarDoubleClicked() override { Window->TitleBarDoubleClicked(); }
  void StartDrag() override { Window->StartDrag(); }
  uintptr_t Handle() override { return Window->Handle(); }

  // A point of the page in the host content's points: the last placement's
  // frame origin plus the point scaled, a scale of 0 counting as 1.
  std::pair<double, double> toHost(double x, double y) const;

  std::shared_ptr<platform::Window> Window;  // the host's platform window
  std::shared_ptr<platform::WebView> web;
  platform::RectF frame;  // where the web view was last placed, in content points
  double scaleX = 1;      // content points per page point
  double scaleY = 1;
  bool shown = false;      // the last placement listed the web view
  bool misplaced = false;  // another window's content asked for it
};

}  // namespace orvo
