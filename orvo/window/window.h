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

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/app.h"
#include "orvo/color.h"
#include "orvo/events.h"
#include "orvo/internal/platform/window.h"
#include "orvo/internal/platform/window_options.h"

namespace orvo {

namespace ui {
struct Content;
}  // namespace ui

class windowHandler;

BASE_DEFINE_ERROR(ErrNotWebPage, "orvo: the window shows Content, not a web page");
BASE_DEFINE_ERROR(ErrWindowDestroyed, "orvo: window has been destroyed");

struct PageOptions {
  std::string PreloadScript;
  bool PreloadAllFrames = false;
  std::vector<std::string> TrustedOrigins;
  int DevTools = 0;  // 0 follows the build, 1 on, anything else off
  double ZoomFactor = 0;  // not above 0: 1
  std::string UserAgent;
  bool SafariTabFocus = false;  // false: Tab also focuses links
  bool PictureInPicture = false;
  bool SwipeNavigation = false;
  bool PinchZoom = false;
  std::string UserAgentSuffix;
  bool Untrusted = false;
  int BackgroundThrottling = 0;  // 1 turns throttling off
  int Autoplay = 0;              // 1 plays media without a gesture
};

struct WindowOptions {
  std::string Title;  // empty: the application's name
  std::string URL;
  int Width = 0;  // 0: 800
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

  // A few properties (the rest come with the property tables).
  bool IsVisible();
  std::string Title();
  void SetTitle(const std::string& title);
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
  Unsubscribe OnFileDrop(std::function<void(const FileDropEvent&)> fn) {
    return onFileDrop.add(std::move(fn));
  }

  // ---- Framework-internal, main thread ----

  // Returns true when the window is closed (or already was), false when a
  // close listener prevented it.
  bool close();
  void destroy();
  void show();
  void settleShow();
  // Files dropped on the window at a point of its content.
  void filesDropped(const std::vector<std::string>& paths, int64_t x, int64_t y);
  // The colours for the current appearance; none without a pair.
  std::optional<platform::Color> backgroundColor();
  std::optional<platform::Color> vibrancyTintColor();
  // The platform window; null before creation and after close.
  platform::Window* native() { return native_.get(); }
  platform::WindowHandler* handler();
  bool isActive() const { return active_; }
  bool showsContent() const { return content_ != nullptr; }
  const std::string& secret() const { return secret_; }
  const std::string& stateKey() const { return stateKey_; }
  // The pending capture of the window's state; null when none.
  std::shared_ptr<base::Timer>& stateTimer() { return stateTimer_; }
  bool hasHiddenTitleBar() const { return hiddenTitleBar_; }
  // The platform window options for these window options.
  platform::WindowOptions platformOptions(const WindowOptions& options);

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

 private:
  friend struct windowMaker;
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

// An empty text gives none; otherwise the parsed pair or its error.
[[nodiscard]] base::Result<std::optional<Background>> backgroundOption(std::string_view text);
// Main thread: re-applies appearance-dependent colours to every window.
void updateBackgrounds();
// Posts one active-state update for the current turn of the main loop.
void scheduleActive();
void updateActive();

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
