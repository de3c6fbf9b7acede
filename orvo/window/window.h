#pragma once

// Window is the framework's application window. Each owns one platform
// window and shows either a web page or drawn content. Windows are made with
// NewWindow once the application is ready, live in a process-wide registry in
// creation order, and leave it when they close:
//
//   app.WhenReady([] {
//     std::shared_ptr<orvo::Window> w = orvo::NewWindow({.Title = "Kuvo", .Width = 1200});
//     w->OnClose([](orvo::CloseEvent& e) { if (unsaved()) e.PreventDefault(); });
//   });
//
// Every public operation may be called from any thread: it hops to the main
// thread and waits there (run and get below). A window whose platform window
// is gone (closed, or never made because the loop had stopped) ignores
// setters and answers zero values.
//
// Thread contract: public operations on any thread; the lower-case
// framework-internal ones on the main thread only. ID, IsDestroyed, Parent
// and IsPanel touch nothing of the platform.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/app.h"
#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/window.h"
#include "orvo/internal/platform/window_options.h"
#include "orvo/system/color.h"
#include "orvo/transfer/data.h"
#include "orvo/transfer/drag.h"
#include "orvo/window/page.h"

namespace orvo {

namespace ui {
struct Conn;
struct Content;
}  // namespace ui

class windowHandler;
class Session;
class ContentRules;
class WebView;
class webViewNative;

BASE_DEFINE_ERROR(ErrNotWebPage, "orvo: the window shows Content, not a web page");
BASE_DEFINE_ERROR(ErrWindowDestroyed, "orvo: window has been destroyed");

struct PageOptions {
  std::string PreloadScript;
  bool PreloadAllFrames = false;
  std::vector<std::string> TrustedOrigins;
  int DevTools = 0;       // 0 follows the build, 1 on, anything else off
  double ZoomFactor = 0;  // not above 0: 1
  std::string UserAgent;
  bool SafariTabFocus = false;  // false: Tab also focuses links
  bool PictureInPicture = false;
  bool SwipeNavigation = false;
  bool PinchZoom = false;
  std::string UserAgentSuffix;
  // Applied when a content-rules applier is installed (page_services.h).
  std::vector<std::shared_ptr<orvo::ContentRules>> ContentRules;
  // None: the default session.
  std::shared_ptr<orvo::Session> Session;
  bool Untrusted = false;
  int BackgroundThrottling = 0;  // 1 turns throttling off
  int Autoplay = 0;              // 1 plays media without a gesture
  // A history blob from Page::SessionState: the page reopens with its
  // history, or at least at its URL, instead of at the window's URL.
  std::string SessionState;
};

struct WindowOptions {
  std::string Title;  // empty: the application's name
  std::string URL;
  int Width = 0;   // 0: 800
  int Height = 0;  // 0: 600
  bool UseContentSize = false;
  int X = 0;  // X and Y both 0: centred
  int Y = 0;
  int MinWidth = 0;
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
  bool FitContent = false;
  bool Hidden = false;
  bool Frameless = false;
  std::string TitleBarStyle;  // "hidden" or "hiddenInset" hide the title bar
  std::optional<platform::Point> TrafficLightPosition;
  int TitleBarHeight = 0;
  bool HideWindowButtons = false;
  bool DisableResize = false;
  bool DisableMove = false;
  bool DisableMinimize = false;
  bool DisableMaximize = false;
  bool DisableClose = false;
  bool DisableFullScreen = false;
  bool DisableShadow = false;
  bool AlwaysOnTop = false;
  bool FullScreen = false;
  bool Maximized = false;
  bool SkipTaskbar = false;
  bool AutoHideMenuBar = false;
  bool Transparent = false;
  std::string BackgroundColor;  // a colour or "light-dark(light, dark)"
  std::string Vibrancy;
  std::string VibrancyTint;
  int CornerRadius = 0;
  double Opacity = 0;  // not above 0, or above 1: 1
  std::shared_ptr<orvo::Window> Parent;
  bool Modal = false;
  bool Panel = false;
  PageOptions Page;
  std::string StateKey;
  // Set: the window shows this drawn content and the page options are ignored.
  std::shared_ptr<const ui::Content> Content;
};

// A web page inside a window's drawn content (Window::NewWebView).
struct WebViewOptions {
  std::string URL;  // the first page; empty: none
  PageOptions Page;
  std::string BackgroundColor;  // a colour or "light-dark(light, dark)"; empty: none
  bool Transparent = false;
  // Scrolling the page past its ends scrolls the drawn content around it.
  bool ScrollToContainer = false;
};

// The progress shown for a window: an empty state removes it.
struct ProgressBar {
  std::string State;
  double Value = 0;
};

class Window : public std::enable_shared_from_this<Window> {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int64_t ID() const { return id_; }
  bool IsDestroyed() const { return destroyed_.load(); }
  std::shared_ptr<Window> Parent() const { return parent_; }
  bool IsPanel() const { return panel_; }

