#pragma once

// window is the backend's native window: an NSWindow or NSPanel made from
// WindowOptions (window.cpp), its operations (window_props.cpp), and the
// Objective-C classes through which AppKit reports to it (window_classes.cpp):
// OrVoWindow, OrVoPanel, OrVoFlyout and OrVoWindowDelegate. The record is
// registered with the backend under its delegate and its NSWindow from
// creation until its teardown, which runs once, when AppKit says the window
// will close; a closed window ignores every callback and operation.
//
// An ordinary child window stays above its parent, hides and comes back with
// it and shares its level (child_window.cpp). A flyout is a panel placed
// beside its anchor or an NSPopover pointing at it (popover.cpp); a popover's
// record has a window only while it is shown.
//
// Thread contract: main thread only.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/darwin/owned.h"
#include "orvo/internal/platform/window.h"
#include "orvo/internal/platform/window_handler.h"
#include "orvo/internal/platform/window_options.h"

namespace orvo::darwin::backend {

class Backend;
class surface;

// The same record is a platform::WebView when it is embedded in a drawn
// window (host set): Close, Focus and SetBackgroundColor serve both roles.
class window final : public platform::Window,
                     public platform::WebView,
                     public std::enable_shared_from_this<window> {
 public:
  window(Backend& b, platform::WindowHandler& h, const platform::WindowOptions& opts);
  ~window() override;

  // Makes the native window (inside an autorelease pool) and registers it.
  void create();
  // The teardown; once.
  void cleanup();
  // Lays the window buttons out at the custom position, when there is one.
  void layoutTrafficLights();
  // Re-applies the system backing colour when the content follows it.
  void fillSystemBacking();

  // ---- Window ----
  void Show() override;
  void ShowInactive() override;
  void Hide() override;
  void Close() override;
  bool IsVisible() override;
  void Focus() override;
  void Blur() override;
  bool IsFocused() override;
  void SetActiveAppearance(bool active) override;
  void FlashFrame(bool flash) override;
  platform::Rect Bounds() override;
  void SetBounds(platform::Rect bounds) override;
  platform::Rect ContentBounds() override;
  void SetContentBounds(platform::Rect bounds) override;
  void Center() override;
  void SetMinimumSize(platform::Size size) override;
  void SetMaximumSize(platform::Size size) override;
  void PlaceFlyout(const platform::Flyout& flyout, platform::Size size) override;
  void Maximize() override;
  void Unmaximize() override;
  bool IsMaximized() override;
  void Minimize() override;
  void Restore() override;
  bool IsMinimized() override;
  void SetFullScreen(bool on) override;
  bool IsFullScreen() override;
  void SetAlwaysOnTop(bool on) override;
  bool IsAlwaysOnTop() override;
  void SetVisibleOnAllWorkspaces(bool on) override;
  void SetSkipTaskbar(bool) override {}
  void SetIgnoreMouseEvents(bool ignore) override;
  void SetContentProtection(bool on) override;
  void SetDocumentEdited(bool edited) override;
  void SetAutoHideMenu(bool) override {}
  void SetResizable(bool on) override;
  bool IsResizable() override;
  void SetMovable(bool on) override;
  bool IsMovable() override;
  void SetMinimizable(bool on) override;
  bool IsMinimizable() override;
  void SetMaximizable(bool on) override;
  bool IsMaximizable() override;
  void SetClosable(bool on) override;
  bool IsClosable() override;
  std::string Title() override;
  void SetTitle(const std::string& title) override;
  void SetRepresentedFile(const std::string& path) override;
  void SetBackgroundColor(platform::Color color) override;
  double Opacity() override;
  void SetOpacity(double opacity) override;
  bool HasShadow() override;
  void SetHasShadow(bool on) override;
  void SetVibrancy(const std::string& material) override;
  void SetVibrancyTint(const platform::Color* tint) override;
  void SetWindowButtonsTheme(const std::string&) override {}
  base::Result<void> SetIcon(const platform::Bytes&) override { return base::Ok(); }
  void SetProgressBar(const std::string& state, double value) override;
  void SetMenu(const platform::Menu*) override {}
  platform::TitleBar TitleBar() override;
  void TitleBarDoubleClicked() override;
  void StartDrag() override;
  uintptr_t Handle() override { return win; }
  platform::Surface* Surface() override;

  // ---- Page (the web page of a web window; window_page.cpp) ----
  void LoadURL(const std::string& url) override;
  void LoadHTML(const std::string& markup, const std::string& baseURL) override;
  void LoadFile(const std::string& path, const std::string& folder) override;
  void Reload(platform::ReloadCaches caches) override;
  void StopLoading() override;
  bool IsLoading() override;
  bool CanGoBack() override;
  bool CanGoForward() override;
  void GoBack() override;
  void GoForward() override;
  std::string URL() override;
  platform::Bytes SessionState() override;
  bool RestoreSessionState(const platform::Bytes& state) override;
  void Eval(const std::string& script) override;
  void CallAsyncFunction(const std::string& script,
                         std::function<void(std::string, base::Error)> done) override;
  void SetUserScripts(const std::vector<platform::UserScript>& scripts) override;
  void SetContentRules(
      const std::vector<std::shared_ptr<platform::ContentRuleList>>& rules) override;
  std::string UserAgent() override;
  void SetUserAgent(const std::string& agent) override;
  double Zoom() override;
  void SetZoom(double zoom) override;
  void CapturePage(std::function<void(platform::Bytes, base::Error)> done) override;
  void PrintToPDF(const platform::PDFOptions& options,
                  std::function<void(platform::Bytes, base::Error)> done) override;
  void Print() override;
  bool IsAudible() override;
  bool IsAudioMuted() override;
  void SetAudioMuted(bool muted) override;
  platform::CaptureState CaptureState(platform::CaptureKind kind) override;
  void SetCaptureState(platform::CaptureKind kind, platform::CaptureState state) override;
  void PictureInPictureActive(std::function<void(bool)> done) override;
  void TogglePictureInPicture() override;
  void OpenDevTools() override;
  void CloseDevTools() override;
  bool IsDevToolsOpened() override;
  std::vector<std::string> DroppedFiles() override;
  int ProcessID() override;
  uintptr_t WebViewHandle() override { return web.get(); }

  // ---- WebView (embedded in a drawn window; embedded_webview.cpp) ----
  void TabInto(platform::TabDirection direction) override;

  // ---- The record ----
  Backend& b;
  platform::WindowHandler& h;
  const platform::WindowOptions opts;
  // Owned until the teardown hands it to the autorelease pool: AppKit is
  // still closing it then, and queries on a closed record may still name it.
  Id win = 0;
  Owned view;
  Owned web;  // empty unless the content is a web page
  Owned delegate;
  Owned ucc;
  Owned effect;
  bool glass = false;
  bool keepActive = false;
  std::optional<platform::Color> tint;
  std::string provisionalURL;
  int radius = 0;
  bool systemBacking = false;
  std::shared_ptr<window> parent;
  // Child-window state (child_window.cpp): ordered out because the parent
  // hid, and the place (0 = frontmost) among the siblings hidden with it; a
  // re-ordering of this window's children is queued; an AppKit child window
  // of the parent now; the window is in full screen (or entering it), so its
  // children are AppKit child windows.
  bool onTop = false;
  bool hiddenWithParent = false;
  int hiddenRank = 0;
  bool orderPending = false;
  bool attached = false;
  bool childrenAttached = false;
  std::vector<std::string> dropped;
  std::int64_t attention = 0;
  bool maximized = false;
  bool auxiliary = false;
  bool programmatic = false;
  bool closed = false;
  bool sheet = false;
  std::optional<platform::Point> trafficLights;
  std::vector<std::shared_ptr<window>> webViews;
  std::shared_ptr<window> host;  // set for a web view embedded in a drawn window
  // The accessibility element that claims this embedded web view, which the
  // web view answers as its accessibility parent; nil when none does.
  Id accessParent = 0;
  // An embedded web view's containers (embedded_webview.cpp): clip is the
  // visible rectangle, pane is where the page lies, mask the pane layer's
  // mask for uneven corners.
  Owned clip;
  Owned pane;
  Owned mask;
  bool pointerIn = false;
  std::unique_ptr<surface> surf;  // drawn windows only
  Owned lastMouseDown;            // the last left mouse-down
  // The page (webview.cpp, window_page.cpp).
  std::map<Id, std::pair<std::string, std::string>> downloads;  // source, path
  bool observesAudio = false;
  std::array<bool, 3> observesCapture{};
  std::array<bool, 3> captureMuted{};
  bool pageCacheOff = false;
  NSPoint restoredScroll{};
  bool pipActive = false;

  // Makes and configures web and ucc from the options.
  void createWebView(double x, double y, double width, double height);
  // Adds the options' scripts and the backend's own to ucc.
  void addUserScripts(double zoom);
  // Reports a failed load, unless it was cancelled or interrupted.
  void loadFailed(Id error, const std::string& fallback);
  // The web view's part of the teardown: observers, handlers, scripts,
  // loading and delegates.
  void stopPage();
  // Page-cache rule when an allowed main-frame navigation leaves the page.
  void leavingPage();
  // Brings a restored scroll position back once, after a finished load.
  void keepRestoredScroll();
  // Closes an embedded web view (embedded_webview.cpp); once.
  void closeWebView();
  // Whether the host window's first responder is this web view or lies inside it.
  bool hasKeyboard();
  // A capture device changed its state.
  void captureChanged(platform::CaptureKind kind);

  // ---- Child windows and ordering (child_window.cpp) ----
  // A child here is an attached child: this window is its parent, neither is
  // closed, and it is not embedded, a flyout, modal or shown as a sheet.
  // Not closed, ordered in and not miniaturised.
  bool onScreen();
  // Whether this window is an attached child of p.
  bool isChildOf(const window& p) const;
  // Brings the level (and the children's) in line with the on-top wish, the
  // parent's level and, for a modal window over a flyout, the flyout's.
  void applyLevel();
  // Shows an ordinary window: directly above the frontmost of its parent's
  // family when the parent is on screen, else at the front; key when
  // activating.
  void showAboveParent(bool activate);
  // orderWindow:relativeTo: above other.
  void orderAbove(Id other);
  // Queues one re-ordering of the children above this window; repeated calls
  // before it runs queue it once.
  void orderChildrenLater();
  // Orders the children (hidden ones too), and theirs, directly above this
  // window, keeping their stacking; answers the NSWindow that ended on top.
  Id orderChildren();
  // Orders the children and their descendants out, remembering them so that
  // they come back with this window.
  void hideChildren();
  // The children in stacking order, front first; with includeHidden, then
  // those hidden with this window, in their old order.
  std::vector<std::shared_ptr<window>> children(bool includeHidden);
  // Makes (or undoes) AppKit child-window links while a full-screen ancestor
  // holds them.
  void attach();
  void attachChildren();
  void detach();
  // The window left full screen or failed to enter it.
  void leftFullScreen();
  // The window is closing: its children become independent windows.
  void releaseChildren();

  // ---- Flyouts and popovers (popover.cpp) ----
  platform::Flyout flyout;    // the flyout's record, as last placed
  platform::Size flyoutSize;  // its content size, in points
  Owned popover;              // empty for a panel flyout
  Owned popoverController;
  bool popoverClosing = false;  // the program is closing the popover
  bool popoverHeld = false;     // application-defined while a modal window is over it
  bool isFlyout() const { return opts.Flyout.has_value(); }
  // Whether the parent exists and is not closed.
  bool hasLiveParent() const { return parent != nullptr && !parent->closed; }
  // Whether this is a modal window whose parent is a flyout.
  bool overFlyout() const { return opts.Modal && hasLiveParent() && parent->isFlyout(); }
  void createFlyout();
  void showFlyout(bool activate);
  void hideFlyout();
  void showOverFlyout(bool activate);
  void leaveFlyout();
  void dismissFlyout();
  // The visible modal child of this flyout; null when none.
  std::shared_ptr<window> modalChild() const;
  void createPopover(double width, double height);
  void showPopover();
  void placePopover();
  void hidePopover();
  void closePopover();
  void cleanupPopover();
  void adoptPopoverWindow();
  void highlightTray(bool on);
  void holdPopover();
  // The popover's did-close notice.
  void popoverClosed();

 private:
  void fillWindow(double width, double height);
  void createContent(double width, double height);
  void roundContent(int r);
  void roundEffect();
  void removeEffect();
  void applyTint();
  std::int64_t effectState() const;
  void placePanelFlyout();
};

// Defines OrVoWindow, OrVoPanel, OrVoFlyout and OrVoWindowDelegate (once, from
// registerClasses).
void registerWindowClasses();
// Defines OrVoClipView, the container of embedded web views (once, from
// registerWindowClasses).
void registerClipViewClass();
// Defines OrVoWebView and OrVoSchemeHandler when WebKit is there (once).
void registerWebClasses();
// The delegate's answer to authentication challenges (auth.cpp).
objcMethod authChallengeMethod();
// The delegate's popover methods (popover.cpp).
std::vector<objcMethod> popoverDelegateMethods();
// The delegate's WebKit methods (webview.cpp).
std::vector<objcMethod> webDelegateMethods();
// The delegate observed keyPath of the web view; false when it is not a
// page key path.
bool webObserved(window& w, const std::string& keyPath);

// An NSColor (autoreleased) of an 8-bit colour.
Id nsColor(platform::Color c);

}  // namespace orvo::darwin::backend