  // Life cycle.
  void Show();
  void ShowInactive();
  void Hide();
  // Asks the close listeners, then destroys the window unless one prevents it.
  void Close();
  // Destroys the window without asking the close listeners.
  void Destroy();

  // Properties. Each is one platform call on the main thread after settling
  // a pending show, unless its comment says otherwise.
  bool IsVisible();
  void Focus();
  void Blur();
  bool IsFocused();
  void Minimize();
  void Maximize();
  void Unmaximize();
  // Brings a minimised window back.
  void Restore();
  void ToggleMaximize();
  bool IsMinimized();
  bool IsMaximized();
  void SetFullScreen(bool on);
  void ToggleFullScreen();
  bool IsFullScreen();
  void Center();
  // The stored title, which the edited mark does not change.
  std::string Title();
  void SetTitle(const std::string& title);
  // A relative path is made absolute first.
  void SetRepresentedFile(const std::string& path);
  // The stored values; reading them does not settle a pending show.
  std::string RepresentedFile();
  void SetDocumentEdited(bool edited);
  bool IsDocumentEdited();
  // The frame, or the content area, in screen points.
  void SetBounds(Rectangle bounds);
  void SetContentBounds(Rectangle bounds);
  Rectangle Bounds();
  Rectangle ContentBounds();
  // Keep the origin; SetPosition keeps the size.
  void SetSize(int width, int height);
  void SetContentSize(int width, int height);
  std::pair<int, int> Size();
  std::pair<int, int> ContentSize();
  void SetPosition(int x, int y);
  std::pair<int, int> Position();
  void SetMinimumSize(int width, int height);
  void SetMaximumSize(int width, int height);
  void SetResizable(bool on);
  void SetMovable(bool on);
  void SetMinimizable(bool on);
  void SetMaximizable(bool on);
  void SetClosable(bool on);
  void SetAlwaysOnTop(bool on);
  bool IsResizable();
  bool IsMovable();
  bool IsMinimizable();
  bool IsMaximizable();
  bool IsClosable();
  bool IsAlwaysOnTop();
  void SetHasShadow(bool on);
  bool HasShadow();
  // Clicks pass through the window.
  void SetIgnoreMouseEvents(bool ignore);
  // An empty source is "system".
  void SetWindowButtonsTheme(const std::string& source);
  // Keeps the window's content out of screen captures.
  void SetContentProtection(bool on);
  void SetVibrancy(const std::string& material);
  // True asks for the user's attention, false cancels the request.
  void FlashFrame(bool flash);
  void SetSkipTaskbar(bool skip);
  void SetVisibleOnAllWorkspaces(bool on);
  // The platform's error; none once the window is gone.
  [[nodiscard]] base::Result<void> SetIcon(const std::vector<uint8_t>& picture);
  void SetAutoHideMenuBar(bool hide);
  // The platform's native window object; 0 once the window is gone.
  uintptr_t NativeHandle();
  // Clamped to 0..1; 0 makes the window fully transparent.
  void SetOpacity(double opacity);
  double Opacity();
  void SetProgressBar(ProgressBar progress);
  // A colour or light and dark pair; a parse error is returned unchanged.
  [[nodiscard]] base::Result<void> SetBackgroundColor(std::string_view text);
  [[nodiscard]] base::Result<void> SetVibrancyTint(std::string_view text);
  void SetActiveAppearance(bool active);
  // The window's own menu; null for none. Setting it does not settle a
  // pending show.
  void SetMenu(std::shared_ptr<orvo::Menu> menu);
  std::shared_ptr<orvo::Menu> Menu();

  // Listeners; each registration returns its removal.
  Unsubscribe OnClose(std::function<void(CloseEvent&)> fn) { return onClose.add(std::move(fn)); }
  Unsubscribe OnClosed(std::function<void()> fn) { return onClosed.add(std::move(fn)); }
  Unsubscribe OnFocus(std::function<void()> fn) { return onFocus.add(std::move(fn)); }
  Unsubscribe OnBlur(std::function<void()> fn) { return onBlur.add(std::move(fn)); }
  Unsubscribe OnShow(std::function<void()> fn) { return onShow.add(std::move(fn)); }
  Unsubscribe OnHide(std::function<void()> fn) { return onHide.add(std::move(fn)); }
  Unsubscribe OnReadyToShow(std::function<void()> fn) { return onReadyToShow.add(std::move(fn)); }
  Unsubscribe OnResize(std::function<void()> fn) { return onResize.add(std::move(fn)); }
  Unsubscribe OnMove(std::function<void()> fn) { return onMove.add(std::move(fn)); }
  Unsubscribe OnMaximize(std::function<void()> fn) { return onMaximize.add(std::move(fn)); }
  Unsubscribe OnUnmaximize(std::function<void()> fn) { return onUnmaximize.add(std::move(fn)); }
  Unsubscribe OnMinimize(std::function<void()> fn) { return onMinimize.add(std::move(fn)); }
  Unsubscribe OnRestore(std::function<void()> fn) { return onRestore.add(std::move(fn)); }
  Unsubscribe OnEnterFullScreen(std::function<void()> fn) {
    return onEnterFullScreen.add(std::move(fn));
  }
  Unsubscribe OnLeaveFullScreen(std::function<void()> fn) {
    return onLeaveFullScreen.add(std::move(fn));
  }
  Unsubscribe OnFileDrop(std::function<void(const FileDropEvent&)> fn) {
    return onFileDrop.add(std::move(fn));
  }

  // Drawn content: asks it to redraw. Any number of calls before the main
  // loop gets to the request give one redraw. Nothing for a page window.
  void Invalidate();
  // Runs fn on the main thread, then asks drawn content to redraw.
  void Update(std::function<void()> fn);

  // Starts dragging data out of the window's drawn content from the place of
  // the last pointer press. Checks run at once and fail with an error; once
  // the drag started, how it ended reaches options.Done exactly once.
  // A preview whose size is outside 1..4096 pixels stops the program.
  [[nodiscard]] base::Result<void> StartDataDrag(const transfer::Data& data,
                                                 transfer::DragOptions options);
  // Cancels the window's drag, if the drag under way is this window's.
  void CancelDataDrag();

  // The web page the window shows; null for drawn content.
  orvo::Page* Page() { return showsContent() ? nullptr : pg_.get(); }

  // A web page for this window's drawn content to show (an element's
  // WebView). Fails for a page window, a window that is gone, and when the
  // session or the platform web view cannot be made. The first page's load
  // failure is logged, not returned.
  [[nodiscard]] base::Result<std::shared_ptr<orvo::WebView>> NewWebView(WebViewOptions options);

  // Pop-up windows anchored to a rectangle.
  bool IsFlyout();
  void SetAnchor(Rectangle anchor);

  // ---- Framework-internal, main thread ----

  // Builds the surface connection and hands it to the content; once, at creation.
  void attachContent();
  // Tells the content that its state changed; nothing without a connection.
  void contentChanged();
  // The content's current picture as PNG bytes.
  [[nodiscard]] base::Result<std::string> captureContent();
  // The surface connection; null for page windows and once closed.
  ui::Conn* conn() { return conn_.get(); }
  // A surface event from the platform; true when consumed.
  bool surfaceEvent(const platform::SurfaceEvent& event);
  // The window moved or was resized: its flyouts follow.
  void placeFlyouts();
  // Stores and places a flyout's size; false for other windows.
  bool setFlyoutSize(int width, int height);
  // Escape in drawn content or the page: closes flyouts and panels.
  void escape();
  // Runs fn with the window's page on the main thread; nothing for drawn content.
  void page(const std::function<void(platform::Page&)>& fn);
  // As page, returning fn's result; the zero value for drawn content.
  template <class F>
  auto pageGet(F&& fn) -> std::invoke_result_t<F&, platform::Page&>;
  // Asks the page (ask hands the platform the callback that takes its
  // answer) and waits for the answer, off the main thread. The platform never
  // answers for a window that closes meanwhile: its closing, or a page not
  // there to ask, gives `gone`, and an answer after that is dropped.
  template <class T>
  T awaitPage(T gone, const std::function<void(platform::Page&, std::function<void(T)>)>& ask);
  // The ready-to-show step: once per window.
  void readyToShow();
  // The data drag hooks of the connection (data_drag.cpp).
  base::Error startDataDrag(const transfer::Data& data, std::any local,
                            const transfer::DragOptions& options, double x, double y);
  void cancelDataDrag();
  // Pops up a menu the content built at a point of the content, on a later
  // turn of the main loop.
  void popupContentMenu(std::shared_ptr<const platform::Menu> menu, double x, double y,
                        std::function<void(int)> chosen);

  // Returns true when the window is closed (or already was), false when a
  // close listener prevented it.
  bool close();
  void destroy();
  void show();
  void settleShow();
  // Files dropped on the window at a point of its content (of its page for
  // a web view), truncated to whole points once placed in the window.
  void filesDropped(const std::vector<std::string>& paths, double x, double y);
  // The colours for the current appearance; none without a pair.
  std::optional<platform::Color> backgroundColor();
  std::optional<platform::Color> vibrancyTintColor();
  // The platform window; null before creation and after close.
  platform::Window* native() { return native_.get(); }
  std::shared_ptr<platform::Window> nativeShared() { return native_; }
  platform::WindowHandler* handler();
  bool isActive() const { return active_; }
  bool showsContent() const { return content_ != nullptr; }
  const std::string& secret() const { return secret_; }
  const std::string& stateKey() const { return stateKey_; }
  // The pending capture of the window's state; null when none.
  std::shared_ptr<base::Timer>& stateTimer() { return stateTimer_; }
  bool hasHiddenTitleBar() const { return hiddenTitleBar_; }
  bool isUntrusted() const { return untrusted_; }
  const std::vector<std::string>& trustedOrigins() const { return trustedOrigins_; }
  const std::string& preload() const { return preload_; }
  bool preloadAllFrames() const { return preloadAllFrames_; }
  // The page half of the window (page_state.h).
  pageState& ps() { return *ps_; }
  // Whether the page may use the bridge (recomputed at every commit).
  bool isTrusted(std::string_view url) const;
  // The platform window options for these window options.
  platform::WindowOptions platformOptions(const WindowOptions& options);

  // Embedded web views (webview.cpp). A web view's own record has a host;
  // the host lists its web views in creation order under the registry lock.
  std::shared_ptr<Window> host() const { return host_.lock(); }
  bool isEmbedded() const { return embedded_; }
  // The adapter standing for the web view's platform window; null for other
  // windows and once the web view is destroyed.
  webViewNative* embeddedNative();
  std::vector<std::shared_ptr<Window>> webViews();
  // Records where the content placed its web views, then hands the
  // placements to the surface.
  void placeWebViews(const std::vector<platform::WebViewPlacement>& placements);
  void destroyWebView();
  void destroyWebViews();

  // The platform's events (windowHandler forwards them here).
  bool shouldClose();
  void closed();
  void focused();
  void blurred();
  // The active state: what the window should draw with this focused window,
  // and storing a new state.
  bool drawnActive(const Window* focusedWindow) const;
  void setActive(bool active);
  // Sets the appearance-dependent colours again.
  void applyBackground();

  // Runs fn with the platform window on the main thread, after settling a
  // pending show; not at all once the window has none.
  void run(const std::function<void(platform::Window&)>& fn);
  // As run, returning fn's result, or the zero value when it did not run.
  template <class F>
  auto get(F&& fn) -> std::invoke_result_t<F&, platform::Window&>;

  Listeners<CloseEvent&> onClose;
  Listeners<> onClosed, onFocus, onBlur, onShow, onHide, onReadyToShow, onResize;
  Listeners<> onMove, onMaximize, onUnmaximize, onMinimize, onRestore, onEnterFullScreen,
      onLeaveFullScreen;
  Listeners<const FileDropEvent&> onFileDrop;
  // The page's events (page.h registers them).
  Listeners<TitleEvent&> onPageTitleUpdated;
  Listeners<NavigateEvent&> onWillNavigate;
  Listeners<const std::string&> onDidNavigate, onRenderGone;
  Listeners<> onDOMReady, onDidFinishLoad;
  Listeners<const LoadError&> onDidFailLoad;
  Listeners<bool> onAudibleChanged;
  Listeners<DownloadEvent&> onWillDownload;
  Listeners<const Download&> onDownloadDone;
  Listeners<platform::CaptureKind, platform::CaptureState> onCaptureStateChanged;
  Listeners<platform::Color, bool> onThemeColorChanged;
  Listeners<ContextMenuEvent&> onContextMenu;

 private:
  friend struct windowMaker;
  friend struct webViewMaker;
  friend std::vector<std::shared_ptr<Window>> pageWindows();
  Window();

  int64_t id_ = 0;
  std::shared_ptr<Window> parent_;
  bool panel_ = false;
  bool active_ = true;
  bool focusKnown_ = false;
  bool keepActive_ = false;
  std::shared_ptr<const ui::Content> content_;
  bool devTools_ = false;
  std::string secret_;
  std::string preload_;
  bool preloadAllFrames_ = false;
  std::vector<std::string> trustedOrigins_;
  bool untrusted_ = false;
  // The handler outlives the platform window that reports to it.
  std::unique_ptr<windowHandler> handler_;
  std::shared_ptr<platform::Window> native_;
  std::atomic<bool> destroyed_ = false;
  bool shown_ = false;
  bool showLater_ = false;
  bool framing_ = false;
  std::optional<Background> background_;
  std::optional<Background> vibrancyTint_;
  bool hiddenTitleBar_ = false;
  std::string title_;
  std::string stateKey_;
  std::shared_ptr<orvo::Menu> menu_;
  std::shared_ptr<base::Timer> stateTimer_;
  // Drawn content.
  std::shared_ptr<ui::Conn> conn_;
  std::atomic<bool> invalidating_ = false;
  std::shared_ptr<orvo::Menu> contentMenu_;
  bool readyShow_ = false;
  // Never set by window creation; kept for the flyout operations.
  std::optional<platform::Flyout> flyout_;
  platform::Size flyoutSize_;
  std::string representedFile_;
  // Embedded web views: the host and the handle of a web view's record, and
  // a host's web views (under the registry lock).
  bool embedded_ = false;
  std::weak_ptr<Window> host_;
  std::weak_ptr<orvo::WebView> webView_;
  std::vector<std::shared_ptr<Window>> webViews_;
  std::unique_ptr<orvo::Page> pg_;
  std::unique_ptr<pageState> ps_;
  // The start checks and the start of a drag whose preview is converted.
  base::Error startDragPrepared(const transfer::Data& data, std::any local,
                                const transfer::DragOptions& options, double x, double y,
                                platform::Bytes preview, int width, int height);
  bool documentEdited_ = false;
};

// Makes a window; any thread once the application is ready (off the main
// thread it waits for readiness). Colour texts that do not parse and a
// platform window that cannot be made stop the program. Once the main loop no
// longer accepts work the result is a destroyed window.
std::shared_ptr<Window> NewWindow(WindowOptions options);
// The open windows in creation order, and the focused one (null: none). Any thread.
std::vector<std::shared_ptr<Window>> Windows();
std::shared_ptr<Window> FocusedWindow();

// ---- Framework-internal ----

// Every window with a page: the open windows in creation order, then the web
// views embedded in each of them in the same order. Any thread.
std::vector<std::shared_ptr<Window>> pageWindows();
// An empty text gives none; otherwise the parsed pair or its error.
[[nodiscard]] base::Result<std::optional<Background>> backgroundOption(std::string_view text);
// Main thread: the window a page asked for, made with the platform's handle
// for the new page. Colours that do not parse are logged and left out.
std::shared_ptr<Window> newWindowFor(WindowOptions options, uintptr_t nativeHandle);
// The window that a call or scheme request came from; null when it is gone.
std::shared_ptr<Window> CallerWindow(const base::Context& ctx);
// Whether this run is a development run: a build without the production flag
// whose "ORVO_ENV" is not "production".
bool developmentRun();
// Main thread: re-applies appearance-dependent colours to every window.
void updateBackgrounds();
// Posts one active-state update for the current turn of the main loop.
void scheduleActive();
void updateActive();

template <class F>
auto Window::pageGet(F&& fn) -> std::invoke_result_t<F&, platform::Page&> {
  using R = std::invoke_result_t<F&, platform::Page&>;
  if (showsContent()) return R{};
  return get([&](platform::Window& n) -> R { return fn(n); });
}

template <class T>
T Window::awaitPage(T gone,
                    const std::function<void(platform::Page&, std::function<void(T)>)>& ask) {
  Completion<T> done;
  Unsubscribe closedListener;
  bool asked = pageGet([&](platform::Page& p) {
    closedListener = onClosed.add([done, gone] { deliver(done, gone); });
    ask(p, [done](T answer) { deliver(done, std::move(answer)); });
    return true;
  });
  if (!asked) return gone;
  T answer = await(done);
  closedListener();
  return answer;
}

template <class F>
auto Window::get(F&& fn) -> std::invoke_result_t<F&, platform::Window&> {
  using R = std::invoke_result_t<F&, platform::Window&>;
  return App().onMainValue([&]() -> R {
    settleShow();
    if (!native_) return R{};
    return fn(*native_);
  });
}

}  // namespace orvo
